// The editor's interactive updates, each as the app runs it on a window of
// the size the first two arguments give (1024 × 768, 1920 × 1080, 2560 × 1440
// and 3840 × 2160): the sample photo, as a 1600 × 1200 photo is loaded, gives
// a working copy whose shorter side is a quarter of the window's sides (597 ×
// 448 on 1024 × 768, shown 1023 × 768, so the mask, its softened copy and the
// stroke layer are 511 × 384: half the displayed picture). The canvas, its
// mediator, the model and the settings command are wired as in the app; every
// figure includes the stage repaint that follows unless its "repaint"
// argument is 0.
//
//   Stamp            one pointer report of a stroke in progress: one stamp
//                    into the stroke layer, then the repaint;
//   SmartStamp       the same with the smart brush on (colour tolerance 0.5):
//                    the stamp weighed by the photo's colours; goal 2 × Stamp;
//   StrokeCommit     the release: merge into the mask, softening, the history
//                    copy and the settings save that follows 1 ms later;
//   ColourSelection  one Shift+click, colour tolerance 0.5: the whole working
//                    copy weighed against the colour under the brush, merged
//                    into the mask, softened, and the history copy (the save
//                    1 ms later is not timed); on the 1024 × 768 and 3840 ×
//                    2160 windows; goal under 10 ms on the first, repaint
//                    included;
//   Contrast         one contrast change (with and without a blur set);
//   Blur             one background blur change, amount 8;
//   Colour           one colour enhancement change.
//
// Each runs at up to the frame rate while a finger or a slider moves; the goal
// is a median under 4 ms for every one. Medians over repetitions.
#include "BenchPhoto.h"
#include "app/assets/Brushes.h"
#include "app/controller/SettingsCommand.h"
#include "app/data/ToolTypes.h"
#include "app/events/EditViewEvent.h"
#include "app/events/SettingsEvent.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/Devices.h"
#include "app/lib/utils/ImageProcessing.h"
#include "app/model/MainModel.h"
#include "app/panels/BrushSelector.h"
#include "app/view/EditView.h"
#include "app/view/EditViewMediator.h"
#include "platform/device/FakeDeviceServices.h"
#include "platform/display/Runtime.h"
#include "platform/display/Sprite.h"
#include "platform/display/render/Renderer.h"
#include "platform/framework/Context.h"
#include "platform/time/Clock.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include "platform/core/AssetFolder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace app;

namespace {

// The window sizes every benchmark runs at.
constexpr int kWindowSizes[][2] = {{1024, 768}, {1920, 1080}, {2560, 1440}, {3840, 2160}};

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

platform::BitmapPtr samplePhoto() {
    return bench_photo::photo(QStringLiteral(HUVELA_SOURCE_DIR "/assets/SampleImage.jpg"), QSize(1600, 1200));
}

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
    int width;
    int height;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    platform::Runtime runtime{clock, width, height};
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

    EditorRig(int windowWidth, int windowHeight)
        : width(windowWidth)
        , height(windowHeight) {
        runtime.makeCurrent();
        device.answers.folders[platform::DeviceFolder::AppStorage] = storage.path();
        device.makeCurrent();
        runtime.stage().addChild(root);
        model = context.injector().getInstance<MainModel>();
        model->stageWidth = width;
        model->stageHeight = height;
        root->addChild(canvas);
        canvas->setSize(width, height);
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

// Made for the window size a benchmark asks for, between the application's
// start and its end; made afresh when the size changes.
std::unique_ptr<EditorRig> theRig;

EditorRig& rig(const benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    if (!theRig || theRig->width != width || theRig->height != height) {
        theRig.reset();
        theRig = std::make_unique<EditorRig>(width, height);
    }
    return *theRig;
}

// Every window size, each with the given further arguments.
void windowSizes(benchmark::internal::Benchmark* bench, std::vector<std::vector<std::int64_t>> rest,
                 std::vector<std::string> restNames) {
    std::vector<std::string> names = {"width", "height"};
    names.insert(names.end(), restNames.begin(), restNames.end());
    bench->ArgNames(names);
    for (const auto& size : kWindowSizes)
        for (const auto& args : rest) {
            std::vector<std::int64_t> all = {size[0], size[1]};
            all.insert(all.end(), args.begin(), args.end());
            bench->Args(all);
        }
    bench->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
}

// Moves of 10 pixels, under half the brush's width: one stamp each, going to
// and fro along a line.
void stampReports(benchmark::State& state, double tolerance) {
    EditorRig& r = rig(state);
    const bool repaint = state.range(2) == 1;
    const double y = r.height / 2.0;
    r.model->setCurrentTolerance(tolerance);
    r.startStroke(300, y);
    double x = 330;
    double step = 10;
    for (auto _ : state) {
        x += step;
        if (x > 700 || x < 330) step = -step;
        r.stage().pointerMove(x, y);
        if (repaint) r.repaint();
    }
    r.stage().pointerUp(x, y);
    r.advance(5);
    r.repaint();
    r.model->setCurrentTolerance(0);
    state.counters["maskWidth"] = r.canvas->maskData()->width();
    state.counters["maskHeight"] = r.canvas->maskData()->height();
}

void BM_Stamp(benchmark::State& state) {
    stampReports(state, 0);
}
BENCHMARK(BM_Stamp)->Apply([](auto* b) { windowSizes(b, {{1}, {0}}, {"repaint"}); });

// The photo's Lab colours are made at the first smart press on the photo,
// before the timed reports.
void BM_SmartStamp(benchmark::State& state) {
    stampReports(state, 0.5);
}
BENCHMARK(BM_SmartStamp)->Apply([](auto* b) { windowSizes(b, {{1}, {0}}, {"repaint"}); });

// The release of a stroke and the save 1 ms later; drawing the stroke itself
// is not timed. Without the save is how iOS runs it (strokes are not saved
// there), which shows the save's share.
void BM_StrokeCommit(benchmark::State& state) {
    EditorRig& r = rig(state);
    const bool repaint = state.range(2) == 1;
    const bool save = state.range(3) == 1;
    r.device.answers.systemText = save ? QStringLiteral("Linux 6.1.0") : QStringLiteral("iPhone OS 17.2");
    Devices::forgetDetectedName();
    int saves = 0;
    const auto counted =
        r.context.eventBus().connect<SettingsEvent>(SettingsEvent::SAVE, [&](SettingsEvent&) { ++saves; });
    double y = 200;
    for (auto _ : state) {
        state.PauseTiming();
        y = y > r.height - 168 ? 200 : y + 37;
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
// A fixed count: the untimed stroke before each commit costs far more than the
// commit, and an automatic count would run it for many minutes.
BENCHMARK(BM_StrokeCommit)
    ->Apply([](auto* b) {
        windowSizes(b, {{1, 1}, {0, 1}, {0, 0}}, {"repaint", "save"});
    }) -> Iterations(60);

// Shift+clicks at the window's centre, colour and erase in turn, so that each
// changes the mask.
void BM_ColourSelection(benchmark::State& state) {
    EditorRig& r = rig(state);
    const bool repaint = state.range(2) == 1;
    const double x = r.width / 2.0;
    const double y = r.height / 2.0;
    r.model->setCurrentTolerance(0.5);
    int selections = 0;
    const auto counted = r.canvas->connect<EditViewEvent>(EditViewEvent::MASK_CHANGED,
                                                          [&selections](EditViewEvent&) { ++selections; });
    const auto shiftClick = [&r, x, y] {
        r.stage().pointerDown(x, y, {.shiftKey = true});
        r.stage().pointerUp(x, y, {.shiftKey = true});
    };
    // The first click on the photo also makes its Lab colours (bench_smart_brush times those).
    shiftClick();
    bool erase = false;
    for (auto _ : state) {
        state.PauseTiming();
        erase = !erase;
        r.canvas->setCurrentTool(erase ? ToolTypes::ERASE : ToolTypes::COLOR);
        state.ResumeTiming();
        shiftClick();
        if (repaint) r.repaint();
    }
    r.canvas->setCurrentTool(ToolTypes::COLOR);
    r.advance(5);
    r.model->setCurrentTolerance(0);
    if (selections != static_cast<int>(state.iterations()) + 1)
        state.SkipWithError("not every click made a selection");
    state.counters["maskWidth"] = r.canvas->maskData()->width();
    state.counters["maskHeight"] = r.canvas->maskData()->height();
}
BENCHMARK(BM_ColourSelection)
    ->ArgNames({"width", "height", "repaint"})
    ->Args({1024, 768, 0})
    ->Args({1024, 768, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// One slider report: the model's setter, the mediator, the canvas's recompute.
template <typename Change>
void sliderReports(benchmark::State& state, Change change) {
    EditorRig& r = rig(state);
    const bool repaint = state.range(2) == 1;
    int report = 0;
    for (auto _ : state) {
        change(r, ++report % 2 == 0);
        if (repaint) r.repaint();
    }
}

// The cases without a blur run first: once set on a photo, the canvas blurs
// at every recompute (an amount of 0 copies).
void BM_Contrast(benchmark::State& state) {
    EditorRig& r = rig(state);
    if (state.range(3) == 1) r.model->setCurrentBlur(1);
    sliderReports(state, [](EditorRig& r, bool odd) { r.model->setCurrentContrast(odd ? 0.62 : 0.64); });
    r.model->setCurrentContrast(0.5);
}
BENCHMARK(BM_Contrast)->Apply([](auto* b) {
    windowSizes(b, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}, {"repaint", "blurSet"});
});

// The amount a slider value of 1 gives is in the "amount" counter.
void BM_Blur(benchmark::State& state) {
    sliderReports(state, [](EditorRig& r, bool odd) { r.model->setCurrentBlur(odd ? 1 : 0.999); });
    state.counters["amount"] = rig(state).canvas->blur();
    rig(state).model->setCurrentBlur(0);
}
BENCHMARK(BM_Blur)->Apply([](auto* b) { windowSizes(b, {{1}, {0}}, {"repaint"}); });

void BM_Colour(benchmark::State& state) {
    sliderReports(state, [](EditorRig& r, bool odd) { r.model->setCurrentColor(odd ? 0.7 : 0.72); });
    rig(state).model->setCurrentColor(0.5);
}
BENCHMARK(BM_Colour)->Apply([](auto* b) { windowSizes(b, {{1}, {0}}, {"repaint"}); });

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    platform::AssetFolder::set(QStringLiteral(HUVELA_SOURCE_DIR "/assets"));
    qInstallMessageHandler(quiet);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    theRig.reset();
    benchmark::Shutdown();
    return 0;
}
