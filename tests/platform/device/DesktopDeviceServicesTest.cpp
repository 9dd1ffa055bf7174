/*
 * Drives DesktopDeviceServices with a scheduler that the tests advance by hand, which makes the
 * moment of each answer visible. A request is made, waitForIdle lets the background work end, and
 * scheduler.advance(0) then delivers the callbacks on the test's own thread. Checks placed before
 * and after that advance prove that no answer comes early, and one test destroys the services in
 * between. The rest query things that answer directly: links, folders, machine details and the
 * photo filter.
 */
#include "platform/device/DesktopDeviceServices.h"
#include "platform/device/ImageDecoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace platform;

namespace {

// The folder macro has to expand to a string literal, since it is joined to "/photos/" at compile
// time.
QString photo(const char* name) {
    return QStringLiteral(HUVELA_FIXTURES_DIR "/photos/") + QString::fromLatin1(name);
}

// The member order matters: the scheduler is built from the clock and the services from the
// scheduler. Destruction runs the other way, so the services go while their scheduler still
// exists.
struct DesktopServices : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Scheduler scheduler{clock};
    DesktopDeviceServices services{scheduler};
};

} // namespace

TEST_F(DesktopServices, DecodeAnswersOnTheUiThreadOnlyWhenTheSchedulerRuns) {
    std::vector<DecodeResult> answers;
    services.decode(MediaPromise::fromFile(photo("chelsea_exif_orientation6.jpg")),
                    [&](DecodeResult result) { answers.push_back(std::move(result)); });
    services.decode(MediaPromise::fromFile(photo("coffee_truncated.jpg")),
                    [&](DecodeResult result) { answers.push_back(std::move(result)); });
    services.waitForIdle();
    EXPECT_TRUE(answers.empty()); // finished on the worker, not yet delivered
    scheduler.advance(0);
    // The answers arrive in the order of the requests, and the second file's failure doesn't
    // disturb the first one's result. The vector needs no lock because the callbacks run inside
    // advance, on this thread.
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[0].ok());
    EXPECT_EQ(answers[0].bitmap->width(), 1064);
    EXPECT_EQ(answers[0].bitmap->height(), 1600);
    EXPECT_FALSE(answers[1].ok());
    EXPECT_EQ(answers[1].error.errorId, ImageDecoder::kCorrupt);
}

TEST_F(DesktopServices, BackgroundWorkRunsOffTheUiThreadAndEndsOnIt) {
    const std::thread::id ui = std::this_thread::get_id();
    // Written by the background work and read only after waitForIdle, so the two threads don't
    // touch it at the same time.
    std::thread::id worker;
    int ended = 0;
    services.runInBackground([&] { worker = std::this_thread::get_id(); },
                             [&] {
                                 EXPECT_EQ(std::this_thread::get_id(), ui);
                                 ++ended;
                             });
    services.waitForIdle();
    EXPECT_NE(worker, ui);
    EXPECT_EQ(ended, 0); // done, but not told until the scheduler runs
    scheduler.advance(0);
    EXPECT_EQ(ended, 1);
}

TEST_F(DesktopServices, AnswersDueAfterTheServicesAreGoneAreDropped) {
    int calls = 0;
    {
        // The inner scope ends the services while the scheduler, which outlives them, may still
        // hold their answers. `calls` lives outside that scope, so a callback that did run in the
        // advance below would be counted.
        DesktopDeviceServices shortLived(scheduler);
        shortLived.decode(MediaPromise::fromFile(photo("rocket.jpg")), [&](DecodeResult) { ++calls; });
        shortLived.captureStill([&](std::optional<MediaPromise>) { ++calls; });
        shortLived.waitForIdle();
    }
    scheduler.advance(0);
    EXPECT_EQ(calls, 0);
}

TEST_F(DesktopServices, AnswersAsADesktopWithoutCameraOrCameraRoll) {
    EXPECT_FALSE(services.cameraCaptureSupported());
    EXPECT_FALSE(services.cameraRollSupported());

    std::vector<std::optional<MediaPromise>> captured;
    std::vector<Status> stored;
    services.captureStill([&](std::optional<MediaPromise> picture) { captured.push_back(picture); });
    // The tests run without a widget application, so the picker cannot open: a cancel.
    services.pickPhoto([&](std::optional<MediaPromise> picture) { captured.push_back(picture); });
    services.addToCameraRoll(nullptr, [&](Status status) { stored.push_back(status); });
    services.exportToSavedPhotos(nullptr, 80, [&](Status status) { stored.push_back(status); });
    // Even requests that can't succeed must not call back from within the call itself; a caller
    // may rely on its callback coming later, when the scheduler runs.
    EXPECT_TRUE(captured.empty());
    EXPECT_TRUE(stored.empty());
    scheduler.advance(0);
    ASSERT_EQ(captured.size(), 2u);
    // An absent picture stands for a cancelled or unavailable capture, whereas the storing calls
    // report a failed Status.
    EXPECT_FALSE(captured[0].has_value());
    EXPECT_FALSE(captured[1].has_value());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_FALSE(stored[0].ok());
    EXPECT_FALSE(stored[1].ok());
    // This one returns its failure directly, without a callback or the scheduler.
    EXPECT_FALSE(services.requestGalleryIndex(QStringLiteral("/tmp/x.png")).ok());
}

TEST_F(DesktopServices, RefusesLinksThatAreNotWebOrStoreLinks) {
    for (const char* link :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/a", "mailto:a@b.c", "ssh://host",
          "/usr/bin/xterm", "http:///nohost", "data:text/html,hi"}) {
        const Status status = services.openLink(QUrl(QString::fromLatin1(link)));
        EXPECT_FALSE(status.ok()) << link;
        EXPECT_TRUE(status.error().contains(QStringLiteral("Refused"))) << link;
    }
}

TEST_F(DesktopServices, FoldersAreTheSystemsAndStorageExists) {
    // Test mode points Qt's writable locations away from the user's real data. It applies to the
    // whole process, so it must be on before both storage lookups, which are compared with each
    // other, and is switched off at the end for later tests.
    QStandardPaths::setTestModeEnabled(true);
    const QString storage = services.folder(DeviceFolder::AppStorage);
    EXPECT_TRUE(QFileInfo(storage).isDir()) << storage.toStdString();
    EXPECT_EQ(storage, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    EXPECT_EQ(services.folder(DeviceFolder::Install), QCoreApplication::applicationDirPath());
    EXPECT_EQ(services.folder(DeviceFolder::Home), QDir::homePath());
    for (DeviceFolder which : {DeviceFolder::Desktop, DeviceFolder::Documents, DeviceFolder::Pictures})
        EXPECT_FALSE(services.folder(which).isEmpty());
    QStandardPaths::setTestModeEnabled(false);
}

// The values differ from machine to machine, so only presence, lower bounds and the text's form
// are checked.
TEST_F(DesktopServices, DescribesTheMachine) {
    EXPECT_FALSE(services.systemText().isEmpty());
    EXPECT_FALSE(services.maker().isEmpty());
    EXPECT_FALSE(services.screenResolution().isEmpty());
    EXPECT_GE(services.screenDpi(), 50);
    EXPECT_GT(services.memory().privateBytes, 0);
    const QString capabilities = services.capabilitiesText();
    EXPECT_TRUE(capabilities.startsWith(QStringLiteral("os="))) << capabilities.toStdString();
    EXPECT_FALSE(capabilities.contains(u' ')) << "URL-encoded";
}

TEST(DesktopPhotoPicker, ListsThePictureKindsTheDecoderReads) {
    const QString filter = DesktopDeviceServices::photoNameFilter();
    for (const char* pattern :
         {"*.jpg", "*.jpeg", "*.png", "*.gif", "*.bmp", "*.webp", "*.heic", "*.heif", "*.avif"})
        EXPECT_TRUE(filter.contains(QString::fromLatin1(pattern))) << filter.toStdString();
    // The filter must not offer a kind beyond those the decoder is expected to read.
    EXPECT_FALSE(filter.contains(QStringLiteral("*.svg")));
}
