#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <QRect>
#include <QSize>
#include <QTransform>

namespace platform {
class DisplayObject;
}

namespace app {

class ColourSimilarity;

// The canvas's three mask bitmaps: the mask itself (alpha 255 shows the
// colour layer, 0 the grey one), its softened copy that the screen shows, and
// the stroke in progress. All three are made together at one size, a quarter
// of the displayed picture's pixels, and keep it until the next photo.
class EditViewMask {
public:
    // Fresh, fully transparent bitmaps of `size` (each side at least 1); the
    // mask is softened at once. On failure the bitmaps are as they were.
    [[nodiscard]] platform::Status reset(QSize size);
    // Drops all three (for a canvas without a photo).
    void clear();

    const platform::BitmapPtr& maskData() const { return _maskData; }
    const platform::BitmapPtr& softened() const { return _softened; }
    const platform::BitmapPtr& strokeData() const { return _strokeData; }

    // Takes `mask` itself (no copy) as the mask, clears the softened copy and
    // softens again. A mask of another size is used at its own size from the
    // top-left corner; where it does not reach, nothing is revealed.
    void setMaskData(platform::BitmapPtr mask);

    int hardness() const { return _hardness; }
    // The width of the softening blur, in mask pixels; softens again.
    void setHardness(int hardness);

    // Overwrites the softened copy with the mask box-blurred by the hardness.
    // Does nothing before the first reset.
    void soften();
    // The same, for a change of the mask inside `changed` only: the softened
    // copy is made again where the change reaches, exactly as soften() would
    // make it there, and the rest is left as it is.
    void soften(QRect changed);

    // Draws one stamp of `artwork` (its content, without its own placement)
    // into the stroke through `transform`, composited over what is there.
    // With `similarity`, the stamp's alpha at each pixel is first weighed by
    // how like the stroke's reference colour the photo is there.
    [[nodiscard]] platform::Status stamp(platform::DisplayObject& artwork, const QTransform& transform,
                                         const ColourSimilarity* similarity = nullptr);

    // Merges the stroke into the mask, pixel for pixel: erasing multiplies
    // each mask alpha by 1 − the stroke's alpha, otherwise the stroke is laid
    // over the mask (source over). The stroke is cleared afterwards. Only the
    // stroke's stamped area is touched; it is returned (empty when nothing
    // was stamped).
    QRect commitStroke(bool erase);

private:
    // A smart stamp: drawn apart, then laid over the stroke weighed.
    [[nodiscard]] platform::Status stampWeighed(platform::DisplayObject& artwork, const QTransform& transform,
                                                QRect area, const ColourSimilarity& similarity);

    platform::BitmapPtr _maskData;
    platform::BitmapPtr _softened;
    platform::BitmapPtr _strokeData;
    int _hardness = 0;
    // Where a smart stamp is drawn before it is weighed; grows as needed.
    platform::BitmapPtr _stampScratch;
    // Where the stroke in progress has been stamped, in mask pixels.
    QRect _strokeArea;
};

} // namespace app
