#pragma once

#include "platform/device/DeviceServices.h"
#include "platform/time/Scheduler.h"

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace platform {

// Device services for tests: every answer is scripted, every request is
// recorded, and the test decides when the slow operations end.
//
// Delivery: without a scheduler, an answer is delivered inside the call that
// produces it (the request when an answer was scripted, else finishPick() and
// the like). With a scheduler, the answer becomes a timer due at once, which
// the test runs by stepping the manual clock (advance(0)), as the desktop
// services do.
//
// A request with no scripted answer waits until the test finishes it. The
// decoder may instead decode real files at once (decodeFiles).
class FakeDeviceServices final : public DeviceServices {
public:
    struct Answers {
        QString systemText = QStringLiteral("Linux 6.1.0");
        QString maker = QStringLiteral("Test Maker");
        QSize screenResolution{1024, 768};
        double screenDpi = 160;
        TouchscreenType touchscreenType = TouchscreenType::Finger;
        std::map<DeviceFolder, QString> folders; // missing entries answer ""
        MemoryFigures memory{64 << 20, 32 << 20};
        bool cameraCapture = false;
        bool cameraRoll = false;
        // Answers used by the next requests, oldest first.
        std::deque<std::optional<MediaPromise>> captures;
        std::deque<std::optional<MediaPromise>> picks;
        std::deque<std::optional<QString>> filesToWrite;
        std::deque<DecodeResult> decodes;
        // With no scripted decode: decode the picture for real, at once.
        bool decodeFiles = false;
        std::deque<Status> cameraRollAnswers; // empty: success
        std::deque<Status> exportAnswers;     // empty: success
        Status openLinkAnswer;                // for links that pass the policy
        Status galleryIndexAnswer;
    };

    struct Calls {
        int captures = 0;
        int picks = 0;
        std::vector<QString> pickFolders; // the folder each pick asked to start in
        std::vector<FileToWrite> filesToWrite;
        std::vector<MediaPromise> decodes;
        std::vector<int> decodeShorterSides; // the minShorterSide of each decode
        std::vector<QUrl> openedLinks;       // links that passed the policy and were handed on
        std::vector<QUrl> refusedLinks;
        int garbageCollections = 0;
        std::vector<BitmapPtr> cameraRoll;
        std::vector<std::pair<BitmapPtr, int>> exports; // bitmap, JPEG quality
        std::vector<QString> galleryIndexed;
    };

    explicit FakeDeviceServices(Scheduler* scheduler = nullptr)
        : _scheduler(scheduler) {}

    Answers answers;
    const Calls& calls() const { return _calls; }

    // Ends the oldest waiting request of that kind; false when none waits.
    bool finishCapture(std::optional<MediaPromise> picture);
    bool finishPick(std::optional<MediaPromise> picture);
    bool finishFileToWrite(std::optional<QString> path);
    bool finishDecode(DecodeResult result);
    int waitingCaptures() const { return static_cast<int>(_captures.size()); }
    int waitingPicks() const { return static_cast<int>(_picks.size()); }
    int waitingDecodes() const { return static_cast<int>(_decodes.size()); }

    QString systemText() const override { return answers.systemText; }
    QString maker() const override { return answers.maker; }
    QSize screenResolution() const override { return answers.screenResolution; }
    double screenDpi() const override { return answers.screenDpi; }
    TouchscreenType touchscreenType() const override { return answers.touchscreenType; }

    QString folder(DeviceFolder which) const override;
    Status openLink(const QUrl& link) override;

    MemoryFigures memory() const override { return answers.memory; }
    void requestGarbageCollection() override { ++_calls.garbageCollections; }

    bool cameraCaptureSupported() const override { return answers.cameraCapture; }
    void captureStill(PhotoCallback done) override;
    void pickPhotoFrom(const QString& folder, PhotoCallback done) override;
    using DeviceServices::decode;
    void decode(MediaPromise picture, int minShorterSide, DecodeCallback done) override;

    // The work at once, on the calling thread; `done` as any answer is delivered.
    void runInBackground(std::function<void()> work, std::function<void()> done) override;

    bool cameraRollSupported() const override { return answers.cameraRoll; }
    void addToCameraRoll(BitmapPtr bitmap, StatusCallback done) override;
    void exportToSavedPhotos(BitmapPtr bitmap, int jpegQuality, StatusCallback done) override;
    Status requestGalleryIndex(const QString& file) override;
    void chooseFileToWrite(FileToWrite request, PathCallback done) override;

private:
    void deliver(std::function<void()> answer);
    static Status nextStatus(std::deque<Status>& scripted);

    Scheduler* _scheduler;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Calls _calls;
    std::deque<PhotoCallback> _captures;
    std::deque<PhotoCallback> _picks;
    std::deque<PathCallback> _filesToWrite;
    std::deque<DecodeCallback> _decodes;
};

} // namespace platform
