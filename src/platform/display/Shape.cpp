/*
 * Answers bounds and hit queries for a shape directly from its vector drawing.
 */
#include "platform/display/Shape.h"

namespace platform {

std::optional<QRectF> Shape::ownBounds(bool includeLines) const {
    return _graphics.bounds(includeLines);
}

bool Shape::ownHitTest(QPointF contentPoint, bool shapeFlag) const {
    return _graphics.hitTest(contentPoint, shapeFlag);
}

} // namespace platform
