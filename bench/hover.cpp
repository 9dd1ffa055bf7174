// The brush outline under the mouse, in the whole app on a 1024 × 768 window
// with the sample photo in, faded and the bars shown (the view as a user sees
// it while painting with the mouse). Frames, each one pointer report and the
// stage's paint after it:
//
//   HoverFrame    the pointer moves over the canvas: the outline follows
//                 (paint:0 is the report without the paint: what the
//                 outline's rules cost, the footprint check and the move);
//   WholeRepaint  for comparison, a frame that paints the whole canvas again
//                 (the picture panned by one pixel, as a drag of the hand does);
//   LoupeFrame    a finger's report of a stroke in progress: a stamp, the
//                 magnifier drawn afresh and moved, and the paint (paint:0
//                 leaves the paint out).
//
// A hover frame's goal is under 1 ms. Medians over repetitions.
#include "app/HuvelaLite.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/utils/Devices.h"
#include "app/panels/BrushSelector.h"
#include "app/view/EditView.h"
#include "app/view/MainView.h"
#include "platform/core/AssetFolder.h"
#include "platform/device/FakeDeviceServices.h"
#include "platform/display/Renderer.h"
#include "platform/display/Runtime.h"
#include "platform/time/Clock.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace app;

namespace {

constexpr int kStageWidth = 1024;
constexpr int kStageHeight = 768;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

struct AppRig {
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    platform::Runtime runtime{clock, kStageWidth, kStageHeight};
    QTemporaryDir storage;
    platform::FakeDeviceServices device{&runtime.scheduler()};
    std::unique_ptr<HuvelaLite> huvela;
    platform::Renderer renderer;
    QImage frame;

    AppRig() {
        runtime.makeCurrent();
        device.answers.folders[platform::DeviceFolder::AppStorage] = storage.path();
        device.answers.folders[platform::DeviceFolder::Install] = QStringLiteral(HUVELA_SOURCE_DIR);
        device.answers.decodeFiles = true;
        device.makeCurrent();
        huvela = std::make_unique<HuvelaLite>(runtime);
        advance(HuvelaLite::kAttachDelayMs);
        // The first-run help: a tap on it loads the sample photo.
        if (DialogManager::isShowing()) {
            const QPointF help = DialogManager::dialog()->getBounds(nullptr).center();
            stage().pointerDown(help.x(), help.y());
            stage().pointerUp(help.x(), help.y());
        }
        advance(3000);
        if (!canvas().sourceData() || canvas().isFading())
            std::fprintf(stderr, "the sample photo did not come in\n");
        repaint();
    }
    ~AppRig() {
        huvela.reset();
        Devices::forgetDetectedName();
    }

    void advance(double ms) { runtime.scheduler().advance(ms); }
    void repaint() { renderer.paintStage(runtime.stage(), frame); }
    platform::Stage& stage() { return runtime.stage(); }
    EditView& canvas() { return *huvela->view()->editView(); }
};

std::unique_ptr<AppRig> theRig;

// To and fro along a line across the middle of the canvas, 7 pixels a report.
class Sweep {
public:
    double next() {
        _x += _step;
        if (_x > 800 || _x < 220) _step = -_step;
        return _x;
    }

private:
    double _x = 220;
    double _step = 7;
};

void BM_HoverFrame(benchmark::State& state) {
    AppRig& r = *theRig;
    const bool paint = state.range(0) == 1;
    Sweep sweep;
    for (auto _ : state) {
        r.stage().pointerMove(sweep.next(), 384);
        if (paint) r.repaint();
    }
    state.counters["outlineShown"] = r.canvas().hover().outline()->visible() ? 1 : 0;
    r.stage().pointerMove(-1, -1);
    r.repaint();
}
BENCHMARK(BM_HoverFrame)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("paint")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_WholeRepaint(benchmark::State& state) {
    AppRig& r = *theRig;
    r.canvas().setZoom(2);
    r.repaint();
    const auto& pane = r.canvas().scrollPane();
    double shift = 1;
    for (auto _ : state) {
        pane->setHorizontalScrollPosition(pane->horizontalScrollPosition() + shift);
        shift = -shift;
        r.repaint();
    }
    r.canvas().resetScrollpane();
    r.repaint();
}
BENCHMARK(BM_WholeRepaint)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_LoupeFrame(benchmark::State& state) {
    AppRig& r = *theRig;
    const bool paint = state.range(0) == 1;
    constexpr auto touch = platform::PointerSource::Touch;
    r.stage().pointerDown(220, 384, touch);
    r.stage().pointerMove(250, 384, touch);
    Sweep sweep;
    for (auto _ : state) {
        r.stage().pointerMove(sweep.next(), 384, touch);
        if (paint) r.repaint();
    }
    state.counters["loupeShown"] = r.canvas().loupe()->showing() ? 1 : 0;
    r.stage().pointerUp(250, 384, touch);
    r.advance(5);
    r.repaint();
}
BENCHMARK(BM_LoupeFrame)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("paint")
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
    theRig = std::make_unique<AppRig>();
    benchmark::RunSpecifiedBenchmarks();
    theRig.reset();
    benchmark::Shutdown();
    return 0;
}
