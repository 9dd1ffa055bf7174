#include "app/controller/LoadImageCommand.h"

#include "app/dialogs/DiscardPaintingQuestion.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/events/LoadingOverlayEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/Devices.h"
#include "app/lib/utils/KeyValueFile.h"
#include "app/model/MainModel.h"
#include "platform/core/AssetFolder.h"
#include "platform/display/Runtime.h"
#include "platform/framework/Injector.h"
#include "platform/raster/Resample.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>

namespace app {
namespace {

// A DeviceServices must have been made current before any command runs; the assert checks this in
// debug builds only.
platform::DeviceServices& device() {
    platform::DeviceServices* services = platform::DeviceServices::current();
    Q_ASSERT(services);
    return *services;
}

platform::Scheduler& scheduler() {
    return platform::Runtime::current()->scheduler();
}

} // namespace

void LoadImageCommand::inject(platform::Injector& injector) {
    _model = injector.getInstance<MainModel>();
    _tracker = injector.getInstance<AnalyticsTracker>();
}

QString LoadImageCommand::sampleFile(int index) {
    // The app's own files (the install folder's "screens/"), wherever the
    // build tree or the installed share folder keeps them.
    return platform::AssetFolder::file(QStringLiteral("screens/") + SAMPLE_FILES.value(index));
}

QSize LoadImageCommand::scaledSize(int width, int height) {
    // In integers: the shorter side comes out at exactly 1200, where a
    // floating-point factor times a side can truncate to 1199.
    const std::int64_t shorter = std::min(width, height);
    // Small pictures are never enlarged, and a zero side returns here before it could become the
    // divisor. A 4000 by 3000 picture goes on to become 1600 by 1200.
    if (shorter <= kMaxShorterSide) return {width, height};
    return {static_cast<int>(width * std::int64_t{kMaxShorterSide} / shorter),
            static_cast<int>(height * std::int64_t{kMaxShorterSide} / shorter)};
}

platform::Result<platform::BitmapPtr> LoadImageCommand::scaledCopy(const platform::Bitmap& picture) {
    return scaledCopy(picture, QSize(picture.width(), picture.height()));
}

// `size` is the photo's full size, which can exceed the decoded picture's. Scaling from it avoids
// rounding twice: a 4007 by 3000 photo decoded at 2004 by 1500 comes out 1602 wide, where the
// decoded size would give 1603.
platform::Result<platform::BitmapPtr> LoadImageCommand::scaledCopy(const platform::Bitmap& picture,
                                                                   QSize size) {
    using Made = platform::Result<platform::BitmapPtr>;
    if (picture.isEmpty()) return Made::failure(QStringLiteral("empty picture"));
    QSize target = scaledSize(size.width(), size.height());
    // Falls back to the picture's own size, so that the resampling only ever shrinks. A 900 by 600
    // picture said to be 1800 by 1200 stays 900 by 600.
    if (target.width() > picture.width() || target.height() > picture.height())
        target = scaledSize(picture.width(), picture.height());
    // Reached when `size` has a side below 1, since a picture with pixels cannot itself scale to
    // nothing.
    if (target.isEmpty()) return Made::failure(QStringLiteral("picture too small to scale"));
    return platform::resample(picture, target);
}

void LoadImageCommand::execute() {
    detain();
    advanceSampleCycle();
    _model->setCurrentTool(ToolTypes::COLOR);

    if (const platform::BitmapPtr& carried = event().bitmapData) {
        offer(*carried, QSize(carried->width(), carried->height()));
        return;
    }
    openPicker(event().type() == LoadImageEvent::CAMERA && device().cameraCaptureSupported());
}

void LoadImageCommand::advanceSampleCycle() {
    if (_model->imageCycle > 3) _model->imageCycle = -1;
    _model->imageCycle += 1;
    _sampleImage = sampleFile(_model->imageCycle);
}

void LoadImageCommand::openPicker(bool camera) {
    auto self = std::static_pointer_cast<LoadImageCommand>(shared_from_this());
    auto done = [self](std::optional<platform::MediaPromise> picture) {
        self->onPicture(std::move(picture));
    };
    if (camera) {
        device().captureStill(std::move(done));
        _tracker->pageView(QStringLiteral("loadCamera"));
    } else {
        // The desktop's picker starts where the last photo came from.
        device().pickPhotoFrom(KeyValueFile::desktopSettings().value(OPEN_FOLDER_SETTING), std::move(done));
        _tracker->pageView(QStringLiteral("loadImage"));
    }
}

void LoadImageCommand::onPicture(std::optional<platform::MediaPromise> picture) {
    if (!picture) {
        // A cancel still moves the session's file on to this request's sample.
        _model->currentImage = _sampleImage;
        finish();
        return;
    }
    // The photo on the canvas stays until the new one has decoded.
    _picture = std::move(picture);
    LoadingOverlayEvent show(LoadingOverlayEvent::SHOW, OPENING_TEXT);
    dispatch(show);

    auto self = std::static_pointer_cast<LoadImageCommand>(shared_from_this());
    scheduler().setTimeout([self] { self->decode(); }, kDecodeDelayMs);
}

void LoadImageCommand::decode() {
    qDebug().noquote() << "Opening Promise: " + _picture->file;
    auto self = std::static_pointer_cast<LoadImageCommand>(shared_from_this());
    // The decoder may skip detail the shrink below would average away anyway.
    device().decode(*_picture, kMaxShorterSide, [self](platform::DecodeResult result) {
        if (result.ok())
            self->offer(*result.bitmap, result.size);
        else
            self->fail(result.error);
    });
}

void LoadImageCommand::offer(const platform::Bitmap& picture, QSize size) {
    _fullSize = size;
    auto scaled = scaledCopy(picture, size);
    if (!scaled) {
        fail({0, scaled.error(), QStringLiteral("Unable to scale the picture: ") + scaled.error()});
        return;
    }
    platform::BitmapPtr photo = std::move(scaled).value();
    if (!_model->hasUnsavedPainting()) {
        replacePhoto(std::move(photo));
        return;
    }
    // Decoded: the overlay gives way to the question over the painting.
    LoadingOverlayEvent hide(LoadingOverlayEvent::HIDE);
    dispatch(hide);
    auto self = std::static_pointer_cast<LoadImageCommand>(shared_from_this());
    DiscardPaintingQuestion::ask([self, photo = std::move(photo)](bool discard) mutable {
        if (discard) {
            self->replacePhoto(std::move(photo));
            return;
        }
        qDebug().noquote() << "[LoadImageCommand] The painting is kept; the new photo is let go";
        self->finish();
    });
}

void LoadImageCommand::replacePhoto(platform::BitmapPtr photo) {
    // Empties the history and the current mask; the editor records the new
    // photo's unpainted mask when the model announces it.
    _model->addHistory(nullptr);
    _model->sourceFullSize = _fullSize.isValid() ? _fullSize : QSize(photo->width(), photo->height());
    if (_picture) {
        if (!_picture->file.isEmpty()) rememberFolderOf(_picture->file);
        _model->currentImage = _picture->file;
        _model->currentPromise = std::move(_picture);
    } else {
        // The sample has no file: nothing of a photo picked before stays.
        _model->currentImage = _sampleImage;
        _model->currentPromise.reset();
    }
    const QString resized =
        QStringLiteral("[LoadImageCommand] Image Resized @ %1x%2").arg(photo->width()).arg(photo->height());
    _model->setSourceData(std::move(photo));
    platform::DeviceServices* services = &device();
    scheduler().setTimeout([services] { services->requestGarbageCollection(); }, kReclaimDelayMs);
    finish();
    qDebug().noquote() << resized;
}

void LoadImageCommand::rememberFolderOf(const QString& photo) {
    KeyValueFile settings = KeyValueFile::desktopSettings();
    // A folder that cannot be kept is logged by the store; the photo opens all the same.
    static_cast<void>(settings.setValue(OPEN_FOLDER_SETTING, QFileInfo(photo).absolutePath()));
}

void LoadImageCommand::fail(const platform::DeviceError& error) {
    qDebug().noquote() << "[LoadImage] Unable to load image" << error.text + u';' << error.description;
    _tracker->error(QStringLiteral("Load Image"), Devices::deviceName() + u':' +
                                                      QString::number(error.errorId) + u':' + error.text +
                                                      u':' + error.description);
    showFailureDialog();
    finish();
}

void LoadImageCommand::showFailureDialog() {
    auto dialog = std::make_shared<SimpleDialog>();
    dialog->setButtonWidth(150);
    dialog->setButtons({QStringLiteral("Ok")});
    dialog->setSize(400, 170);
    DialogManager::showDialog(DialogType(dialog), FAILURE_TEXT);
}

void LoadImageCommand::finish() {
    LoadingOverlayEvent hide(LoadingOverlayEvent::HIDE);
    dispatch(hide);
    // Released last, after the event is sent, because this may drop the last hold on the command.
    release();
}

} // namespace app
