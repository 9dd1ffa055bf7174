#pragma once

#include "platform/core/Result.h"
#include "platform/raster/AlphaPlane.h"
#include "platform/raster/Bitmap.h"

#include <QRect>
#include <QSize>
#include <QTransform>

namespace platform {
class DisplayObject;
}

namespace app {

class ColourSimilarity;

// The canvas's mask work: the mask itself (255 shows the colour layer, 0 the
// grey one), its softened copy that the screen shows, and the stroke in
// progress. All three are made together at one size, a quarter of the
// displayed picture's pixels, and keep it until the next photo.
//
// Only the mask's coverage takes part in the reveal, so the mask and the
// softening work on one byte a pixel; the 4-byte A, R, G, B form is made only
// where a picture leaves the canvas: the softened copy (which the screen masks
// by and red mode shows) and maskData() when asked for it. The stroke layer
// is drawn into with the brush artwork, so it stays a bitmap; its alpha is
// merged into the mask.
class EditViewMask {
public:
    // The colour the brush artwork is drawn in: that of the mask wherever it
    // covers something, and of the softened copy that red mode shows.
    static constexpr std::uint32_t kColour = 0xFF1E1Eu;

    // Fresh, fully transparent bitmaps of `size` (each side at least 1); the
    // mask is softened at once. On failure everything is as it was.
    [[nodiscard]] platform::Status reset(QSize size);
    // Drops all three (for a canvas without a photo).
    void clear();

    // The mask's pixel size; invalid before the first reset and after clear().
    QSize size() const { return _mask.isEmpty() ? QSize() : QSize(_mask.width(), _mask.height()); }
    // The mask as a bitmap: its coverage as alpha, kColour where the alpha is
    // above 0 and 0x00000000 where it is 0 (as a composite leaves transparent
    // pixels). Made when first asked after a change, then kept until the next
    // change; the canvas never writes into one it has handed out, so it can be
    // kept as it is (the history does). Writing into it does not change the
    // mask and would change what its keepers hold: read it only. Null without
    // a mask.
    const platform::BitmapPtr& maskData() const;
    const platform::BitmapPtr& softened() const { return _softened; }
    const platform::BitmapPtr& strokeData() const { return _strokeData; }

    // The mask becomes `mask`'s alpha (colour plays no part in the reveal),
    // at `mask`'s own pixel size, and the softened copy is cleared and
    // softened again. A mask of another size than the softened copy is used
    // from the top-left corner; where it does not reach, nothing is revealed
    // (strokes there included). None reveals nothing. Does nothing before the
    // first reset.
    void setMaskData(const platform::BitmapPtr& mask);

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

    // Lays the brush colour over the whole stroke, weighed by `similarity` as
    // a smart stamp is: the photo's colours like the reference become a
    // stroke at once, merged by commitStroke(). Nothing while no smart stroke
    // is active.
    void stampWhole(const ColourSimilarity& similarity);

    // The whole mask at once: every pixel revealed, every pixel covered, or
    // each turned to its opposite; the softened copy follows. Nothing before
    // the first reset.
    enum class WholeChange { RevealAll, CoverAll, Invert };
    void changeWhole(WholeChange change);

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

    platform::AlphaPlane _mask;
    // Where the softening blur writes before the softened copy is coloured.
    platform::AlphaPlane _blurred;
    // The mask as handed out by maskData(), made again after each change.
    mutable platform::BitmapPtr _maskData;
    platform::BitmapPtr _softened;
    platform::BitmapPtr _strokeData;
    int _hardness = 0;
    // Where a smart stamp is drawn before it is weighed; grows as needed.
    platform::BitmapPtr _stampScratch;
    // Where the stroke in progress has been stamped, in mask pixels.
    QRect _strokeArea;
};

} // namespace app
