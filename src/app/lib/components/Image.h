#pragma once

#include "app/lib/view/ISizableView.h"
#include "platform/display/BitmapView.h"
#include "platform/display/Sprite.h"
#include "platform/raster/Bitmap.h"

#include <memory>

namespace app {

// A picture scaled into a box: fitted inside it or covering it (and clipped
// to it), centred or at the top-left corner, never enlarged more than four
// times. The pixels stay their assigner's; the inner bitmap view is made
// with the first pixels and then kept, so that what its users set on it (a
// mask) survives new pixels.
class Image : public platform::Sprite, public ISizableView {
public:
    static constexpr double kMaxScale = 4;

    Image() = default;

    const platform::BitmapPtr& bitmapData() const;
    // Null clears the pixels and keeps the inner bitmap, the box and the placement.
    void setBitmapData(platform::BitmapPtr pixels);
    // The inner bitmap view; null before the first pixels.
    const std::shared_ptr<platform::BitmapView>& bitmap() const { return _bitmap; }

    void setSize(int width, int height) override;
    // One side of the box alone. Reading the size gives what is drawn: the
    // box when clipping, the picture's displayed size otherwise.
    void setWidth(double width) override;
    void setHeight(double height) override;
    double boxWidth() const { return _boxWidth; }
    double boxHeight() const { return _boxHeight; }

    bool centerImage() const { return _centerImage; }
    void setCenterImage(bool center);
    // On: cover the box and clip to it. Off: fit inside the box, unclipped.
    bool clipEdges() const { return _clipEdges; }
    void setClipEdges(bool clip);
    bool smoothing() const { return _smoothing; }
    void setSmoothing(bool smoothing);

private:
    void sizeImage();
    void drawShim();

    bool _centerImage = true;
    bool _clipEdges = true;
    bool _smoothing = true;
    // −1 until set.
    double _boxWidth = -1;
    double _boxHeight = -1;
    std::shared_ptr<platform::BitmapView> _bitmap;
};

} // namespace app
