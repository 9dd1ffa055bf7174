/*
 * Answers device questions through Qt and moves slow work off the UI thread. A decode or
 * background job runs on the single worker and posts its answer to the shared inbox; the inbox's
 * wake-up queues a transfer on the UI thread, and the scheduler then runs the callback. Answers
 * that need no worker take a shorter road, a timer of zero delay, so they too arrive after the
 * starting call has returned. Both roads hold the pending state weakly, so answers still due when
 * the services go are dropped.
 */
#include "platform/device/DesktopDeviceServices.h"

#include "platform/device/ImageDecoder.h"
#include "platform/device/ProcessMemory.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDevice>
#include <QRunnable>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QWindow>

namespace platform {
namespace {

// Used when there is no screen, or when neither of its density figures is usable.
constexpr double kFallbackDpi = 96;

QString capitalised(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

QString readSmallTextFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives an empty text, the same as a blank one, so callers need
    // only one test.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.read(128)).trimmed();
}

QString standardFolder(QStandardPaths::StandardLocation location) {
    const QString path = QStandardPaths::writableLocation(location);
    // Qt answers with an empty path when it cannot determine the location; the home folder then
    // stands in.
    return path.isEmpty() ? QDir::homePath() : path;
}

} // namespace

DesktopDeviceServices::DesktopDeviceServices(Scheduler& scheduler)
    : _scheduler(scheduler)
    , _inbox(std::make_shared<UiThreadInbox>(scheduler)) {
    // One decode at a time: answers keep their order, and two huge pictures
    // are never held at once.
    _workers.setMaxThreadCount(1);
    // Raw pointers, because a shared pointer captured here would make the inbox own itself through
    // its wake-up function and never be freed. The context is declared after the inbox, so it is
    // destroyed first and takes the calls still queued to it along.
    UiThreadInbox* inbox = _inbox.get();
    QObject* context = &_uiContext;
    // Called on a worker thread; the workers are finished before the context goes.
    _inbox->setWakeUp([inbox, context] {
        // Queued, so that the transfer runs in the UI thread's event loop and not on the worker
        // that posted.
        QMetaObject::invokeMethod(
            context, [inbox] { inbox->transfer(); }, Qt::QueuedConnection);
    });
}

DesktopDeviceServices::~DesktopDeviceServices() {
    // Must come first: running jobs reach the context through the wake-up's raw pointer. Jobs
    // still waiting in the pool are run as well, so this can take as long as all of them together.
    _workers.waitForDone();
    if (_picker) {
        // Closing the dialog emits finished, which would call finishPick() on services that are
        // being destroyed.
        QObject::disconnect(_picker, nullptr, &_uiContext, nullptr);
        _picker->close();
        // Closing only schedules the dialog's deletion for the event loop, which may not run
        // again. If the dialog is already gone, the guarded pointer is null and the delete does
        // nothing.
        delete _picker.data();
    }
}

void DesktopDeviceServices::setWindow(QWindow* window) {
    _window = window;
}

void DesktopDeviceServices::waitForIdle() {
    // In this order, because a job posts its answer before it ends: once the pool is idle, one
    // transfer collects whatever is left.
    _workers.waitForDone();
    _inbox->transfer();
}

void DesktopDeviceServices::later(std::function<void()> work) {
    _scheduler.setTimeout(
        [alive = std::weak_ptr<Pending>(_pending), work = std::move(work)] {
            // The timer is not cancelled when the services go. It still fires, finds the pending
            // state expired and drops the work.
            if (alive.lock()) work();
        },
        0);
}

// ---- Capabilities ---------------------------------------------------------------

QString DesktopDeviceServices::systemText() const {
    const QString product = QSysInfo::productType();
    if (product == u"windows") return QStringLiteral("Windows ") + QSysInfo::productVersion();
    // Qt has used both names for the same system.
    if (product == u"macos" || product == u"osx")
        return QStringLiteral("Mac OS ") + QSysInfo::productVersion();
    // On Linux the product type is the distribution's name, so the kernel is named instead:
    // "linux" and "6.1.0" give "Linux 6.1.0".
    return capitalised(QSysInfo::kernelType()) + u' ' + QSysInfo::kernelVersion();
}

QString DesktopDeviceServices::maker() const {
#if defined(Q_OS_LINUX)
    const QString vendor = readSmallTextFile(QStringLiteral("/sys/class/dmi/id/sys_vendor"));
    // A missing or blank vendor falls through to "Unknown", the answer on Windows too.
    if (!vendor.isEmpty()) return vendor;
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Apple");
#endif
    return QStringLiteral("Unknown");
}

QScreen* DesktopDeviceServices::screen() const {
    if (_window && _window->screen()) return _window->screen();
    // May be null when no screen is connected, so callers check.
    return QGuiApplication::primaryScreen();
}

// The stage counts device pixels (the host window's size times its pixel
// ratio), so the screen is measured in device pixels too.
QSize DesktopDeviceServices::screenResolution() const {
    const QScreen* shown = screen();
    if (!shown) return QSize(1024, 768);
    // Multiplied before rounding, so that a fractional ratio comes out right: 1536 x 864 at 1.25
    // gives 1920 x 1080.
    return (QSizeF(shown->size()) * shown->devicePixelRatio()).toSize();
}

double DesktopDeviceServices::screenDpi() const {
    const QScreen* shown = screen();
    if (!shown) return kFallbackDpi;
    // Qt gives the screen's device-independent pixels per physical inch.
    // Monitors that report no size, or a nonsensical one, get the system's
    // logical figure instead.
    double perInch = shown->physicalDotsPerInch();
    // The negated form also rejects NaN, which fails both comparisons.
    if (!(perInch >= 50 && perInch <= 1000)) perInch = shown->logicalDotsPerInch();
    if (!(perInch > 0)) perInch = kFallbackDpi;
    // Scaled like screenResolution(), so that the two agree: 96 per inch at a ratio of 2 gives
    // 192.
    return perInch * shown->devicePixelRatio();
}

TouchscreenType DesktopDeviceServices::touchscreenType() const {
    // One touchscreen among the input devices is enough; a stylus is not reported.
    for (const QInputDevice* device : QInputDevice::devices())
        if (device->type() == QInputDevice::DeviceType::TouchScreen) return TouchscreenType::Finger;
    return TouchscreenType::None;
}

// ---- Files and links ------------------------------------------------------------------

QString DesktopDeviceServices::folder(DeviceFolder which) const {
    switch (which) {
    case DeviceFolder::AppStorage: {
        const QString path = standardFolder(QStandardPaths::AppDataLocation);
        // Succeeds when the folder already exists, so it can run on each request. After a failure
        // the path is still returned, and the caller meets the error when it uses it.
        if (!QDir().mkpath(path))
            qWarning().noquote() << "[DeviceServices] Cannot create the storage folder" << path;
        return path;
    }
    case DeviceFolder::Install:
        return QCoreApplication::applicationDirPath();
    case DeviceFolder::Home:
        return QDir::homePath();
    case DeviceFolder::Desktop:
        return standardFolder(QStandardPaths::DesktopLocation);
    case DeviceFolder::Documents:
        return standardFolder(QStandardPaths::DocumentsLocation);
    case DeviceFolder::Pictures:
        return standardFolder(QStandardPaths::PicturesLocation);
    }
    return QDir::homePath();
}

Status DesktopDeviceServices::openLink(const QUrl& link) {
    if (!isOpenableLink(link))
        return Status::failure(
            QStringLiteral("Refused to open the link \"%1\": only web and store links are opened")
                .arg(link.toString()));
    // Success means that the system took the request, not that the page was shown.
    if (!QDesktopServices::openUrl(link))
        return Status::failure(
            QStringLiteral("No application could open the link \"%1\"").arg(link.toString()));
    return {};
}

// ---- Memory ---------------------------------------------------------------------------

MemoryFigures DesktopDeviceServices::memory() const {
    return {ProcessMemory::residentBytes(), ProcessMemory::heapInUseBytes()};
}

void DesktopDeviceServices::requestGarbageCollection() {
    // Memory is freed when its last owner lets go; what a collection would
    // reclaim here is the heap's free space, which goes back to the system.
    const std::int64_t before = ProcessMemory::residentBytes();
    ProcessMemory::releaseFreeHeap();
    qDebug().noquote()
        << "[DeviceServices] Garbage collection requested: no collector on the desktop; free heap"
        << "returned to the system," << (before - ProcessMemory::residentBytes()) << "bytes";
}

// ---- Pictures in ----------------------------------------------------------------------

void DesktopDeviceServices::captureStill(PhotoCallback done) {
    qDebug() << "[DeviceServices] There is no camera capture screen on the desktop; the capture is cancelled";
    later([done = std::move(done)] { done(std::nullopt); });
}

QString DesktopDeviceServices::photoNameFilter() {
    // Patterns such as "*.png" and "*.jpg" give "Images (*.png *.jpg)", the form that QFileDialog
    // parses.
    return QStringLiteral("Images (%1)").arg(ImageDecoder::readablePatterns().join(u' '));
}

void DesktopDeviceServices::pickPhotoFrom(const QString& folder, PhotoCallback done) {
    // Comes before the checks below, so a handed-over photo is answered even without a widget
    // application or while the picker is open. Taking it also clears it, so it serves one pick.
    if (auto handedOver = takeHandedOverPick()) {
        later([done = std::move(done), picked = std::move(handedOver)] { done(picked); });
        return;
    }
    // Creating a widget without a QApplication aborts the program.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning() << "[DeviceServices] The photo picker needs a widget application; the pick is cancelled";
        later([done = std::move(done)] { done(std::nullopt); });
        return;
    }
    // There is one slot for the waiting callback, so a second pick is answered as cancelled and
    // the first keeps its own. The pointer turns null by itself once the dialog is deleted.
    if (_picker) {
        qDebug() << "[DeviceServices] The photo picker is already open; the new pick is cancelled";
        _picker->raise();
        later([done = std::move(done)] { done(std::nullopt); });
        return;
    }
    // A path that is missing or names a file also falls back to the pictures folder.
    const QString start =
        !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : this->folder(DeviceFolder::Pictures);
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Open Image"), start, photoNameFilter());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::ApplicationModal);
    _picker = dialog;
    _pickDone = std::move(done);
    // The signal comes for accepting and cancelling alike, so either way the pick is answered.
    // Having _uiContext as receiver ends the connection with the services and lets the destructor
    // cut it.
    QObject::connect(dialog, &QDialog::finished, &_uiContext, [this, dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        // An empty name stands for a cancelled pick.
        finishPick(result == QDialog::Accepted && !files.isEmpty() ? files.front() : QString());
    });
    openOverWindow(*dialog);
}

void DesktopDeviceServices::openOverWindow(QFileDialog& dialog) {
    if (_window) {
        dialog.winId(); // makes the native window, so that it can stand over the host window
        if (QWindow* handle = dialog.windowHandle()) handle->setTransientParent(_window);
        // Centred on the app's window, where the user is looking, not where
        // the window system would put a new window.
        dialog.adjustSize();
        const QRect over = _window->frameGeometry();
        // A dialog of 800 x 600 over a window centred at (1000, 500) gets its corner at (600,
        // 200).
        dialog.move(over.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
    // Returns at once; the outcome comes through the finished signal, so no nested event loop runs
    // inside the caller.
    dialog.open();
}

void DesktopDeviceServices::chooseFileToWrite(FileToWrite request, PathCallback done) {
    // Unlike the picker, a chooser that is already open is not raised; the new request is just
    // cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || _writeChooser) {
        qWarning() << "[DeviceServices] No file dialog can be opened now; the choice is cancelled";
        later([done = std::move(done)] { done(std::nullopt); });
        return;
    }
    auto* dialog = new QFileDialog(nullptr, request.title, request.folder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // The dialog's own question before a file is replaced.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog->setNameFilters(request.nameFilters);
    dialog->setDefaultSuffix(request.defaultSuffix);
    dialog->selectFile(request.proposedName);
    dialog->setWindowModality(Qt::ApplicationModal);
    _writeChooser = dialog;
    QObject::connect(dialog, &QDialog::finished, &_uiContext,
                     [this, dialog, done = std::move(done)](int result) mutable {
                         const QStringList files = dialog->selectedFiles();
                         std::optional<QString> chosen;
                         if (result == QDialog::Accepted && !files.isEmpty()) chosen = files.front();
                         later([done = std::move(done), chosen = std::move(chosen)] { done(chosen); });
                     });
    openOverWindow(*dialog);
}

void DesktopDeviceServices::finishPick(const QString& file) {
    // Empties the slot before answering, so a repeated call finds nothing and a pick is answered
    // at most once.
    PhotoCallback done = std::exchange(_pickDone, nullptr);
    if (!done) return;
    std::optional<MediaPromise> picked;
    if (!file.isEmpty()) picked = MediaPromise::fromFile(file);
    // Deferred, so that the callback runs outside the dialog's signal handler.
    later([done = std::move(done), picked = std::move(picked)] { done(picked); });
}

void DesktopDeviceServices::decode(MediaPromise picture, int minShorterSide, DecodeCallback done) {
    // Ids start at 1 and only rise, so a late answer cannot find another request's callback.
    const std::uint64_t id = ++_pending->nextDecode;
    _pending->decodes.emplace(id, std::move(done));
    // The worker sees only the picture and the inbox; the callback stays on the UI thread.
    auto* job = QRunnable::create([inbox = _inbox, alive = std::weak_ptr<Pending>(_pending), id,
                                   minShorterSide, picture = std::move(picture)] {
        DecodeResult result = ImageDecoder::decode(picture, DeviceServices::kMaxDecodePixels, minShorterSide);
        // The posted function runs on the UI thread, like all other use of the map, which
        // therefore needs no lock.
        inbox->post([alive, id, result = std::move(result)] {
            const std::shared_ptr<Pending> pending = alive.lock();
            if (!pending) return;
            auto it = pending->decodes.find(id);
            if (it == pending->decodes.end()) return;
            // Taken out and erased before the call, so that the map is settled if the callback
            // starts another decode. The shared pointer above keeps the map alive even if the
            // callback destroys the services.
            DecodeCallback callback = std::move(it->second);
            pending->decodes.erase(it);
            callback(result);
        });
    });
    // The pool owns the job from here and deletes it after it has run.
    _workers.start(job);
}

void DesktopDeviceServices::runInBackground(std::function<void()> work, std::function<void()> done) {
    // Shares the one worker with decode(), so long work holds up the pictures queued behind it.
    // Here the callback travels with the job: what it captures is copied on the worker and may be
    // released there.
    auto* job = QRunnable::create([inbox = _inbox, alive = std::weak_ptr<Pending>(_pending),
                                   work = std::move(work), done = std::move(done)] {
        // Must not throw: an exception that leaves a pool job ends the program.
        work();
        inbox->post([alive, done] {
            if (alive.lock()) done();
        });
    });
    _workers.start(job);
}

// ---- Pictures out ---------------------------------------------------------------------

void DesktopDeviceServices::addToCameraRoll(BitmapPtr, StatusCallback done) {
    // The failure is known at once but still goes through the timer, so callers see the same order
    // as with a real answer: the call returns first, then the callback runs.
    later([done = std::move(done)] {
        done(Status::failure(QStringLiteral("There is no camera roll on the desktop")));
    });
}

void DesktopDeviceServices::exportToSavedPhotos(BitmapPtr, int, StatusCallback done) {
    later([done = std::move(done)] {
        done(Status::failure(QStringLiteral("There is no saved-photos album on the desktop")));
    });
}

Status DesktopDeviceServices::requestGalleryIndex(const QString&) {
    // Returned directly, since this request has no callback.
    return Status::failure(QStringLiteral("There is no picture gallery on the desktop"));
}

} // namespace platform
