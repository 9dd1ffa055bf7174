#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <QPoint>
#include <QRect>

namespace platform {

// One-pass box blur: every output pixel is the plain average of a window of
// input pixels around it, horizontally by `blurX` and vertically by `blurY`.
//
// What an amount means: an amount `a` is the width of the averaging window in
// pixels, centred on the pixel. Input pixel k covers [k − ½, k + ½]; the window
// is [x − a/2, x + a/2]; each input pixel weighs the length of its overlap with
// the window, divided by a. So
//   a = 1 → the pixel itself (a copy),
//   a = 2 → weights ¼, ½, ¼ over three pixels,
//   a = 3 → ⅓ each over three pixels,
//   a = 4 → ⅛, ¼, ¼, ¼, ⅛ over five pixels,
// and fractional amounts blend smoothly between those (a slider that drags the
// amount sees no jumps). The partial weights are quantised to 1/256 of a pixel.
//
// - Amounts below 1 (zero, negative, NaN) leave that direction unblurred; both
//   below 1 copy the region. An amount larger than the region along its
//   direction is clamped to that size.
// - The picture is `sourceRect` cut to the source bitmap; pixels beyond its edges
//   repeat the edge pixel (clamp to edge), so an opaque picture gets no dark or
//   transparent fringe and a uniform picture stays exactly uniform.
// - The blur works on alpha-premultiplied values, so transparent pixels do not
//   bleed black into their neighbours; the result is unpremultiplied again. On
//   an opaque picture this is exact.
// - The result goes to `target` at `targetPoint`, clipped as CopyRegion::clip
//   says; the blur itself always sees the whole (clipped-to-source) rectangle.
//   `source` and `target` may be the same bitmap.
// - The cost does not depend on the amounts: sliding sums, one vertical pass
//   over whole rows and one horizontal pass per row.
// - Fails only when the working memory (up to 8 bytes per pixel of the picture)
//   cannot be had; the target is then unchanged.
Status applyBoxBlur(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint, float blurX,
                    float blurY);

// The whole of `bitmap`, in place.
inline Status applyBoxBlur(Bitmap& bitmap, float blurX, float blurY) {
    return applyBoxBlur(bitmap, bitmap.rect(), bitmap, QPoint(0, 0), blurX, blurY);
}

} // namespace platform
