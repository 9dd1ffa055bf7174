// Painting the editor's frame: a 1024 × 768 stage holding the canvas's layer
// stack (a 597 × 448 photo scaled to the stage with smoothing; the colour
// picture above it, masked by a 298 × 224 alpha mask stretched without
// smoothing; the stroke layer at opacity 0.75) under a bar of vector
// controls. Frames:
//   Cold       everything changed: every picture and cache drawn afresh;
//   Stroke     a stroke in progress: the whole stroke layer changed;
//   Stamp      one brush stamp: an 11 × 16 area of the stroke layer (38 × 55
//              pixels on the stage) changed;
//   Toast      a toast fading in: a 320 × 64 message over the photo took the
//              next step of its opacity;
//   Slider     the colour picture changed (a colour slider dragged);
//   Repaint    the whole stage repainted with every cache still good (the
//              layer stack moved by a pixel);
//   Unchanged  nothing changed: no painting at all.
// The floor is QPainter alone drawing the two scaled pictures onto the frame.
// The summary prints the medians and each frame's ratio to the floor; the
// paired run measures the same ratios frame by frame against the floor, and
// the stamp's and the toast's frames against the whole-stage repaint.
#include "platform/display/BitmapView.h"
#include "platform/display/Runtime.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/display/TextField.h"
#include "platform/display/render/Renderer.h"
#include "platform/raster/PixelCopy.h"
#include "platform/time/Clock.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace {

constexpr int kStageWidth = 1024;
constexpr int kStageHeight = 768;
constexpr int kPhotoWidth = 597;
constexpr int kPhotoHeight = 448;
constexpr int kMaskWidth = 298;
constexpr int kMaskHeight = 224;

BitmapPtr photoBitmap() {
    QImage image(QStringLiteral(HUVELA_SOURCE_DIR "/assets/SampleImage.jpg"));
    if (image.isNull()) {
        std::fprintf(stderr, "sample photo missing; using a gradient\n");
        image = QImage(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x + y) & 0xFF));
    }
    image = image.scaled(kPhotoWidth, kPhotoHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return std::make_shared<Bitmap>(std::move(Bitmap::fromImage(image).value()));
}

// A soft blob of coverage in the middle of the mask, as painted strokes leave it.
BitmapPtr maskBitmap() {
    auto mask = Bitmap::createShared(kMaskWidth, kMaskHeight, true, 0).value();
    for (int y = 0; y < kMaskHeight; ++y)
        for (int x = 0; x < kMaskWidth; ++x) {
            const double dx = (x - kMaskWidth / 2.0) / (kMaskWidth / 3.0);
            const double dy = (y - kMaskHeight / 2.0) / (kMaskHeight / 3.0);
            const double d = dx * dx + dy * dy;
            const int alpha = d < 1 ? 255 : d < 1.5 ? static_cast<int>(255 * (1.5 - d) * 2) : 0;
            mask->setPixel32(x, y, static_cast<std::uint32_t>(alpha) << 24);
        }
    return mask;
}

std::shared_ptr<Sprite> controlBar() {
    auto bar = std::make_shared<Sprite>();
    bar->graphics().beginFill(0x202020, 0.9);
    bar->graphics().drawRect(0, 0, kStageWidth, 72);
    bar->graphics().endFill();
    for (int i = 0; i < 8; ++i) {
        auto button = std::make_shared<Sprite>();
        button->graphics().beginFill(0x3A3A3A);
        button->graphics().drawRoundRect(0, 0, 96, 56, 16);
        button->graphics().endFill();
        button->graphics().beginFill(i % 2 ? 0xE05050 : 0x50A0E0);
        button->graphics().drawCircle(48, 22, 14);
        button->graphics().endFill();
        auto label = std::make_shared<TextField>();
        TextFormat format;
        format.size = 12;
        format.color = 0xFFFFFF;
        format.align = TextAlign::Center;
        label->setTextFormat(format);
        label->setWidth(96);
        label->setHeight(18);
        label->setY(38);
        label->setText(QStringLiteral("Tool %1").arg(i + 1));
        button->addChild(label);
        button->setPosition(16 + i * 124, 8);
        bar->addChild(button);
    }
    bar->setY(kStageHeight - 72);
    return bar;
}

// A message in a rounded box, as the toaster shows it.
std::shared_ptr<Sprite> toast() {
    auto box = std::make_shared<Sprite>();
    box->graphics().beginFill(0x303030, 0.85);
    box->graphics().drawRoundRect(0, 0, 320, 64, 24);
    box->graphics().endFill();
    auto message = std::make_shared<TextField>();
    TextFormat format;
    format.size = 18;
    format.color = 0xFFFFFF;
    format.align = TextAlign::Center;
    message->setTextFormat(format);
    message->setWidth(320);
    message->setHeight(28);
    message->setY(18);
    message->setText(QStringLiteral("Tap and drag to paint colour back"));
    box->addChild(message);
    box->setPosition((kStageWidth - 320) / 2.0, kStageHeight - 200);
    box->setAlpha(0);
    return box;
}

// The stage with the layer stack, laid out as the canvas lays it out.
struct EditorFrame {
    Runtime runtime{std::make_shared<ManualClock>(), kStageWidth, kStageHeight};
    BitmapPtr photo = photoBitmap();
    BitmapPtr colour = photo->cloneShared();
    BitmapPtr mask = maskBitmap();
    BitmapPtr stroke = Bitmap::createShared(kMaskWidth, kMaskHeight, true, 0).value();
    std::shared_ptr<Sprite> bar = controlBar();
    std::shared_ptr<Sprite> layers = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> message = toast();
    Renderer renderer;
    int stampStep = 0;
    QImage frame;

    EditorFrame() {
        Stage& stage = runtime.stage();
        const double photoScaleX = double(kStageWidth) / kPhotoWidth;
        const double photoScaleY = double(kStageHeight) / kPhotoHeight;
        const double maskScaleX = double(kStageWidth) / kMaskWidth;
        const double maskScaleY = double(kStageHeight) / kMaskHeight;

        auto grey = std::make_shared<BitmapView>(photo, true);
        grey->setScaleX(photoScaleX);
        grey->setScaleY(photoScaleY);
        auto colourView = std::make_shared<BitmapView>(colour, true);
        colourView->setScaleX(photoScaleX);
        colourView->setScaleY(photoScaleY);
        auto maskView = std::make_shared<BitmapView>(mask, false);
        maskView->setScaleX(maskScaleX);
        maskView->setScaleY(maskScaleY);
        auto strokeView = std::make_shared<BitmapView>(stroke, false);
        strokeView->setScaleX(maskScaleX);
        strokeView->setScaleY(maskScaleY);
        strokeView->setAlpha(0.75);
        // A stroke under way: a band of stamps across the middle.
        for (int y = 100; y < 124; ++y)
            for (int x = 40; x < 260; ++x)
                stroke->setPixel32(x, y, 0xFFFF2020u);

        colourView->setCacheAsBitmap(true);
        maskView->setCacheAsBitmap(true);
        colourView->setMask(maskView);

        layers->addChild(grey);
        layers->addChild(colourView);
        layers->addChild(maskView);
        layers->addChild(strokeView);
        stage.addChild(layers);
        stage.addChild(bar);
        stage.addChild(message);
        paint();
    }

    bool paint() { return renderer.paintStage(runtime.stage(), frame); }
};

EditorFrame& editor() {
    static EditorFrame frame;
    return frame;
}

// What changes before each kind of frame.
void coldChange(EditorFrame& e) {
    for (const auto& bitmap : {e.photo, e.colour, e.mask, e.stroke})
        bitmap->markChanged();
    e.bar->setAlpha(e.bar->alpha() == 1 ? 0.999 : 1);
}
void sliderChange(EditorFrame& e) {
    e.colour->markChanged();
}
void strokeChange(EditorFrame& e) {
    e.stroke->markChanged();
}
// Stamps go to and fro along a line across the stroke layer.
void stampChange(EditorFrame& e) {
    const int x = 20 + (e.stampStep++ % 60) * 4;
    fillRect(*e.stroke, QRect(x, 140, 11, 16), 0xFFFF2020u);
}
// Opacity steps of a one-second fade at 24 frames a second, then again.
void toastChange(EditorFrame& e) {
    const double next = e.message->alpha() + 1.0 / 24;
    e.message->setAlpha(next > 1 ? 0.04 : next);
}
void repaintChange(EditorFrame& e) {
    e.layers->setX(e.layers->x() == 0 ? 1 : 0);
}

// QPainter alone: the two scaled pictures onto the frame.
void drawFloor(EditorFrame& e, QImage& target) {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF stage(0, 0, kStageWidth, kStageHeight);
    painter.drawImage(stage, e.photo->premultiplied());
    painter.drawImage(stage, e.colour->premultiplied());
}

template <typename Change>
void runFrames(benchmark::State& state, Change change) {
    EditorFrame& e = editor();
    for (auto _ : state) {
        change(e);
        if (!e.paint()) {
            state.SkipWithError("the changed frame was not painted");
            break;
        }
    }
}

void BM_Cold(benchmark::State& state) {
    runFrames(state, coldChange);
}
void BM_Slider(benchmark::State& state) {
    runFrames(state, sliderChange);
}
void BM_Stroke(benchmark::State& state) {
    runFrames(state, strokeChange);
}
// The whole-stage frames again with every drawing on one core: what the
// bands over the cores gain.
template <typename Change>
void runFramesOnOneCore(benchmark::State& state, Change change) {
    Renderer& renderer = editor().renderer;
    const int threads = renderer.threads();
    renderer.setThreads(1);
    runFrames(state, change);
    renderer.setThreads(threads);
    state.counters["cores"] = 1;
}
void BM_SliderOneCore(benchmark::State& state) {
    runFramesOnOneCore(state, sliderChange);
}
void BM_RepaintOneCore(benchmark::State& state) {
    runFramesOnOneCore(state, repaintChange);
}

void BM_Stamp(benchmark::State& state) {
    runFrames(state, stampChange);
}
void BM_Toast(benchmark::State& state) {
    runFrames(state, toastChange);
}
void BM_Repaint(benchmark::State& state) {
    runFrames(state, repaintChange);
}

void BM_Unchanged(benchmark::State& state) {
    EditorFrame& e = editor();
    e.paint();
    const int before = e.renderer.stats().stagePaints;
    for (auto _ : state)
        benchmark::DoNotOptimize(e.paint());
    if (e.renderer.stats().stagePaints != before) state.SkipWithError("an unchanged frame was painted");
    state.counters["paints"] = e.renderer.stats().stagePaints - before;
}

void BM_QPainterFloor(benchmark::State& state) {
    EditorFrame& e = editor();
    QImage target(kStageWidth, kStageHeight, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    for (auto _ : state)
        drawFloor(e, target);
    benchmark::DoNotOptimize(target.constBits());
}

// Each iteration times the floor and every kind of frame back to back, so
// that the ratios compare runs made under the same load of the machine; the
// counters are the medians of the per-iteration ratios.
void BM_PairedRatios(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    EditorFrame& e = editor();
    QImage target(kStageWidth, kStageHeight, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    const std::vector<std::pair<const char*, void (*)(EditorFrame&)>> frames = {
        {"cold", coldChange},       {"slider", sliderChange}, {"stroke", strokeChange},
        {"repaint", repaintChange}, {"stamp", stampChange},   {"toast", toastChange}};
    const auto timed = [&](auto&& draw) {
        const auto start = Clock::now();
        draw();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::map<std::string, std::vector<double>> ratios;
    for (auto _ : state) {
        const double floor = timed([&] { drawFloor(e, target); });
        std::map<std::string, double> seconds;
        for (const auto& [name, change] : frames) {
            change(e);
            seconds[name] = timed([&] { e.paint(); });
            ratios[std::string(name) + "/floor"].push_back(seconds[name] / floor);
        }
        ratios["stamp/repaint"].push_back(seconds["stamp"] / seconds["repaint"]);
        ratios["toast/repaint"].push_back(seconds["toast"] / seconds["repaint"]);
    }
    for (auto& [name, r] : ratios) {
        std::nth_element(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(r.size() / 2), r.end());
        state.counters[name] = r.empty() ? 0 : r[r.size() / 2];
    }
}

#define FRAME_BENCHMARK(name)                                                                                \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime()

FRAME_BENCHMARK(BM_QPainterFloor);
FRAME_BENCHMARK(BM_Cold);
FRAME_BENCHMARK(BM_Slider);
FRAME_BENCHMARK(BM_Stroke);
FRAME_BENCHMARK(BM_Repaint);
FRAME_BENCHMARK(BM_SliderOneCore);
FRAME_BENCHMARK(BM_RepaintOneCore);
FRAME_BENCHMARK(BM_Stamp);
FRAME_BENCHMARK(BM_Toast);
BENCHMARK(BM_Unchanged)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_PairedRatios)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

// Prints as the console does and keeps the medians for the summary.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] =
                    run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    std::map<std::string, double> medians; // milliseconds
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFontDatabase::addApplicationFont(
        QStringLiteral(HUVELA_SOURCE_DIR "/assets/fonts/LiberationSans-Regular.ttf"));
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto floor = reporter.medians.find("BM_QPainterFloor");
    if (floor == reporter.medians.end() || floor->second <= 0) return 0;
    std::printf("\nMedian per frame (ms), and the ratio to QPainter drawing the two scaled pictures:\n");
    for (const auto& [name, ms] : reporter.medians)
        std::printf("  %-18s %9.4f ms  %6.2fx\n", name.c_str(), ms, ms / floor->second);
    benchmark::Shutdown();
    return 0;
}
