/*
 * Carries one export through a chain of callbacks: execute() copies the mask and opens the file
 * dialog, onPath() settles the path and has the photo decoded, exportPicture() fills an ExportJob
 * for a worker thread, and onWritten() reports how it went. The callbacks hold a shared pointer to
 * the command, which keeps it and its fields alive between the steps. After detain(), each way out
 * ends in one release(), either directly or through fail() or finish().
 */
#include "app/controller/ExportImageCommand.h"

#include "app/controller/ExportJob.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/events/LoadingOverlayEvent.h"
#include "app/events/ToasterEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/KeyValueFile.h"
#include "app/model/MainModel.h"
#include "platform/codec/PictureEncoder.h"
#include "platform/display/BitmapView.h"
#include "platform/framework/Injector.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace app {
namespace {

platform::DeviceServices* device() {
    return platform::DeviceServices::current();
}

bool isFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

void ExportImageCommand::inject(platform::Injector& injector) {
    _model = injector.getInstance<MainModel>();
    _tracker = injector.getInstance<AnalyticsTracker>();
}

// The remembered folder is checked on each call, since it may have been removed after the last
// export. Without device services only Qt's own home path is left to offer.
QString ExportImageCommand::startFolder() {
    const QString last = KeyValueFile::desktopSettings().value(FOLDER_SETTING);
    if (isFolder(last)) return last;
    const platform::DeviceServices* services = device();
    if (!services) return QDir::homePath();
    const QString pictures = services->folder(platform::DeviceFolder::Pictures);
    return isFolder(pictures) ? pictures : services->folder(platform::DeviceFolder::Home);
}

// completeBaseName() drops only the last suffix, so "trip.day1.jpg" proposes
// "trip.day1-splash.png". An empty path has an empty base and falls back to "picture".
QString ExportImageCommand::proposedName(const QString& photoFile) {
    const QString base = QFileInfo(photoFile).completeBaseName();
    return (base.isEmpty() ? QStringLiteral("picture") : base) + NAME_SUFFIX + QStringLiteral(".png");
}

void ExportImageCommand::execute() {
    // The dialog, the decode and the worker answer after execute() has returned, so the command
    // must be held until one of the end paths releases it.
    detain();
    const platform::BitmapPtr& photo = _model->sourceData();
    const platform::BitmapPtr softened =
        _model->canvas.maskBitmap ? _model->canvas.maskBitmap->bitmapData() : platform::BitmapPtr();
    // Nothing has been shown or copied yet, so this exit only has to undo detain().
    if (!device() || !photo || photo->isEmpty() || !softened || softened->isEmpty()) {
        qWarning().noquote() << "[ExportImageCommand] No photo or mask to export";
        release();
        return;
    }
    auto plane = platform::AlphaPlane::create(softened->width(), softened->height());
    if (!plane) {
        fail(Step::Render, plane.error());
        return;
    }
    _mask = std::move(plane).value();
    platform::readAlpha(*softened, _mask);
    // Copied with the mask, so that the decode and the EXIF both use the photo that was open at
    // the request, even if another is opened meanwhile.
    _source = _model->currentPromise;

    platform::DeviceServices::FileToWrite request;
    request.title = DIALOG_TITLE;
    request.folder = startFolder();
    // A sample's name would say nothing of the picture: only a file the user picked names it.
    request.proposedName = proposedName(_source ? _source->file : QString());
    request.nameFilters = {QStringLiteral("PNG image (*.png)"), QStringLiteral("JPEG image (*.jpg *.jpeg)"),
                           QStringLiteral("WebP image (*.webp)")};
    request.defaultSuffix = QStringLiteral("png");
    auto self = std::static_pointer_cast<ExportImageCommand>(shared_from_this());
    device()->chooseFileToWrite(std::move(request),
                                [self](std::optional<QString> path) { self->onPath(std::move(path)); });
}

void ExportImageCommand::onPath(std::optional<QString> path) {
    if (!path || path->isEmpty()) {
        release();
        return;
    }
    // ExportJob picks the format from the path alone, so the extension has to be settled before
    // the path is stored.
    _path = platform::PictureEncoder::withKnownExtension(*path);
    // Shown only once a path is chosen: a cancelled dialog leaves no overlay to hide. From here
    // on, finish() or fail() must hide it.
    LoadingOverlayEvent show(LoadingOverlayEvent::SHOW, PROGRESS_TEXT);
    dispatch(show);

    auto self = std::static_pointer_cast<ExportImageCommand>(shared_from_this());
    if (!_source) {
        exportPicture(_model->sourceData());
        return;
    }
    // The photo again, at its own size: the model holds only a copy at most
    // 1200 pixels on its shorter side.
    device()->decode(*_source, 0, [self](platform::DecodeResult result) {
        if (!result.ok()) {
            self->fail(Step::Decode,
                       QStringLiteral("the photo could not be read again (%1)").arg(result.error.text));
            return;
        }
        self->exportPicture(std::move(result.bitmap));
    });
}

void ExportImageCommand::exportPicture(platform::BitmapPtr photo) {
    auto job = std::make_shared<ExportJob>();
    job->photo = std::move(photo);
    // The blur is measured in pixels of the working copy, so that copy's width goes along for the
    // render to scale by. The render divides by it, hence 1 when there is no working copy.
    job->look = {_model->currentFilter(), _model->currentContrast(),
                 _model->currentColor(),  _model->currentTint(),
                 _model->calculatedBlur,  _model->workingData ? _model->workingData->width() : 1};
    // Moves the mask out of the command, so this method can serve only one export per command.
    job->mask = std::move(_mask);
    job->edgeSoftening = _model->calculatedHardness;
    job->size = QSize(event().width, event().height);
    job->path = _path;
    job->quality = event().quality;
    job->keepLocation = event().keepLocation;
    job->source = _source;
    // Seconds of work for a large photo: the app keeps painting its notice meanwhile.
    auto self = std::static_pointer_cast<ExportImageCommand>(shared_from_this());
    // Both callbacks share the job: the first fills in its result on the worker, the second reads
    // it once the work has ended. Neither the model nor the command is touched by run().
    device()->runInBackground([job] { job->run(); }, [self, job] { self->onWritten(*job); });
}

void ExportImageCommand::onWritten(const ExportJob& job) {
    if (job.failedStep) {
        fail(*job.failedStep, job.reason);
        return;
    }
    _tracker->pageView(PAGE_VIEW);
    // Reached only after the file has been written, so a failed export leaves the painting
    // unmarked.
    _model->markPaintingKept();
    // A folder that cannot be kept is logged by the store; the picture is written all the same.
    KeyValueFile settings = KeyValueFile::desktopSettings();
    (void)settings.setValue(FOLDER_SETTING, QFileInfo(_path).absolutePath());
    ToasterEvent toast(ToasterEvent::SHOW_TOAST, DONE_TOAST.arg(QDir::toNativeSeparators(_path)));
    dispatch(toast);
    finish();
}

void ExportImageCommand::fail(Step step, const QString& reason) {
    qWarning().noquote() << "[ExportImageCommand] Export failed:" << reason;
    // The reason names the user's files and folders: the report says only the step.
    static const char* const steps[] = {"decode", "render", "encode", "disk full", "write"};
    // The step's numeric value is the index, so the names must keep the order and number of the
    // Step enum: DiskFull is 3 and reads "disk full".
    _tracker->error(ERROR_REPORT, QString::fromLatin1(steps[static_cast<int>(step)]));
    // execute() can fail before the overlay is shown; the hide event is sent in that case too.
    LoadingOverlayEvent hide(LoadingOverlayEvent::HIDE);
    dispatch(hide);
    auto dialog = std::make_shared<SimpleDialog>();
    dialog->setButtonWidth(150);
    dialog->setButtons({QStringLiteral("Ok")});
    dialog->setSize(kFailureDialogWidth, kFailureDialogHeight);
    DialogManager::showDialog(DialogType(dialog), FAILURE_MESSAGE.arg(reason));
    release();
}

void ExportImageCommand::finish() {
    LoadingOverlayEvent hide(LoadingOverlayEvent::HIDE);
    dispatch(hide);
    release();
}

} // namespace app
