#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <cstdint>

namespace platform {

// A shadow that the opaque parts of a picture cast: their alpha (inverted for
// an inner shadow), moved by `distance` pixels in the direction `angle`, box
// blurred by blurX × blurY; outside the picture counts as transparent, so an
// object touching the picture's border casts there too. Coverage × strength,
// cut at 1, × alpha is the shadow's opacity in `color`. A glow is a shadow at
// distance 0 (see glow()). The defaults are a drop shadow's.
struct Shadow {
    double distance = 4;
    double angle = 45;              // degrees, clockwise from the x axis (y grows downwards)
    std::uint32_t color = 0x000000; // 0xRRGGBB
    double alpha = 1;               // 0..1
    double blurX = 4;               // box-blur amounts, as applyBoxBlur (window width in pixels)
    double blurY = 4;
    double strength = 1; // multiplies the blurred coverage, which is then cut at full
    // How smooth the blur is: it spreads as `quality` box-blur passes would
    // (one pass √quality times as wide; 1 to kMaxQuality).
    int quality = 1;
    bool inner = false;      // inside the picture's edges, over the picture
    bool knockout = false;   // the shadow alone: the picture's own pixels are removed
    bool hideObject = false; // the shadow alone, not cut by the picture (outer only)

    // Qualities beyond this add nothing visible and only cost time.
    static constexpr int kMaxQuality = 15;

    // A glow's defaults: red, at distance 0, blurred 6 × 6, strength 2.
    static Shadow glow();

    // The offset in whole pixels (rounded to nearest).
    QPoint offset() const;
    // The blur amounts with the quality's widening.
    double spreadX() const;
    double spreadY() const;
    // How far an outer shadow reaches beyond the picture's opaque pixels, per
    // side: render the object with this transparent margin so that it fits.
    QMargins extent() const;

    bool operator==(const Shadow&) const = default;
};

// The blur passes a quality stands for (1 to Shadow::kMaxQuality).
int blurPassesOf(int quality);

// Writes `sourceRect` of `source` with its shadow into `target` at
// `targetPoint` (the target's pixels there are replaced; clipped as
// CopyRegion::clip says).
// - outer: the picture over its shadow; with knockout, the shadow minus the
//   picture; with hideObject, the shadow alone.
// - inner: the shadow over the picture, inside its shape only (alpha stays the
//   picture's); with knockout or hideObject, the shadow alone, cut to the
//   picture's shape.
// The effect is computed within the picture: an outer shadow beyond its edges
// is cut off (see extent()). `source` and `target` may be the same bitmap.
// Fails only when working memory (a byte per pixel of the padded picture)
// cannot be had.
Status applyShadow(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint,
                   const Shadow& shadow);

} // namespace platform
