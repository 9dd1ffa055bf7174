#pragma once

// The whole app for a benchmark: started on a 1024 × 768 window with fake
// device services, past the first-run help, with the sample photo (as an
// 800 × 600 picture, so the working copy is 597 × 448) faded to grey and the
// bars in. `run` makes the Qt application, hushes the log and runs the
// benchmarks with the rig made in between.
#include "BenchPhoto.h"
#include "app/HuvelaLite.h"
#include "app/MainContext.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "app/view/MainView.h"
#include "platform/core/AssetFolder.h"
#include "platform/device/FakeDeviceServices.h"
#include "platform/display/Runtime.h"
#include "platform/display/render/Renderer.h"
#include "platform/time/Clock.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace bench_app {

inline constexpr int kStageWidth = 1024;
inline constexpr int kStageHeight = 768;

inline platform::BitmapPtr samplePhoto() {
    return bench_photo::photo(QStringLiteral(HUVELA_SOURCE_DIR "/assets/SampleImage.jpg"), QSize(800, 600));
}

struct AppRig {
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    platform::Runtime runtime{clock, kStageWidth, kStageHeight};
    QTemporaryDir storage;
    platform::FakeDeviceServices device{&runtime.scheduler()};
    std::unique_ptr<app::HuvelaLite> huvela;
    platform::Renderer renderer;
    QImage frame;

    AppRig() {
        runtime.makeCurrent();
        device.answers.folders[platform::DeviceFolder::AppStorage] = storage.path();
        device.answers.folders[platform::DeviceFolder::Install] = QStringLiteral(HUVELA_SOURCE_DIR);
        device.makeCurrent();
        app::Devices::forgetDetectedName();
        huvela = std::make_unique<app::HuvelaLite>(runtime);
        advance(app::HuvelaLite::kAttachDelayMs);
        app::DialogManager::removeDialogs();
        model().setSourceData(samplePhoto());
        advance(2600);
        repaint();
    }
    ~AppRig() {
        huvela.reset();
        app::Devices::forgetDetectedName();
    }

    app::MainModel& model() { return *huvela->context().injector().getInstance<app::MainModel>(); }
    app::MainView& view() { return *huvela->view(); }
    platform::Stage& stage() { return runtime.stage(); }
    void advance(double ms) { runtime.scheduler().advance(ms); }
    void nextFrame() { advance(runtime.frameTicker().frameIntervalMs()); }
    void repaint() { renderer.paintStage(runtime.stage(), frame); }
};

inline void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Runs the benchmarks with `rig` made after the application's start and
// dropped before its end.
template <typename Rig>
int run(int argc, char** argv, std::unique_ptr<Rig>& rig) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    platform::AssetFolder::set(QStringLiteral(HUVELA_SOURCE_DIR "/assets"));
    qInstallMessageHandler(quiet);
    benchmark::Initialize(&argc, argv);
    rig = std::make_unique<Rig>();
    benchmark::RunSpecifiedBenchmarks();
    rig.reset();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench_app
