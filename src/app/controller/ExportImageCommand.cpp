#include "app/controller/ExportImageCommand.h"

#include "app/controller/ExportRender.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/events/LoadingOverlayEvent.h"
#include "app/events/ToasterEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/KeyValueFile.h"
#include "app/lib/utils/WholeFileWriter.h"
#include "app/model/MainModel.h"
#include "platform/codec/ExportExif.h"
#include "platform/codec/PhotoExif.h"
#include "platform/codec/PictureEncoder.h"
#include "platform/core/RegularFile.h"
#include "platform/display/BitmapView.h"
#include "platform/display/Runtime.h"
#include "platform/framework/Injector.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace app {
namespace {

platform::DeviceServices* device() {
    return platform::DeviceServices::current();
}

platform::Scheduler& scheduler() {
    return platform::Runtime::current()->scheduler();
}

bool isFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

void ExportImageCommand::inject(platform::Injector& injector) {
    _model = injector.getInstance<MainModel>();
    _tracker = injector.getInstance<AnalyticsTracker>();
}

QString ExportImageCommand::startFolder() {
    const QString last = KeyValueFile::desktopSettings().value(FOLDER_SETTING);
    if (isFolder(last)) return last;
    const platform::DeviceServices* services = device();
    if (!services) return QDir::homePath();
    const QString pictures = services->folder(platform::DeviceFolder::Pictures);
    return isFolder(pictures) ? pictures : services->folder(platform::DeviceFolder::Home);
}

QString ExportImageCommand::proposedName(const QString& photoFile) {
    const QString base = QFileInfo(photoFile).completeBaseName();
    return (base.isEmpty() ? QStringLiteral("picture") : base) + NAME_SUFFIX + QStringLiteral(".png");
}

void ExportImageCommand::execute() {
    detain();
    const platform::BitmapPtr& photo = _model->sourceData();
    const platform::BitmapPtr softened =
        _model->maskBitmap ? _model->maskBitmap->bitmapData() : platform::BitmapPtr();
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
    _source = _model->sourcePromise;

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
    _path = platform::PictureEncoder::withKnownExtension(*path);
    LoadingOverlayEvent show(LoadingOverlayEvent::SHOW, PROGRESS_TEXT);
    dispatch(show);

    auto self = std::static_pointer_cast<ExportImageCommand>(shared_from_this());
    if (!_source) {
        onPhoto(_model->sourceData());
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
        self->onPhoto(std::move(result.bitmap));
    });
}

void ExportImageCommand::onPhoto(platform::BitmapPtr photo) {
    auto self = std::static_pointer_cast<ExportImageCommand>(shared_from_this());
    scheduler().setTimeout(
        [self, photo = std::move(photo)]() mutable { self->exportPicture(std::move(photo)); },
        kRenderDelayMs);
}

void ExportImageCommand::exportPicture(platform::BitmapPtr photo) {
    const QSize size(event().width, event().height);
    ExportRender::Inputs inputs;
    inputs.photo = std::move(photo);
    inputs.look = {_model->currentFilter(), _model->currentContrast(),
                   _model->currentColor(),  _model->currentTint(),
                   _model->calculatedBlur,  _model->workingData ? _model->workingData->width() : 1};
    inputs.mask = &_mask;
    auto rendered = ExportRender::render(std::move(inputs), size);
    _mask = platform::AlphaPlane();
    if (!rendered) {
        fail(Step::Render, rendered.error());
        return;
    }
    platform::BitmapPtr picture = std::move(rendered).value();

    platform::PictureEncoder::Options options;
    options.format = platform::PictureEncoder::formatOf(_path);
    options.quality = std::clamp(event().quality, 1, 100);
    options.exif = exifFor(size);
    auto encoded = platform::PictureEncoder::encode(*picture, options);
    picture.reset();
    if (!encoded) {
        fail(Step::Encode, QStringLiteral("it could not be encoded (%1)").arg(encoded.error()));
        return;
    }
    const WriteStatus written = WholeFileWriter::write(_path, encoded.value());
    if (!written) {
        const bool full = written.kind() == WriteStatus::Failure::NoRoom;
        fail(full ? Step::DiskFull : Step::Write,
             full ? QStringLiteral("the disk is full (%1)").arg(written.error()) : written.error());
        return;
    }
    _tracker->pageView(PAGE_VIEW);
    KeyValueFile settings = KeyValueFile::desktopSettings();
    (void)settings.setValue(FOLDER_SETTING, QFileInfo(_path).absolutePath());
    ToasterEvent toast(ToasterEvent::SHOW_TOAST, DONE_TOAST.arg(QDir::toNativeSeparators(_path)));
    dispatch(toast);
    finish();
}

QByteArray ExportImageCommand::exifFor(QSize size) const {
    if (!_source) return {};
    platform::RegularFile::Read read;
    QByteArrayView file = _source->data;
    if (file.isEmpty()) {
        read = platform::RegularFile::read(_source->file, kMaxExifFileBytes);
        if (!read.ok()) {
            qDebug().noquote() << "[ExportImageCommand] No EXIF carried:" << read.reason;
            return {};
        }
        file = read.bytes;
    }
    const QByteArrayView tiff = platform::PhotoExif::tiffIn(file);
    if (tiff.isEmpty()) return {};
    auto rewritten = platform::ExportExif::rewrite(tiff, {size, event().keepLocation});
    if (!rewritten) {
        qDebug().noquote() << "[ExportImageCommand] The photo's EXIF is not carried:" << rewritten.error();
        return {};
    }
    return std::move(rewritten).value();
}

void ExportImageCommand::fail(Step step, const QString& reason) {
    qWarning().noquote() << "[ExportImageCommand] Export failed:" << reason;
    // The reason names the user's files and folders: the report says only the step.
    static const char* const steps[] = {"decode", "render", "encode", "disk full", "write"};
    _tracker->error(ERROR_REPORT, QString::fromLatin1(steps[static_cast<int>(step)]));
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
