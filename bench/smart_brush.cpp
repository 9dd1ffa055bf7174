// The smart brush's one per-photo cost: the working copy's colours in CIELAB,
// at the 597 × 448 working copy of a 1024 × 768 window (goal: under 2 ms),
// and at two larger sizes. Ours runs single-threaded beside OpenCV's
// cv::cvtColor to 32-bit float Lab (single-threaded too) and a memcpy of the
// bytes written (three float planes). A table after the runs gives the
// multiples (with --benchmark_repetitions, of the best repetition).

#include "platform/raster/LabImage.h"

#include "PeerTable.h"

#include <benchmark/benchmark.h>

#ifdef HUVELA_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace {

struct Size {
    int width, height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

const std::vector<Size> kSizes = {{597, 448}, {1600, 1200}, {2880, 2160}};

// A photo-like picture: smooth ramps with some hash noise, every channel used.
Bitmap makePicture(Size size) {
    Bitmap bitmap = Bitmap::create(size.width, size.height, true, 0xFF000000u).value();
    for (int y = 0; y < size.height; ++y) {
        std::uint32_t* row = bitmap.scanLine(y);
        for (int x = 0; x < size.width; ++x) {
            const std::uint32_t noise =
                (static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u) >> 27;
            const std::uint32_t r = (x * 255 / size.width + noise) & 0xFF;
            const std::uint32_t g = (y * 255 / size.height + noise) & 0xFF;
            const std::uint32_t b = ((x + y) * 127 / (size.width + size.height) + 64 + noise) & 0xFF;
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return bitmap;
}

void ours(benchmark::State& state, Size size) {
    const Bitmap picture = makePicture(size);
    for (auto _ : state) {
        auto lab = LabImage::fromBitmap(picture);
        benchmark::DoNotOptimize(lab.value().L());
    }
}

void memcpyPeer(benchmark::State& state, Size size) {
    const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height * 3 * sizeof(float);
    std::vector<char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
}

#ifdef HUVELA_HAVE_OPENCV
void openCv(benchmark::State& state, Size size) {
    const Bitmap picture = makePicture(size);
    cv::Mat bgra(size.height, size.width, CV_8UC4, const_cast<std::uint32_t*>(picture.bits()),
                 static_cast<std::size_t>(picture.pixelsPerLine()) * 4);
    cv::Mat bgr, floats, lab;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    bgr.convertTo(floats, CV_32F, 1.0 / 255);
    for (auto _ : state) {
        cv::cvtColor(floats, lab, cv::COLOR_BGR2Lab);
        benchmark::DoNotOptimize(lab.data);
    }
}
#endif

void add(const std::string& name, void (*run)(benchmark::State&, Size), Size size) {
    benchmark::RegisterBenchmark(name.c_str(), [run, size](benchmark::State& st) { run(st, size); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
#ifdef HUVELA_HAVE_OPENCV
    cv::setNumThreads(1);
#endif
    for (const Size& size : kSizes) {
        add("ours/lab/" + size.name(), ours, size);
#ifdef HUVELA_HAVE_OPENCV
        add("opencv/lab/" + size.name(), openCv, size);
#endif
        add("memcpy/" + size.name(), memcpyPeer, size);
    }
#ifdef HUVELA_HAVE_OPENCV
    PeerTable reporter("opencv/", "opencv");
#else
    PeerTable reporter("opencv/", "opencv",
                       "OpenCV peer missing: built without OpenCV, so only memcpy is compared.");
#endif
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
