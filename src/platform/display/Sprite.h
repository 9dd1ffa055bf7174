#pragma once

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Graphics.h"

namespace platform {

// A container with a vector drawing of its own under its children.
class Sprite : public DisplayObjectContainer {
public:
    Sprite()
        : _graphics(*this) {}

    Graphics& graphics() { return _graphics; }
    const Graphics& graphics() const { return _graphics; }

    std::optional<QRectF> ownBounds(bool includeLines) const override;
    bool ownHitTest(QPointF contentPoint, bool shapeFlag) const override;

private:
    Graphics _graphics;
};

} // namespace platform
