#pragma once

#include "platform/device/DeviceServices.h"
#include "platform/device/UiThreadInbox.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <map>
#include <memory>

class QFileDialog;
class QScreen;
class QWindow;

namespace platform {

// The device services of a desktop computer, through Qt.
//
// It answers as a desktop: no camera capture screen and no camera roll (so
// pictures go to the desktop folder), a file dialog as the photo picker,
// ImageDecoder (libjpeg-turbo, Qt's readers) on a worker thread as the decoder,
// QStandardPaths for folders, the screen of the host window for the screen
// figures.
//
// Answers reach the UI thread through the scheduler (see UiThreadInbox): in the
// program the event loop transfers them as soon as they are posted; a test
// calls waitForIdle() and then steps the scheduler. The scheduler must outlive
// these services; answers still due when the services are destroyed are dropped.
class DesktopDeviceServices final : public DeviceServices {
public:
    explicit DesktopDeviceServices(Scheduler& scheduler);
    ~DesktopDeviceServices() override;

    // The host window: its screen gives the screen figures, and the photo
    // picker opens over it. Until set, the primary screen serves.
    void setWindow(QWindow* window);

    // Blocks until the decoder has finished everything asked of it, then
    // transfers the answers onto the scheduler (for tests).
    void waitForIdle();

    // The photo picker's list of picture kinds, as a file dialog name filter.
    static QString photoNameFilter();

    QString systemText() const override;
    QString maker() const override;
    QSize screenResolution() const override;
    double screenDpi() const override;
    TouchscreenType touchscreenType() const override;

    QString folder(DeviceFolder which) const override;
    Status openLink(const QUrl& link) override;

    MemoryFigures memory() const override;
    void requestGarbageCollection() override;

    bool cameraCaptureSupported() const override { return false; }
    void captureStill(PhotoCallback done) override;
    void pickPhotoFrom(const QString& folder, PhotoCallback done) override;
    using DeviceServices::decode;
    void decode(MediaPromise picture, int minShorterSide, DecodeCallback done) override;

    void runInBackground(std::function<void()> work, std::function<void()> done) override;

    bool cameraRollSupported() const override { return false; }
    void addToCameraRoll(BitmapPtr bitmap, StatusCallback done) override;
    void exportToSavedPhotos(BitmapPtr bitmap, int jpegQuality, StatusCallback done) override;
    Status requestGalleryIndex(const QString& file) override;
    void chooseFileToWrite(FileToWrite request, PathCallback done) override;

private:
    // What answers need on the UI thread; answers hold it weakly, so that an
    // answer outliving the services does nothing.
    struct Pending {
        std::uint64_t nextDecode = 0;
        std::map<std::uint64_t, DecodeCallback> decodes;
    };

    QScreen* screen() const;
    // Runs `work` on the UI thread as a timer due now, unless the services are gone by then.
    void later(std::function<void()> work);
    void finishPick(const QString& file);
    // Puts a native dialog of ours over the host window and opens it.
    void openOverWindow(QFileDialog& dialog);

    Scheduler& _scheduler;
    std::shared_ptr<Pending> _pending = std::make_shared<Pending>();
    std::shared_ptr<UiThreadInbox> _inbox;
    QObject _uiContext; // lives on the UI thread; receives the inbox's wake-up calls
    QThreadPool _workers;
    QPointer<QWindow> _window;
    QPointer<QFileDialog> _picker;
    PhotoCallback _pickDone;
    QPointer<QFileDialog> _writeChooser;
};

} // namespace platform
