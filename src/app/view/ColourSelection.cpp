/*
 * Turns one tap into a complete mask change. A reference colour is read from under the brush, a
 * stamp as large as the mask is laid down weighted by likeness to it, and the result is committed,
 * softened and announced as an ordinary stroke. The colour weighting belongs to the canvas's
 * layers, so it is switched on only for the stamp.
 */
#include "app/view/ColourSelection.h"

#include "app/events/EditViewEvent.h"
#include "app/view/EditView.h"
#include "app/view/EditViewStroke.h"

#include <QDebug>

#include <algorithm>

namespace app {

bool ColourSelection::select(QPointF stagePoint, bool cover) {
    if (_canvas.isFading() || !_canvas.greyImage()->bitmapData()) return false;
    const double chosen = _canvas.currentTolerance();
    if (const platform::Status started =
            takeReference(_canvas, stagePoint, chosen > 0 ? chosen : kDefaultTolerance);
        !started) {
        qWarning().noquote() << "[EditView] No colour selection:" << started.error();
        return false;
    }
    EditViewMask& mask = _canvas.layers().mask();
    ColourSimilarity& similarity = _canvas.layers().similarity();
    mask.stampWhole(similarity);
    similarity.end();
    const QRect changed = mask.commitStroke(cover);
    // A tap that alters no mask pixel raises no event, so it leaves no history entry.
    if (changed.isEmpty()) return false;
    mask.soften(changed);
    EditViewEvent announced(EditViewEvent::MASK_CHANGED);
    _canvas.dispatchEvent(announced);
    return true;
}

platform::Status ColourSelection::takeReference(EditView& canvas, QPointF stagePoint, double tolerance) {
    const auto& brush = canvas.currentBrush();
    if (!brush || !brush->sprite()) return platform::Status::failure(QStringLiteral("no brush"));
    const platform::DisplayObject& artwork = *brush->sprite();
    const QPointF at = canvas.eraseBitmap()->globalToLocal(stagePoint);
    const QTransform transform = EditViewStroke::stampTransform(
        artwork.scaleX(), artwork.scaleY(), EditViewStroke::stampScale(canvas.currentBrushSize()),
        canvas.zoom(), at);
    // The bounds are in the artwork's own coordinates because the transform already carries its
    // scale. Half the shorter side is the radius: a 60 by 40 footprint gives 20.
    const QRectF footprint = transform.mapRect(artwork.getBounds(&artwork));
    const double radius = std::min(footprint.width(), footprint.height()) / 2;
    return canvas.layers().similarity().begin(at, radius, tolerance);
}

} // namespace app
