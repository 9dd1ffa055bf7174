// The one resampler beside its peers on the two shrinks the app makes most: a
// phone photo to the load's 1600 × 1200, and that to the 597 × 448 working copy
// of a 1024 × 768 window. Peers: OpenCV's INTER_AREA (on the cores the process
// may use, as ours; and on one thread) and Qt's smooth scale, both of which
// average the covered area, and a memcpy of the target's bytes as the floor.
// Qt may spread its scale over worker threads: run the program under
// `taskset -c N` to compare N cores with N cores.

#include "platform/raster/Resample.h"
#include "platform/core/ParallelBands.h"

#include <QImage>

#include "PeerTable.h"

#include <benchmark/benchmark.h>

#ifdef HUVELA_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace {

struct Shrink {
    QSize from, to;
    std::string name() const {
        return std::to_string(from.width()) + "x" + std::to_string(from.height()) + "to" +
               std::to_string(to.width()) + "x" + std::to_string(to.height());
    }
};

const std::vector<Shrink> kShrinks = {{{3264, 2448}, {1600, 1200}}, {{1600, 1200}, {597, 448}}};

// A photo-like opaque picture: smooth gradients with some grain.
QImage picture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    std::uint32_t state = 1;
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const std::uint32_t grain = (state >> 28) & 0x0F;
            const std::uint32_t r = (x * 255 / size.width() + grain) & 0xFF,
                                g = (y * 255 / size.height() + grain) & 0xFF;
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | ((r + g) / 2);
        }
    }
    return image;
}

void ours(benchmark::State& state, Shrink shrink) {
    const Bitmap source = std::move(Bitmap::fromImage(picture(shrink.from), false)).value();
    for (auto _ : state) {
        auto out = resample(source, shrink.to);
        if (!out.ok()) state.SkipWithError("resample failed");
        benchmark::DoNotOptimize(out);
    }
}

void qtSmooth(benchmark::State& state, Shrink shrink) {
    const QImage source = picture(shrink.from);
    for (auto _ : state)
        benchmark::DoNotOptimize(source.scaled(shrink.to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void floorCopy(benchmark::State& state, Shrink shrink) {
    const std::size_t bytes = std::size_t(shrink.to.width()) * shrink.to.height() * 4;
    std::vector<char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}

#ifdef HUVELA_HAVE_OPENCV
// `threads` 0: one per core the process may use.
void openCvArea(benchmark::State& state, Shrink shrink, int threads) {
    cv::setNumThreads(threads > 0 ? threads : platform::ParallelBands::cores());
    QImage source = picture(shrink.from);
    const cv::Mat in(source.height(), source.width(), CV_8UC4, source.bits(), source.bytesPerLine());
    for (auto _ : state) {
        cv::Mat out;
        cv::resize(in, out, cv::Size(shrink.to.width(), shrink.to.height()), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(out.data);
    }
}
#endif

void registerAll() {
    auto add = [](const std::string& name, auto fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    for (const Shrink& shrink : kShrinks) {
        const std::string s = shrink.name();
        add("ours/resample/" + s, [shrink](benchmark::State& st) { ours(st, shrink); });
        add("qt/resample/" + s, [shrink](benchmark::State& st) { qtSmooth(st, shrink); });
#ifdef HUVELA_HAVE_OPENCV
        add("opencv/resample/" + s, [shrink](benchmark::State& st) { openCvArea(st, shrink, 0); });
        add("opencvOneThread/resample/" + s, [shrink](benchmark::State& st) { openCvArea(st, shrink, 1); });
#endif
        add("memcpy/" + s, [shrink](benchmark::State& st) { floorCopy(st, shrink); });
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerAll();
    // The table's peer column is OpenCV; Qt's smooth scale is in the runs above it.
#ifdef HUVELA_HAVE_OPENCV
    PeerTable reporter("opencv/", "OpenCV", "Qt's smooth scale: the qt/resample/* runs above.");
#else
    PeerTable reporter("qt/", "Qt", "OpenCV peer missing: built without OpenCV.");
#endif
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
