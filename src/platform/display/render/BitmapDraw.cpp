#include "platform/display/render/BitmapDraw.h"

#include "platform/display/DisplayObject.h"
#include "platform/display/render/RenderFilters.h"
#include "platform/display/render/Renderer.h"

#include <QPainter>

#include <cmath>

namespace platform {
namespace {

bool isUsableAffine(const QTransform& m) {
    for (double v : {m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()})
        if (!std::isfinite(v)) return false;
    return m.isAffine() && m.isInvertible();
}

} // namespace

Status draw(DisplayObject& source, Bitmap& target, const DrawOptions& options) {
    if (target.isEmpty() || !isUsableAffine(options.transform)) return {};
    QRect area = target.rect();
    if (options.clip) area &= *options.clip;
    const QRectF bounds = source.getBounds(&source);
    if (area.isEmpty() || (bounds.width() <= 0 && bounds.height() <= 0)) return {};
    // Only the part of the target the subtree can reach is painted: a pixel
    // around anti-aliased edges, and what its filters spread. Cut to the
    // target in floating point, so that an enormous subtree cannot overflow
    // integer pixel coordinates.
    const QMargins spread = subtreeFilterExtent(source);
    const QRectF reach =
        options.transform.mapRect(bounds).adjusted(-1.0 - spread.left(), -1.0 - spread.top(),
                                                   1.0 + spread.right(), 1.0 + spread.bottom()) &
        QRectF(area);
    if (!(reach.width() > 0 && reach.height() > 0)) return {};
    area &= reach.toAlignedRect();
    if (area.isEmpty()) return {};

    QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return Status::failure(
            QStringLiteral("no memory to draw a %1 x %2 picture").arg(area.width()).arg(area.height()));
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        RenderOptions render;
        render.matrix = options.transform * QTransform::fromTranslate(-area.left(), -area.top());
        render.smoothing = options.smoothing;
        // One drawing gains nothing from keeping pictures.
        render.useCaches = false;
        Renderer().render(source, painter, render);
    }

    auto drawn = Bitmap::fromImage(picture, true);
    if (!drawn) return Status::failure(drawn.error());
    picture = QImage();
    DrawOptions place;
    place.transform = QTransform::fromTranslate(area.left(), area.top());
    place.colorTransform = options.colorTransform;
    place.mode = options.mode;
    return draw(*drawn, target, place);
}

} // namespace platform
