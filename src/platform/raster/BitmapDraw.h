#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/ChannelTransform.h"
#include "platform/raster/CompositeMode.h"

#include <QRect>
#include <QTransform>

#include <optional>

namespace platform {

struct DrawOptions {
    // Maps source pixel coordinates to target pixel coordinates. Must be affine;
    // a perspective or singular transform draws nothing.
    QTransform transform;
    // Applied to the source's unpremultiplied pixels before they are drawn.
    ChannelTransform colorTransform;
    CompositeMode mode = CompositeMode::Normal;
    // Target pixels outside this rectangle are left alone.
    std::optional<QRect> clip;
    // Bilinear sampling when on, nearest pixel when off.
    bool smoothing = false;
};

// Draws `source` into `target` through `options.transform`.
//
// Coverage is decided per target pixel, with no anti-aliased edge: a target
// pixel is drawn when its centre maps inside the source rectangle. Its value is
// then the source pixel under that point (nearest) or the bilinear mix of the
// four pixels around it on premultiplied values, the source's edge pixels
// repeating beyond its border, so a scaled-up picture has no soft or dark rim.
//
// Blending runs in floating point on premultiplied values; samples and results
// are rounded to nearest 8-bit unpremultiplied values, within ±1 per channel of
// exact arithmetic. The bilinear weights are quantised to 1/256 of a pixel.
//
// A colour transform other than a plain opacity costs one transformed copy of
// the source; an opacity scales the samples directly. `source` and `target` may
// be the same bitmap (the source is then copied first). Empty bitmaps, an empty
// clip and transforms that cannot be inverted draw nothing, and succeed.
//
// Fails only when the copy of the source cannot be allocated; the target is
// then unchanged.
Status draw(const Bitmap& source, Bitmap& target, const DrawOptions& options = {});

} // namespace platform
