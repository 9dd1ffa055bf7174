/*
 * Answers for the sprite's own drawing alone; children play no part in these two results.
 */
#include "platform/display/Sprite.h"

namespace platform {

std::optional<QRectF> Sprite::ownBounds(bool includeLines) const {
    return _graphics.bounds(includeLines);
}

bool Sprite::ownHitTest(QPointF contentPoint, bool shapeFlag) const {
    return _graphics.hitTest(contentPoint, shapeFlag);
}

} // namespace platform
