/*
 * Continues a stored edit in two stages. First it takes the session out of the model and requests
 * its photo through the same route as a library pick; then it waits on the bus. A bitmap change
 * notes that a photo is shown, and the overlay's HIDE event ends the wait: with a photo shown, the
 * options and the mask are put back, otherwise nothing is restored.
 */
#include "app/controller/ResumeSessionCommand.h"

#include "app/controller/OpenPhotoFile.h"
#include "app/events/LoadingOverlayEvent.h"
#include "app/events/ModelEvent.h"
#include "app/model/MainModel.h"
#include "platform/framework/EventBus.h"
#include "platform/framework/Injector.h"
#include "platform/raster/BitmapDraw.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// A stored option as the model takes it: a fraction 0..1; anything else a
// hand-edited or damaged file may hold gives the default.
double storedOption(double value, double fallback) {
    // The finite test has to come first, because clamp hands a NaN straight back. A finite value
    // out of range goes to the nearer end, not to the fallback: 1.7 gives 1 and -0.2 gives 0.
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : fallback;
}

} // namespace

void ResumeSessionCommand::inject(platform::Injector& injector) {
    _model = injector.getInstance<MainModel>();
}

void ResumeSessionCommand::execute() {
    if (!_model || !_model->storedSession) {
        qDebug().noquote() << "[ResumeSession] No stored session to continue";
        return;
    }
    // Used once: a second press finds nothing.
    _session = *std::exchange(_model->storedSession, std::nullopt);
    // Holds the command until onLoadEnded() releases it; the listeners below capture a bare `this`
    // and need it alive until then.
    detain();
    platform::EventBus& bus = eventBus();
    // Both listeners are connected before the request goes out, so that no event sent during the
    // request is missed. A bitmap change without working data does not count as a photo shown.
    _listeners.push_back(bus.connect<ModelEvent>(ModelEvent::BITMAP_CHANGED, [this](ModelEvent&) {
        if (_model->workingData) _photoShown = true;
    }));
    // The load command lets the overlay go when it is done, shown or failed;
    // by then every listener of the new photo has followed it.
    _listeners.push_back(bus.connect<LoadingOverlayEvent>(LoadingOverlayEvent::HIDE,
                                                          [this](LoadingOverlayEvent&) { onLoadEnded(); }));
    qDebug().noquote() << "[ResumeSession] Continuing" << _session.imageFile;
    OpenPhotoFile::request(bus, _session.imageFile);
}

// Releasing is the last step on both paths, as the command may not outlive it.
void ResumeSessionCommand::onLoadEnded() {
    if (_photoShown)
        restore();
    else
        qDebug().noquote() << "[ResumeSession] The photo did not open: nothing put back";
    release();
}

void ResumeSessionCommand::restore() {
    MainModel& model = *_model;
    // The options first, so that the mask is softened with the stored edge.
    model.setCurrentFilter(_session.filter);
    model.setCurrentHardness(storedOption(_session.hardness, MainModel::DEFAULT_HARDNESS));
    model.setCurrentColor(storedOption(_session.color, MainModel::DEFAULT_COLOR));
    model.setCurrentTint(storedOption(_session.tint, MainModel::DEFAULT_TINT));
    model.setCurrentBlur(storedOption(_session.blur, MainModel::DEFAULT_BLUR));
    model.setCurrentContrast(storedOption(_session.contrast, MainModel::DEFAULT_CONTRAST));

    // The canvas's present mask supplies the size the stored one must have. The returns below give
    // up the mask alone: the options set above stay in force.
    const platform::BitmapPtr& canvasMask = model.currentMaskData;
    auto stored = _session.rawMask
                      ? _session.rawMask->bitmapData()
                      : platform::Result<platform::BitmapPtr>::failure(QStringLiteral("no mask"));
    if (!canvasMask || !stored) {
        qWarning().noquote() << "[ResumeSession] The mask cannot be put back:"
                             << (stored ? QStringLiteral("the canvas has no mask") : stored.error());
        return;
    }
    platform::BitmapPtr mask = fittedMask(*stored, QSize(canvasMask->width(), canvasMask->height()));
    if (!mask) {
        qWarning().noquote() << "[ResumeSession] The mask cannot be fitted to the canvas";
        return;
    }
    qDebug().noquote() << QStringLiteral("[ResumeSession] Mask %1 x %2 put back at %3 x %4")
                              .arg((*stored)->width())
                              .arg((*stored)->height())
                              .arg(mask->width())
                              .arg(mask->height());
    model.restoreHistory(std::move(mask));
}

// Gives the mask at the canvas's size, or null on failure. When the sizes already agree, the
// stored bitmap itself is returned, not a copy. The empty check also keeps zero out of the
// divisions below.
platform::BitmapPtr ResumeSessionCommand::fittedMask(const platform::BitmapPtr& stored, QSize maskSize) {
    if (!stored || stored->isEmpty() || maskSize.isEmpty()) return nullptr;
    if (QSize(stored->width(), stored->height()) == maskSize) return stored;
    auto made = platform::Bitmap::createShared(maskSize.width(), maskSize.height(), true, 0);
    if (!made) return nullptr;
    platform::BitmapPtr fitted = std::move(made).value();
    platform::DrawOptions options;
    // Each axis has its own factor, so the mask covers the whole target even if the proportions
    // differ slightly: 600 x 401 brought to 1200 x 800 is scaled by 2 across and by about 1.995
    // down.
    options.transform = QTransform::fromScale(double(maskSize.width()) / stored->width(),
                                              double(maskSize.height()) / stored->height());
    options.smoothing = true;
    if (const platform::Status drawn = platform::draw(*stored, *fitted, options); !drawn) {
        qWarning().noquote() << "[ResumeSession] The stored mask could not be scaled:" << drawn.error();
        return nullptr;
    }
    return fitted;
}

} // namespace app
