// The resident set of the whole app around a save, as the user makes one: a
// 1600 × 1200 photo loaded on a 1024 × 768 window and painted, a save at
// 2880 × 2160 asked for on the bus, its timers run (the collection half a
// second on, the write a second on), the saved notice tapped away, and then
// two seconds more, on the clock and in real time.
//
// Printed for two saves in a row, each: the resident set before the save, the
// highest sampled while it runs (every 0.2 ms from a second thread), and two
// seconds after it. Both saves should come back to within a few MB of where
// they started: what a save allocates goes back to the system when freed.
//
// Run it on all cores and pinned (taskset -c 0,1); it takes no arguments.
#include "AppRig.h"
#include "app/controller/SaveImageCommand.h"
#include "app/events/SaveImageEvent.h"
#include "platform/device/LargeAllocations.h"
#include "platform/device/ProcessMemory.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr int kOutputWidth = 2880;
constexpr int kOutputHeight = 2160;
constexpr double kMB = 1e6;
constexpr auto kSettleTime = std::chrono::seconds(2);

platform::BitmapPtr photoAsLoaded() {
    return bench_photo::photo(QStringLiteral(HUVELA_FIXTURES_DIR "/photos/coffee_3264x2448.jpg"),
                              QSize(1600, 1200), true);
}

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

struct SavingApp : bench_app::AppRig {
    SavingApp() {
        device.answers.folders[platform::DeviceFolder::Desktop] = storage.path();
        model().setSourceData(photoAsLoaded());
        advance(2600);
        for (double y = 200; y <= 560; y += 60) {
            stage().pointerDown(150, y);
            for (double x = 180; x <= 880; x += 20)
                stage().pointerMove(x, y + (static_cast<int>(x) % 80) / 4.0);
            stage().pointerUp(880, y);
        }
        advance(5);
        repaint();
    }

    // The save from the request to the tap on the saved notice, the screen
    // painted as the window would paint it; then two seconds.
    void saveAndSettle() {
        app::SaveImageEvent request(kOutputWidth, kOutputHeight);
        huvela->context().eventBus().dispatchEvent(request);
        repaint();
        advance(app::SaveImageCommand::kWriteDelayMs + 100);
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

} // namespace

int main(int argc, char** argv) {
    // As the app starts.
    platform::LargeAllocations::returnToSystemWhenFreed();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    platform::AssetFolder::set(QStringLiteral(HUVELA_SOURCE_DIR "/assets"));
    qInstallMessageHandler(bench_app::quiet);
    SavingApp app;
    std::printf("Resident set of the app around a save at %d x %d (MB):\n", kOutputWidth, kOutputHeight);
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
    return 0;
}
