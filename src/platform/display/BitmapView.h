#pragma once

#include "platform/display/DisplayObject.h"
#include "platform/raster/Bitmap.h"

namespace platform {

// Shows a bitmap at the origin, one bitmap pixel per unit. The bitmap is
// shared, not copied: drawing into it shows on the next paint. Never a pointer
// target itself (hits on it make its container the target); it is hit on its
// whole rectangle.
class BitmapView : public DisplayObject {
public:
    explicit BitmapView(BitmapPtr bitmap = nullptr, bool smoothing = false);

    const BitmapPtr& bitmapData() const { return _bitmap; }
    void setBitmapData(BitmapPtr bitmap);
    // Drawn with filtering when scaled or turned.
    bool smoothing() const { return _smoothing; }
    void setSmoothing(bool smoothing);

    std::optional<QRectF> ownBounds(bool includeLines) const override;
    bool ownHitTest(QPointF contentPoint, bool shapeFlag) const override;
    void syncExternalChanges() override;

private:
    BitmapPtr _bitmap;
    bool _smoothing;
    // What the last paint saw, to notice pixels drawn into the bitmap.
    std::uint64_t _seenVersion = 0;
    int _seenWidth = 0;
    int _seenHeight = 0;
};

} // namespace platform
