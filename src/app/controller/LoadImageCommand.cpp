/*
 * Brings a picture into the model as the new source, shrunk so that its shorter side is at most
 * 1200. A bitmap carried by the event goes straight to scaling; otherwise a picker or the camera
 * answers later, a timer starts the decode, and the decoder's answer leads to scaling or to the
 * failure report. The command detains itself at the start, and each of these paths ends in
 * finish(), which hides the overlay and releases it. The callbacks hold a shared pointer to the
 * command, so it outlives the waits between steps.
 */
#include "app/controller/LoadImageCommand.h"

#include "app/dialogs/SimpleDialog.h"
#include "app/events/LoadingOverlayEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "platform/display/Runtime.h"
#include "platform/framework/Injector.h"
#include "platform/raster/Resample.h"

#include <QDebug>
#include <QDir>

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
    const QDir install(device().folder(platform::DeviceFolder::Install));
    return install.filePath(QStringLiteral("assets/screens/") + SAMPLE_FILES.value(index));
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
    // The picker answers after this method has returned, so the hold must be taken first; finish()
    // gives it back.
    detain();
    advanceSampleCycle();
    _model->setCurrentTool(ToolTypes::COLOR);

    if (const platform::BitmapPtr& carried = event().bitmapData) {
        _model->addHistory(nullptr);
        process(*carried, QSize(carried->width(), carried->height()));
        return;
    }
    // A camera request on a device that cannot capture opens the photo picker instead.
    openPicker(event().type() == LoadImageEvent::CAMERA && device().cameraCaptureSupported());
}

void LoadImageCommand::advanceSampleCycle() {
    // The index runs from 0 to 4: after 4 it is set to -1 and the increment makes it 0. It
    // advances even if the user then cancels the picker.
    if (_model->imageCycle > 3) _model->imageCycle = -1;
    _model->imageCycle += 1;
    _model->currentImage = sampleFile(_model->imageCycle);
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
        device().pickPhoto(std::move(done));
        _tracker->pageView(QStringLiteral("loadImage"));
    }
}

void LoadImageCommand::onPicture(std::optional<platform::MediaPromise> picture) {
    // No picture means that the user's current source stays as it was; it is cleared only once
    // there is something to open.
    if (!picture) {
        finish();
        return;
    }
    _model->setSourceData(nullptr);
    LoadingOverlayEvent show(LoadingOverlayEvent::SHOW, OPENING_TEXT);
    dispatch(show);

    auto self = std::static_pointer_cast<LoadImageCommand>(shared_from_this());
    // Decoding waits for a timer, so control returns to the event loop and the overlay can be
    // drawn first.
    scheduler().setTimeout(
        [self, promise = std::move(*picture)]() mutable {
            self->_model->addHistory(nullptr);
            // The file name is copied before the promise is moved away on the next step.
            self->_model->currentImage = promise.file;
            self->_model->currentPromise = std::move(promise);
            self->decode();
        },
        kDecodeDelayMs);
}

void LoadImageCommand::decode() {
    // The promise must already be in the model, as the timer above leaves it.
    const platform::MediaPromise& promise = *_model->currentPromise;
    qDebug().noquote() << "Opening Promise: " + promise.file;
    auto self = std::static_pointer_cast<LoadImageCommand>(shared_from_this());
    // The decoder may skip detail the shrink below would average away anyway.
    device().decode(promise, kMaxShorterSide, [self](platform::DecodeResult result) {
        if (result.ok())
            self->process(*result.bitmap, result.size);
        else
            self->fail(result.error);
    });
}

void LoadImageCommand::process(const platform::Bitmap& picture, QSize size) {
    // The history is cleared before scaling, so it is gone even when scaling fails.
    _model->clearHistory();
    auto scaled = scaledCopy(picture, size);
    if (!scaled) {
        fail({0, scaled.error(), QStringLiteral("Unable to scale the picture: ") + scaled.error()});
        return;
    }
    // The text is built now because the bitmap is moved into the model next, and it is kept in a
    // local so that logging after finish() needs nothing from the command.
    const QString resized = QStringLiteral("[LoadImageCommand] Image Resized @ %1x%2")
                                .arg((*scaled)->width())
                                .arg((*scaled)->height());
    _model->setSourceData(std::move(scaled).value());
    // The timer captures the services rather than the command, which can then go away at once; the
    // services must outlive the delay.
    platform::DeviceServices* services = &device();
    scheduler().setTimeout([services] { services->requestGarbageCollection(); }, kReclaimDelayMs);
    finish();
    qDebug().noquote() << resized;
}

void LoadImageCommand::fail(const platform::DeviceError& error) {
    qDebug().noquote() << "[LoadImage] Unable to load image" << error.text;
    // The report joins device name, error number, text and description with colons; a scaling
    // failure carries number 0.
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
