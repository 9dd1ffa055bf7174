// The canvas's mask work, alone: softening the whole mask (a box blur by the
// brush hardness) and a stroke's commit (merging the stroke layer into the
// mask where it was stamped, then softening that area again), at the mask of
// a 1024 × 768 window (511 × 384) and at 597 × 448. A stroke is the round
// brush at the default size stamped every 12 mask pixels across the mask.
//
// The mask is a plane of one byte a pixel; softening blurs it and writes the
// softened copy the screen shows (four bytes a pixel). "blurPlane" is the
// plane's blur alone, which is what the peer does: OpenCV's cv::blur on an
// 8-bit plane of the mask's size with the same window. memcpy copies the
// softened copy's bytes.
#include "PeerTable.h"

#include "app/assets/Brushes.h"
#include "app/view/EditViewMask.h"
#include "platform/core/AssetFolder.h"
#include "platform/display/DisplayObject.h"
#include "platform/raster/AlphaPlane.h"
#include "platform/raster/PixelCopy.h"

#include <QGuiApplication>
#include <QTransform>

#include <benchmark/benchmark.h>

#ifdef HUVELA_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct MaskSize {
    int width;
    int height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

constexpr MaskSize kSizes[] = {{511, 384}, {597, 448}};
constexpr int kHardnesses[] = {2, 8, 24};

// A mask half painted: the left half opaque, as after a few strokes.
app::EditViewMask paintedMask(MaskSize size, int hardness) {
    app::EditViewMask mask;
    if (!mask.reset(QSize(size.width, size.height)).ok()) std::abort();
    auto painted = platform::Bitmap::createShared(size.width, size.height, true, 0);
    if (!painted) std::abort();
    platform::fillRect(**painted, QRect(0, 0, size.width / 2, size.height), 0xFFFF1E1Eu);
    mask.setMaskData(*painted);
    mask.setHardness(hardness);
    return mask;
}

void soften(benchmark::State& state, MaskSize size, int hardness) {
    app::EditViewMask mask = paintedMask(size, hardness);
    for (auto _ : state) {
        mask.soften();
        benchmark::DoNotOptimize(mask.softened()->bits());
    }
}

void blurPlane(benchmark::State& state, MaskSize size, int hardness) {
    auto in = platform::AlphaPlane::create(size.width, size.height);
    auto out = platform::AlphaPlane::create(size.width, size.height);
    if (!in || !out) std::abort();
    in->fill(QRect(0, 0, size.width / 2, size.height), 255);
    const auto amount = static_cast<float>(hardness);
    for (auto _ : state) {
        if (!platform::blurPlane(*in, *out, in->rect(), amount, amount).ok())
            state.SkipWithError("blur failed");
        benchmark::DoNotOptimize(out->row(0));
    }
}

void commit(benchmark::State& state, MaskSize size, int hardness, bool erase) {
    app::EditViewMask mask = paintedMask(size, hardness);
    const auto brush = app::Brushes::getBrush(app::Brushes::ROUND);
    platform::DisplayObject& artwork = *brush->sprite();
    const double scale = (0.25 + 4 * 0.35) * 0.5;
    int row = 40;
    for (auto _ : state) {
        state.PauseTiming();
        row = row + 29 > size.height - 40 ? 40 : row + 29;
        for (int x = 20; x < size.width - 20; x += 12) {
            const QTransform at = QTransform::fromScale(artwork.scaleX() * scale, artwork.scaleY() * scale) *
                                  QTransform::fromTranslate(x, row);
            if (!mask.stamp(artwork, at).ok()) state.SkipWithError("stamp failed");
        }
        state.ResumeTiming();
        mask.soften(mask.commitStroke(erase));
        benchmark::DoNotOptimize(mask.softened()->bits());
    }
}

#ifdef HUVELA_HAVE_OPENCV
void openCvBlur(benchmark::State& state, MaskSize size, int hardness) {
    cv::Mat plane(size.height, size.width, CV_8UC1, cv::Scalar(0));
    plane(cv::Rect(0, 0, size.width / 2, size.height)).setTo(255);
    cv::Mat out;
    const int window = hardness | 1; // cv::blur's window is whole pixels; the nearest odd width
    for (auto _ : state) {
        cv::blur(plane, out, cv::Size(window, window), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}
#endif

void memcpyFloor(benchmark::State& state, MaskSize size) {
    std::vector<std::uint32_t> from(static_cast<std::size_t>(size.width) * size.height, 0xFF000000u);
    std::vector<std::uint32_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

benchmark::internal::Benchmark* add(const std::string& name, std::function<void(benchmark::State&)> run) {
    return benchmark::RegisterBenchmark(name.c_str(), std::move(run))
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5);
}

void registerAll() {
    for (const MaskSize size : kSizes) {
        for (const int hardness : kHardnesses) {
            const std::string h = std::to_string(hardness);
            add("ours/soften" + h + "/" + size.name(),
                [=](benchmark::State& s) { soften(s, size, hardness); });
            add("ours/blurPlane" + h + "/" + size.name(),
                [=](benchmark::State& s) { blurPlane(s, size, hardness); });
#ifdef HUVELA_HAVE_OPENCV
            add("peer/soften" + h + "/" + size.name(),
                [=](benchmark::State& s) { openCvBlur(s, size, hardness); });
            add("peer/blurPlane" + h + "/" + size.name(),
                [=](benchmark::State& s) { openCvBlur(s, size, hardness); });
#endif
            // The untimed stamping costs far more than the commit: a fixed count
            // keeps the run short.
            add("ours/commitPaint" + h + "/" + size.name(), [=](benchmark::State& s) {
                commit(s, size, hardness, false);
            })->Iterations(400);
            add("ours/commitErase" + h + "/" + size.name(), [=](benchmark::State& s) {
                commit(s, size, hardness, true);
            })->Iterations(400);
        }
        add("memcpy/" + size.name(), [=](benchmark::State& s) { memcpyFloor(s, size); });
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    platform::AssetFolder::set(QStringLiteral(HUVELA_SOURCE_DIR "/assets"));
    benchmark::Initialize(&argc, argv);
    registerAll();
#ifdef HUVELA_HAVE_OPENCV
    PeerTable reporter("peer/", "OpenCV");
#else
    PeerTable reporter("peer/", "OpenCV", "OpenCV missing: built without it, so only memcpy is compared.");
#endif
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
