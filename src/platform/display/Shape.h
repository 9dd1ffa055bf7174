#pragma once

#include "platform/display/DisplayObject.h"
#include "platform/display/Graphics.h"

namespace platform {

// A vector drawing alone: no children, never a pointer target itself (hits
// on it make its container the target).
class Shape : public DisplayObject {
public:
    Shape()
        : _graphics(*this) {}

    Graphics& graphics() { return _graphics; }
    const Graphics& graphics() const { return _graphics; }

    std::optional<QRectF> ownBounds(bool includeLines) const override;
    bool ownHitTest(QPointF contentPoint, bool shapeFlag) const override;

private:
    Graphics _graphics;
};

} // namespace platform
