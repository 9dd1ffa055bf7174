// Saving a picture as the app does it: a 1600 × 1200 photo as loaded, painted
// on a 1024 × 768 window, rendered again at 2880 × 2160 and written as a PNG.
//
//   Render      the render alone: the full-resolution colour and grey
//               layers, the filter, blur and contrast, and the draw of the
//               canvas's drawing layer (through its mask) into the output;
//   Write       the PNG encode and the file write of such an output;
//   Save        the two together, as the command runs them (without the
//               second it waits between them);
//   ScaledDraw  the floor under the render's draw: QPainter scaling the
//               photo once onto a 2880 × 2160 picture, smoothed.
//
// Run it on all cores and pinned to two (taskset -c 0,1). Before the timed
// runs it prints the peak memory one save adds: the resident set sampled
// every 0.2 ms from a second thread while the save runs, minus the resident
// set before it, beside the budget (the output, one copy of the photo and
// the encoded file).
//
// First of all, in the fresh process, it follows the resident set of the
// whole app around two saves in a row, each as the user makes one: the same
// photo loaded and painted, the save asked for on the bus, its timers run
// (the collection half a second on, the write a second on), the saved notice
// tapped away, then two seconds more on the clock and in real time. For
// each: the resident set before, the highest sampled while it runs, and two
// seconds after, which should be within a few MB of where it started.
#include "AppRig.h"
#include "BenchPhoto.h"
#include "app/controller/SaveImageCommand.h"
#include "app/events/SaveImageEvent.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/ImageWriter.h"
#include "app/model/MainModel.h"
#include "app/panels/BrushSelector.h"
#include "app/view/EditView.h"
#include "app/view/EditViewMediator.h"
#include "platform/codec/PngEncoder.h"
#include "platform/core/AssetFolder.h"
#include "platform/device/FakeDeviceServices.h"
#include "platform/device/ProcessMemory.h"
#include "platform/device/SharedHeap.h"
#include "platform/display/Runtime.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/framework/Context.h"
#include "platform/time/Clock.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

using namespace app;

namespace {

constexpr int kStageWidth = 1024;
constexpr int kStageHeight = 768;
constexpr int kOutputWidth = 2880;
constexpr int kOutputHeight = 2160;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

platform::BitmapPtr photoAsLoaded() {
    return bench_photo::photo(QStringLiteral(HUVELA_FIXTURES_DIR "/photos/coffee_3264x2448.jpg"),
                              QSize(1600, 1200), true);
}

// A few strokes across the canvas of a 1024 × 768 window.
void paintStrokes(platform::Stage& stage) {
    for (double y = 200; y <= 560; y += 60) {
        stage.pointerDown(150, y);
        for (double x = 180; x <= 880; x += 20)
            stage.pointerMove(x, y + (static_cast<int>(x) % 80) / 4.0);
        stage.pointerUp(880, y);
    }
}

class SaveBenchContext : public platform::Context {
public:
    using Context::Context;

protected:
    void startup() override {
        injector().mapSingleton<MainModel>([this] { return std::make_shared<MainModel>(eventBus()); });
        injector().mapValue(std::make_shared<AnalyticsTracker>(nullptr));
        mediatorMap().mapView<EditView, EditViewMediator>();
    }
};

// The canvas, its mediator and the model as the app wires them, with the
// photo loaded, faded in and painted with a few strokes.
struct SaveRig {
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    platform::Runtime runtime{clock, kStageWidth, kStageHeight};
    QTemporaryDir desktop;
    platform::FakeDeviceServices device{&runtime.scheduler()};
    std::shared_ptr<platform::Sprite> root = std::make_shared<platform::Sprite>();
    SaveBenchContext context{root};
    std::shared_ptr<MainModel> model;
    std::shared_ptr<BrushSelector> selector = std::make_shared<BrushSelector>();
    std::shared_ptr<EditView> canvas = std::make_shared<EditView>();

    SaveRig() {
        runtime.makeCurrent();
        device.answers.folders[platform::DeviceFolder::Desktop] = desktop.path();
        device.makeCurrent();
        runtime.stage().addChild(root);
        model = context.injector().getInstance<MainModel>();
        model->stageWidth = kStageWidth;
        model->stageHeight = kStageHeight;
        root->addChild(canvas);
        canvas->setSize(kStageWidth, kStageHeight);
        model->setSourceData(photoAsLoaded());
        runtime.scheduler().advance(2100);
        paintStrokes(runtime.stage());
        runtime.scheduler().advance(5);
    }

    platform::BitmapPtr render() {
        auto output = SaveImageCommand::render(*model, kOutputWidth, kOutputHeight);
        return output ? std::move(output).value() : nullptr;
    }

    // One picture into Desktop/Images, as the app's writer stores it; the
    // file is removed afterwards so that the folder stays small. A picture
    // handed over is used up by the encoder, as the save's is.
    bool write(platform::BitmapPtr picture) {
        ImageWriter writer(QStringLiteral("PlayBook"));
        bool written = false;
        auto done = writer.connect(ImageWriter::COMPLETE, [&](platform::Event&) { written = true; });
        writer.write(std::move(picture));
        QDir images(QDir(desktop.path()).filePath(QStringLiteral("Images")));
        for (const QString& file : images.entryList(QDir::Files))
            images.remove(file);
        return written;
    }
};

std::unique_ptr<SaveRig> theRig;

void BM_Render(benchmark::State& state) {
    for (auto _ : state) {
        auto output = theRig->render();
        if (!output) {
            state.SkipWithError("render failed");
            break;
        }
        benchmark::DoNotOptimize(output.get());
    }
}
BENCHMARK(BM_Render)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The same picture again and again: kept, so the encoder copies its rows.
void BM_Write(benchmark::State& state) {
    const platform::BitmapPtr output = theRig->render();
    for (auto _ : state) {
        if (!theRig->write(output)) {
            state.SkipWithError("write failed");
            break;
        }
    }
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();

void BM_Save(benchmark::State& state) {
    for (auto _ : state) {
        platform::BitmapPtr output = theRig->render();
        if (!output || !theRig->write(std::move(output))) {
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();

void BM_ScaledDraw(benchmark::State& state) {
    const QImage& photo = theRig->model->sourceData()->premultiplied();
    QImage output(kOutputWidth, kOutputHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        output.fill(Qt::transparent);
        QPainter painter(&output);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, kOutputWidth, kOutputHeight), photo);
    }
}
BENCHMARK(BM_ScaledDraw)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// ---- Peak memory of one save ----------------------------------------------------------

// The largest resident set seen while `work` runs.
template <typename Work>
std::int64_t peakResidentDuring(Work work) {
    std::atomic<bool> running{true};
    std::atomic<std::int64_t> peak{platform::ProcessMemory::residentBytes()};
    std::thread sampler([&] {
        while (running.load()) {
            peak = std::max(peak.load(), platform::ProcessMemory::residentBytes());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    work();
    running = false;
    sampler.join();
    return std::max(peak.load(), platform::ProcessMemory::residentBytes());
}

void reportPeakMemory() {
    constexpr double kMiB = 1024.0 * 1024.0;
    // A save first, so that what a run keeps once (threads, the grain
    // picture's decode, caches) is not counted as the save's.
    theRig->write(theRig->render());
    platform::ProcessMemory::releaseFreeHeap();
    const std::int64_t before = platform::ProcessMemory::residentBytes();
    const std::int64_t peak = peakResidentDuring([&] { theRig->write(theRig->render()); });
    platform::ProcessMemory::releaseFreeHeap();
    const std::int64_t beforeRender = platform::ProcessMemory::residentBytes();
    const std::int64_t renderPeak =
        peakResidentDuring([&] { benchmark::DoNotOptimize(theRig->render().get()); });
    std::int64_t pngBytes = 0;
    if (auto png = platform::PngEncoder::encode(*theRig->render())) pngBytes = png->size();
    const auto& photo = *theRig->model->sourceData();
    const double outputMiB = kOutputWidth * double(kOutputHeight) * 4 / kMiB;
    const double photoMiB = photo.width() * double(photo.height()) * 4 / kMiB;
    std::printf("Peak memory added by one save (resident set, sampled every 0.2 ms): %.1f MiB\n",
                (peak - before) / kMiB);
    std::printf("  budget: output %.1f + one photo copy %.1f + encoded file %.1f = %.1f MiB\n", outputMiB,
                photoMiB, pngBytes / kMiB, outputMiB + photoMiB + pngBytes / kMiB);
    std::printf("  the render alone: %.1f MiB (output + one photo copy = %.1f MiB)\n",
                (renderPeak - beforeRender) / kMiB, outputMiB + photoMiB);
}

constexpr auto kSettleTime = std::chrono::seconds(2);

struct SavingApp : bench_app::AppRig {
    SavingApp() {
        device.answers.folders[platform::DeviceFolder::Desktop] = storage.path();
        model().setSourceData(photoAsLoaded());
        advance(2600);
        paintStrokes(stage());
        advance(5);
        repaint();
    }

    // The save from the request to the tap on the saved notice, the screen
    // painted as the window would paint it; then two seconds.
    void saveAndSettle() {
        SaveImageEvent request(kOutputWidth, kOutputHeight);
        huvela->context().eventBus().dispatchEvent(request);
        repaint();
        advance(SaveImageCommand::kWriteDelayMs + 100);
        repaint();
        stage().pointerDown(bench_app::kStageWidth / 2.0, bench_app::kStageHeight / 2.0);
        stage().pointerUp(bench_app::kStageWidth / 2.0, bench_app::kStageHeight / 2.0);
        advance(100);
        repaint();
        advance(std::chrono::duration<double, std::milli>(kSettleTime).count());
        repaint();
        QDir images(QDir(storage.path()).filePath(QStringLiteral("Images")));
        for (const QString& file : images.entryList(QDir::Files))
            images.remove(file);
    }
};

void reportResidentAroundSaves() {
    constexpr double kMB = 1e6;
    SavingApp app;
    std::printf("Resident set of the whole app around a save (MB):\n");
    for (int save = 1; save <= 2; ++save) {
        const std::int64_t before = platform::ProcessMemory::residentBytes();
        std::int64_t after = 0;
        const std::int64_t peak = peakResidentDuring([&] {
            app.saveAndSettle();
            std::this_thread::sleep_for(kSettleTime);
            after = platform::ProcessMemory::residentBytes();
        });
        std::printf("  save %d: before %.1f, peak %.1f (+%.1f), 2 s after %.1f (%+.1f)\n", save, before / kMB,
                    peak / kMB, (peak - before) / kMB, after / kMB, (after - before) / kMB);
    }
}

} // namespace

int main(int argc, char** argv) {
    // As the app starts.
    platform::SharedHeap::useForEveryThread();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    platform::AssetFolder::set(QStringLiteral(HUVELA_SOURCE_DIR "/assets"));
    qInstallMessageHandler(quiet);
    benchmark::Initialize(&argc, argv);
    reportResidentAroundSaves();
    theRig = std::make_unique<SaveRig>();
    reportPeakMemory();
    benchmark::RunSpecifiedBenchmarks();
    theRig.reset();
    benchmark::Shutdown();
    return 0;
}
