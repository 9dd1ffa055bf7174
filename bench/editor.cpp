// The editor's interactive updates, each as the app runs it on a 1024 × 768
// window: the sample photo (as an 800 × 600 picture) gives a 597 × 448 working
// copy, shown 1023 × 768, so the mask, its softened copy and the stroke layer
// are 511 × 384 (half the displayed picture). The canvas, its mediator, the
// model and the settings command are wired as in the app; every figure
// includes the stage repaint that follows unless its name says "Only".
//
//   Stamp            one pointer report of a stroke in progress: one stamp
//                    into the stroke layer, then the repaint;
//   StrokeCommit     the release: merge into the mask, softening, the history
//                    copy and the settings save that follows 1 ms later;
//   Contrast         one contrast change (with and without a blur set);
//   Blur             one background blur change, amount 8;
//   Colour           one colour enhancement change.
//
// Each runs at up to the frame rate while a finger or a slider moves; the goal
// is a median under 4 ms for every one. Medians over repetitions.
#include "AppRig.h"
#include "app/assets/Brushes.h"
#include "app/controller/SettingsCommand.h"
#include "app/events/SettingsEvent.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/Devices.h"
#include "app/lib/utils/ImageProcessing.h"
#include "app/model/MainModel.h"
#include "app/panels/BrushSelector.h"
#include "app/view/EditView.h"
#include "app/view/EditViewMediator.h"
#include "platform/device/FakeDeviceServices.h"
#include "platform/display/Renderer.h"
#include "platform/display/Runtime.h"
#include "platform/display/Sprite.h"
#include "platform/framework/Context.h"
#include "platform/time/Clock.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include "platform/core/AssetFolder.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace app;

namespace {

constexpr int kStageWidth = 1024;
constexpr int kStageHeight = 768;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

using bench_app::samplePhoto;

class EditorContext : public platform::Context {
public:
    using Context::Context;

protected:
    void startup() override {
        injector().mapSingleton<MainModel>([this] { return std::make_shared<MainModel>(eventBus()); });
        injector().mapValue(std::make_shared<AnalyticsTracker>(nullptr));
        mediatorMap().mapView<EditView, EditViewMediator>();
        commandMap().mapEvent<SettingsEvent, SettingsCommand>(SettingsEvent::SAVE);
    }
};

// The app's pieces around the canvas, with a photo loaded and faded in.
struct EditorRig {
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    platform::Runtime runtime{clock, kStageWidth, kStageHeight};
    QTemporaryDir storage;
    platform::FakeDeviceServices device{&runtime.scheduler()};
    std::shared_ptr<platform::Sprite> root = std::make_shared<platform::Sprite>();
    EditorContext context{root};
    std::shared_ptr<MainModel> model;
    // Made as the options panel makes it: the model's round brush is its first icon.
    std::shared_ptr<BrushSelector> selector = std::make_shared<BrushSelector>();
    std::shared_ptr<EditView> canvas = std::make_shared<EditView>();
    platform::Renderer renderer;
    QImage frame;

    EditorRig() {
        runtime.makeCurrent();
        device.answers.folders[platform::DeviceFolder::AppStorage] = storage.path();
        device.makeCurrent();
        runtime.stage().addChild(root);
        model = context.injector().getInstance<MainModel>();
        model->stageWidth = kStageWidth;
        model->stageHeight = kStageHeight;
        root->addChild(canvas);
        canvas->setSize(kStageWidth, kStageHeight);
        model->setSourceData(samplePhoto());
        advance(2100);
        repaint();
    }

    void advance(double ms) { runtime.scheduler().advance(ms); }
    void repaint() { renderer.paintStage(runtime.stage(), frame); }
    platform::Stage& stage() { return runtime.stage(); }

    // A press that has passed the threshold, so that every further report stamps.
    void startStroke(double x, double y) {
        stage().pointerDown(x, y);
        stage().pointerMove(x + 30, y);
    }
};

// Made in main, between the application's start and its end.
std::unique_ptr<EditorRig> theRig;

EditorRig& rig() {
    return *theRig;
}

// Moves of 10 pixels, under half the brush's width: one stamp each, going to
// and fro along a line.
void BM_Stamp(benchmark::State& state) {
    EditorRig& r = rig();
    const bool repaint = state.range(0) == 1;
    r.startStroke(300, 384);
    double x = 330;
    double step = 10;
    for (auto _ : state) {
        x += step;
        if (x > 700 || x < 330) step = -step;
        r.stage().pointerMove(x, 384);
        if (repaint) r.repaint();
    }
    r.stage().pointerUp(x, 384);
    r.advance(5);
    r.repaint();
    state.counters["maskWidth"] = r.canvas->maskData()->width();
    state.counters["maskHeight"] = r.canvas->maskData()->height();
}
BENCHMARK(BM_Stamp)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("repaint")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The release of a stroke and the save 1 ms later; drawing the stroke itself
// is not timed. Without the save is how iOS runs it (strokes are not saved
// there), which shows the save's share.
void BM_StrokeCommit(benchmark::State& state) {
    EditorRig& r = rig();
    const bool repaint = state.range(0) == 1;
    const bool save = state.range(1) == 1;
    r.device.answers.systemText = save ? QStringLiteral("Linux 6.1.0") : QStringLiteral("iPhone OS 17.2");
    Devices::forgetDetectedName();
    int saves = 0;
    const auto counted =
        r.context.eventBus().connect<SettingsEvent>(SettingsEvent::SAVE, [&](SettingsEvent&) { ++saves; });
    double y = 200;
    for (auto _ : state) {
        state.PauseTiming();
        y = y > 600 ? 200 : y + 37;
        r.startStroke(200, y);
        for (double x = 240; x <= 800; x += 40)
            r.stage().pointerMove(x, y);
        r.repaint();
        state.ResumeTiming();
        r.stage().pointerUp(800, y);
        r.advance(1);
        if (repaint) r.repaint();
    }
    if (saves != (save ? static_cast<int>(state.iterations()) : 0))
        state.SkipWithError("saves do not match strokes");
    state.counters["historyEntries"] = static_cast<double>(r.model->historyList().size());
    r.device.answers.systemText = QStringLiteral("Linux 6.1.0");
    Devices::forgetDetectedName();
}
BENCHMARK(BM_StrokeCommit)
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({0, 0})
    ->ArgNames({"repaint", "save"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// One slider report: the model's setter, the mediator, the canvas's recompute.
template <typename Change>
void sliderReports(benchmark::State& state, Change change) {
    EditorRig& r = rig();
    const bool repaint = state.range(0) == 1;
    int report = 0;
    for (auto _ : state) {
        change(r, ++report % 2 == 0);
        if (repaint) r.repaint();
    }
}

// The cases without a blur run first: once set on a photo, the canvas blurs
// at every recompute (an amount of 0 copies).
void BM_Contrast(benchmark::State& state) {
    if (state.range(1) == 1) rig().model->setCurrentBlur(1);
    sliderReports(state, [](EditorRig& r, bool odd) { r.model->setCurrentContrast(odd ? 0.62 : 0.64); });
    rig().model->setCurrentContrast(0.5);
}
BENCHMARK(BM_Contrast)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->ArgNames({"repaint", "blurSet"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_Blur(benchmark::State& state) {
    // 800 pixels wide: a slider value v gives the amount 8 × v, so 1 gives 8.
    sliderReports(state, [](EditorRig& r, bool odd) { r.model->setCurrentBlur(odd ? 1 : 0.999); });
    state.counters["amount"] = rig().canvas->blur();
    rig().model->setCurrentBlur(0);
}
BENCHMARK(BM_Blur)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("repaint")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_Colour(benchmark::State& state) {
    sliderReports(state, [](EditorRig& r, bool odd) { r.model->setCurrentColor(odd ? 0.7 : 0.72); });
    rig().model->setCurrentColor(0.5);
}
BENCHMARK(BM_Colour)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("repaint")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    platform::AssetFolder::set(QStringLiteral(HUVELA_SOURCE_DIR "/assets"));
    qInstallMessageHandler(quiet);
    benchmark::Initialize(&argc, argv);
    theRig = std::make_unique<EditorRig>();
    benchmark::RunSpecifiedBenchmarks();
    theRig.reset();
    benchmark::Shutdown();
    return 0;
}
