#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace platform {

// A picture that the camera or the photo picker handed over: where the decoder
// reads it from. Platforms that give a file fill `file`; platforms that hand
// over the encoded bytes instead fill `data` (and may leave `file` empty).
struct MediaPromise {
    QString file;
    QByteArray data;

    static MediaPromise fromFile(QString path) { return {std::move(path), {}}; }
};

// A failure that the platform reports with a number and texts: `text` is the
// short form, `description` the full one (what was being read, and why it failed).
struct DeviceError {
    int errorId = 0;
    QString text;
    QString description;
};

// What the image decoder reports: the decoded picture, or a failure. `size` is
// the picture's own size, upright; `bitmap` may be a copy scaled down from it
// (see DeviceServices::decode), whose sides, rounded up by the decoder, keep
// the proportion only roughly.
struct DecodeResult {
    BitmapPtr bitmap;
    DeviceError error;
    QSize size;

    static DecodeResult success(BitmapPtr bitmap) {
        const QSize size = bitmap ? QSize(bitmap->width(), bitmap->height()) : QSize();
        return {std::move(bitmap), {}, size};
    }
    static DecodeResult success(BitmapPtr bitmap, QSize size) { return {std::move(bitmap), {}, size}; }
    static DecodeResult failure(DeviceError error) { return {nullptr, std::move(error), {}}; }
    bool ok() const { return bitmap != nullptr; }
};

enum class TouchscreenType { None, Finger, Stylus };

enum class DeviceFolder {
    AppStorage, // the app's private storage; exists once asked for
    Install,    // the executable's folder; the app's own files are in its "assets" folder
    Home,
    Desktop,
    Documents,
    Pictures,
};

// Bytes of memory, as the runtime sees them.
struct MemoryFigures {
    std::int64_t privateBytes = 0; // what the whole process holds
    std::int64_t totalBytes = 0;   // what the program has allocated and not yet freed
};

// Everything the app asks of the device it runs on, behind one interface: a
// desktop implementation (Qt) for the program, a fake for tests, and room for
// phone layers of our own.
//
// Calls are made on the UI thread. Operations that end later (the camera, the
// picker, the decoder, the camera roll) answer through a callback on the UI
// thread, by way of the runtime's scheduler (a timer due at once), never from
// inside the call that started them; a test steps them with the manual clock
// like any timer. (The fake can also answer at once, when a test asks it to.)
class DeviceServices {
public:
    // A picture taken or picked, or nothing when the user cancelled.
    using PhotoCallback = std::function<void(std::optional<MediaPromise>)>;
    using DecodeCallback = std::function<void(DecodeResult)>;
    using StatusCallback = std::function<void(Status)>;

    virtual ~DeviceServices(); // uninstalls itself if current

    // The installed services, or null.
    static DeviceServices* current();
    void makeCurrent();

    // ---- Capabilities ------------------------------------------------------------
    // The operating system and its version ("Linux 6.1.0", "Windows 10").
    virtual QString systemText() const = 0;
    // The device's manufacturer.
    virtual QString maker() const = 0;
    // The screen's size in stage units, and how many of those units make an inch.
    virtual QSize screenResolution() const = 0;
    virtual double screenDpi() const = 0;
    virtual TouchscreenType touchscreenType() const = 0;
    // The device's and the runtime's properties as one URL-encoded query text
    // ("os=...&manufacturer=...&screenResolutionX=..."), for identifiers that
    // should differ between machines.
    QString capabilitiesText() const;

    // ---- Files and links -------------------------------------------------------------
    virtual QString folder(DeviceFolder which) const = 0;
    // Hands the link to the system's handler (browser, store app). Only web and
    // store links are opened; anything else is refused without being tried.
    virtual Status openLink(const QUrl& link) = 0;
    // Whether openLink would try the link: http and https with a host, and the
    // store schemes market, itms and itms-apps.
    static bool isOpenableLink(const QUrl& link);

    // ---- Memory ----------------------------------------------------------------------
    virtual MemoryFigures memory() const = 0;
    // Asks the runtime to reclaim memory that is no longer used.
    virtual void requestGarbageCollection() = 0;

    // ---- Pictures in -----------------------------------------------------------------
    virtual bool cameraCaptureSupported() const = 0;
    // Opens the camera capture screen for a still picture.
    virtual void captureStill(PhotoCallback done) = 0;
    // Opens the photo library picker.
    void pickPhoto(PhotoCallback done) { pickPhotoFrom({}, std::move(done)); }
    // The same, starting in `folder` where the picker can (the desktop's
    // file dialog); an empty or missing folder starts where it would.
    virtual void pickPhotoFrom(const QString& folder, PhotoCallback done) = 0;
    // A photo handed to the app from outside the picker (a file dropped on
    // the window): until it is taken or withdrawn, the next pickPhoto()
    // answers with it instead of opening the picker, so that it takes the
    // road of a picked photo. The owner withdraws it once its request is made.
    void handOverPick(MediaPromise picture) { _handedOverPick = std::move(picture); }
    void withdrawHandedOverPick() { _handedOverPick.reset(); }
    // Decodes a picture in the background. The picture is delivered upright
    // (as its orientation tag says). A file that is missing, unreadable, of an
    // unknown kind, truncated or corrupt, or larger than kMaxDecodePixels, is
    // a failure, never part of a picture.
    //
    // `minShorterSide` is the smallest shorter side the caller will use: the
    // decoder may deliver a picture scaled down (in proportion) as long as its
    // shorter side stays at or above it, which spares decoding work and
    // memory. 0 asks for the full size.
    virtual void decode(MediaPromise picture, int minShorterSide, DecodeCallback done) = 0;
    void decode(MediaPromise picture, DecodeCallback done) { decode(std::move(picture), 0, std::move(done)); }
    static constexpr std::int64_t kMaxDecodePixels = 100'000'000;

    // ---- Long work ----------------------------------------------------------------------
    // Runs `work` off the UI thread, then `done` on it. `work` must touch
    // nothing the UI thread uses meanwhile; it gets what it needs captured.
    virtual void runInBackground(std::function<void()> work, std::function<void()> done) = 0;

    // ---- Pictures out ----------------------------------------------------------------
    // The device's camera roll (the system's picture gallery).
    virtual bool cameraRollSupported() const = 0;
    virtual void addToCameraRoll(BitmapPtr bitmap, StatusCallback done) = 0;
    // The saved-photos album export of iPhone and iPad: the picture as a JPEG of
    // the given quality (0..100).
    virtual void exportToSavedPhotos(BitmapPtr bitmap, int jpegQuality, StatusCallback done) = 0;
    // Asks the system's picture gallery to index a new file.
    virtual Status requestGalleryIndex(const QString& file) = 0;

    // What the dialog for a file to write starts with.
    struct FileToWrite {
        QString title;
        QString folder;          // where it opens
        QString proposedName;    // the name it offers
        QStringList nameFilters; // "PNG image (*.png)" and the like
        QString defaultSuffix;   // added to a name typed without one
    };
    // The chosen path, or nothing when the user cancelled.
    using PathCallback = std::function<void(std::optional<QString>)>;
    // Asks the user where to write a file; an existing file is replaced only
    // once the user has said so in the dialog.
    virtual void chooseFileToWrite(FileToWrite request, PathCallback done) = 0;

protected:
    DeviceServices() = default;
    // The photo handed over, once; nothing when none waits.
    std::optional<MediaPromise> takeHandedOverPick() { return std::exchange(_handedOverPick, std::nullopt); }
    DeviceServices(const DeviceServices&) = delete;
    DeviceServices& operator=(const DeviceServices&) = delete;

private:
    std::optional<MediaPromise> _handedOverPick;
};

QString touchscreenTypeName(TouchscreenType type);

} // namespace platform
