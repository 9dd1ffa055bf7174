#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <cstdint>

namespace platform {

// A glow around (or inside) the opaque parts of a picture. The display tree
// describes an object's glow with GlowFilter; the renderer copies its fields here.
struct GlowParams {
    std::uint32_t color = 0xFF0000; // 0xRRGGBB
    double alpha = 1;               // 0..1
    double blurX = 6;               // box-blur amounts, as applyBoxBlur (window width in pixels)
    double blurY = 6;
    double strength = 2;   // multiplies the blurred coverage, which is then cut at full
    bool inner = false;    // glow inside the edges, over the picture
    bool knockout = false; // the glow alone: the picture's own pixels are removed

    // How far an outer glow reaches beyond the picture's opaque pixels: render
    // the object with this transparent margin so that the glow fits.
    QMargins extent() const;
};

// Writes `sourceRect` of `source` with its glow into `target` at `targetPoint`
// (the target's pixels there are replaced; clipped as CopyRegion::clip says).
//
// The glow's coverage is the picture's alpha (inverted for an inner glow), box
// blurred by blurX × blurY; outside the picture counts as transparent, so an
// object touching the picture's border glows there too. Coverage × strength,
// cut at 1, × alpha is the glow's opacity in `color`.
// - outer: the picture over its glow; with knockout, the glow minus the picture.
// - inner: the glow over the picture, inside its shape only (alpha stays the
//   picture's); with knockout, the glow alone, cut to the picture's shape.
// The effect is computed within the picture: an outer glow beyond its edges is
// cut off (see extent()). `source` and `target` may be the same bitmap. Fails
// only when working memory (a byte per pixel of the padded picture) cannot be had.
Status applyGlow(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint,
                 const GlowParams& glow);

} // namespace platform
