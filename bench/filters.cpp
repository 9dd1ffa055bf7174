// The app's whole-picture adjustments at the three sizes that matter (a working
// copy, a loaded photo, the largest save), beside their peers in the same run:
// OpenCV's cv::transform with the same 4 × 5 matrix on 8-bit BGRA pixels where
// it has the operation, and a memcpy of the same bytes as the floor. Everything
// runs on one thread. After the runs a table gives each operation's time as a
// multiple of its peers'.
//
// The vintage filter has no OpenCV counterpart (no overlay blend or radial
// gradient fill there); its row is compared with memcpy only, and its three
// steps (matrix, grain, vignette) are listed on their own.

#include "app/lib/utils/ChannelMatrix.h"
#include "app/lib/utils/ImageProcessing.h"
#include "platform/raster/PixelCopy.h"

#include "platform/raster/BitmapDraw.h"

#include <QCoreApplication>

#include "platform/core/AssetFolder.h"

#include "PeerTable.h"

#include <benchmark/benchmark.h>

#ifdef HUVELA_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using app::ChannelMatrix;
using app::ImageProcessing;
using platform::Bitmap;

namespace {

struct Size {
    int width, height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

const std::vector<Size> kSizes = {{597, 448}, {1600, 1200}, {2880, 2160}};

// An opaque, photo-like picture: gradients with grain.
Bitmap picture(Size size) {
    Bitmap b = std::move(Bitmap::create(size.width, size.height, true, 0xFF000000u)).value();
    std::uint32_t state = 7;
    for (int y = 0; y < size.height; ++y) {
        std::uint32_t* row = b.scanLine(y);
        for (int x = 0; x < size.width; ++x) {
            state = state * 1664525u + 1013904223u;
            const std::uint32_t grain = state >> 27;
            const std::uint32_t r = (static_cast<std::uint32_t>(x * 255 / size.width) + grain) & 0xFF;
            const std::uint32_t g = (static_cast<std::uint32_t>(y * 255 / size.height) + grain) & 0xFF;
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | ((r + g) / 2);
        }
    }
    return b;
}

// The colour layer at a strong enhancement and a small shift: saturation and
// hue in one matrix, as the canvas runs it while a slider is dragged.
ChannelMatrix colourLayer() {
    return ChannelMatrix::colorLayer(0.8, 0.1);
}

void countPixels(benchmark::State& state, Size size) {
    const double pixels = double(size.width) * size.height;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pixels * 4));
    state.counters["Mpx/s"] =
        benchmark::Counter(double(state.iterations()) * pixels / 1e6, benchmark::Counter::kIsRate);
}

// Source into a separate target, as cv::transform and memcpy do.
void matrixPass(benchmark::State& state, Size size, const ChannelMatrix& matrix) {
    const Bitmap source = picture(size);
    Bitmap target = std::move(Bitmap::create(size.width, size.height)).value();
    for (auto _ : state) {
        matrix.apply(source, target);
        benchmark::ClobberMemory();
    }
    countPixels(state, size);
}

void greyscaleOperation(benchmark::State& state, Size size) {
    const Bitmap source = picture(size);
    Bitmap target = std::move(Bitmap::create(size.width, size.height)).value();
    for (auto _ : state) {
        ImageProcessing::blackAndWhite(target, source);
        benchmark::ClobberMemory();
    }
    countPixels(state, size);
}

// An in-place operation on a fresh copy of the picture each time; the copy is
// not timed.
template <typename Operation>
void inPlace(benchmark::State& state, Size size, Operation operation) {
    const Bitmap source = picture(size);
    Bitmap target = std::move(Bitmap::create(size.width, size.height)).value();
    for (auto _ : state) {
        state.PauseTiming();
        platform::copyPixels(source, source.rect(), target, QPoint(0, 0));
        state.ResumeTiming();
        operation(target);
        benchmark::ClobberMemory();
    }
    countPixels(state, size);
}

// The grain step of the vintage filter on its own: the same draw it makes.
void overlayGrain(Bitmap& target) {
    const Bitmap& grain = ImageProcessing::noisePicture();
    if (grain.isEmpty()) return;
    const double k =
        std::max(double(target.width()) / grain.width(), double(target.height()) / grain.height());
    platform::DrawOptions options;
    options.transform = QTransform::fromScale(k, k);
    options.colorTransform = platform::ChannelTransform::opacity(0.45);
    options.mode = platform::CompositeMode::Overlay;
    // A draw that could not run would time nothing.
    if (!platform::draw(grain, target, options).ok()) {
        std::fputs("overlayGrain: no memory for the draw\n", stderr);
        std::abort();
    }
}

void memcpyFloor(benchmark::State& state, Size size) {
    const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height * 4;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    countPixels(state, size);
}

#ifdef HUVELA_HAVE_OPENCV
// The matrix blackAndWhite runs, for the peer.
ChannelMatrix greyscale() {
    return ChannelMatrix().appendSaturation(0);
}

void transformOpenCv(benchmark::State& state, Size size, const ChannelMatrix& matrix) {
    const Bitmap bitmap = picture(size);
    const cv::Mat source = cv::Mat(size.height, size.width, CV_8UC4,
                                   const_cast<std::uint32_t*>(bitmap.bits()), bitmap.pixelsPerLine() * 4)
                               .clone();
    cv::Mat target(size.height, size.width, CV_8UC4);
    // In memory a pixel is B, G, R, A; the matrix's rows and columns are
    // R, G, B, A, so both are reordered.
    const int order[4] = {2, 1, 0, 3};
    cv::Mat m(4, 5, CV_32F);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            m.at<float>(row, column) = static_cast<float>(matrix.at(order[row], order[column]));
        m.at<float>(row, 4) = static_cast<float>(matrix.at(order[row], 4));
    }
    for (auto _ : state) {
        cv::transform(source, target, m);
        benchmark::ClobberMemory();
    }
    countPixels(state, size);
}
#endif

void registerAll() {
#ifdef HUVELA_HAVE_OPENCV
    cv::setNumThreads(1);
#endif
    auto add = [](const std::string& name, auto fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    for (const Size& size : kSizes) {
        const std::string s = size.name();
        add("memcpy/" + s, [size](benchmark::State& st) { memcpyFloor(st, size); });
        add("ours/colorMatrix/" + s, [size](benchmark::State& st) { matrixPass(st, size, colourLayer()); });
        add("ours/greyscale/" + s, [size](benchmark::State& st) { greyscaleOperation(st, size); });
#ifdef HUVELA_HAVE_OPENCV
        add("opencv/colorMatrix/" + s,
            [size](benchmark::State& st) { transformOpenCv(st, size, colourLayer()); });
        add("opencv/greyscale/" + s,
            [size](benchmark::State& st) { transformOpenCv(st, size, greyscale()); });
#endif
        add("ours/vintage/" + s, [size](benchmark::State& st) {
            inPlace(st, size, [](Bitmap& b) { ImageProcessing::vintage(b); });
        });
        add("ours/vintage.matrix/" + s, [size](benchmark::State& st) {
            inPlace(st, size, [](Bitmap& b) {
                ChannelMatrix().appendContrast(0, 0.15, 0.15).appendSaturation(0.85).apply(b);
            });
        });
        add("ours/vintage.grain/" + s, [size](benchmark::State& st) { inPlace(st, size, overlayGrain); });
        add("ours/vintage.vignette/" + s, [size](benchmark::State& st) {
            inPlace(st, size, [](Bitmap& b) { ImageProcessing::vignette(b, {0, 0}, {0, 0.125}, {92, 135}); });
        });
    }
}

} // namespace

int main(int argc, char** argv) {
    // The noise picture is read from the source tree's assets folder.
    QCoreApplication application(argc, argv);
    platform::AssetFolder::set(QStringLiteral(HUVELA_SOURCE_DIR "/assets"));
    if (ImageProcessing::noisePicture().isEmpty())
        std::fprintf(stderr, "noise picture missing: vintage runs without it\n");

    benchmark::Initialize(&argc, argv);
    registerAll();
#ifdef HUVELA_HAVE_OPENCV
    PeerTable table("opencv/", "OpenCV");
#else
    PeerTable table("opencv/", "OpenCV",
                    "OpenCV peer missing: built without OpenCV, so only the memcpy floor is compared.");
#endif
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return 0;
}
