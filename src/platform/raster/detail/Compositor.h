#pragma once

// Internal to the raster module: combining a row of drawn pixels with a row of
// a bitmap, for every CompositeMode.

#include "platform/raster/CompositeMode.h"

#include <cstdint>

namespace platform::detail {

// `drawn` holds `count` unpremultiplied pixels (0xAARRGGBB) to draw, `target`
// the bitmap's unpremultiplied pixels, changed in place. (Drawn pixels come
// unpremultiplied so that translucent ones keep all their colour levels; the
// blend premultiplies in floating point.) `alphaBits` is
// OR-ed into every result (0xFF000000 for a bitmap without transparency).
// Results round to nearest; a result whose alpha rounds to 0 is stored as 0.
void compositeRow(const std::uint32_t* drawn, std::uint32_t* target, int count, CompositeMode mode,
                  std::uint32_t alphaBits);

// True for the modes compositeOntoOpaqueRow knows: Normal, Layer and Overlay.
bool hasOpaqueTargetForm(CompositeMode mode);

// compositeRow for a target row whose pixels are all opaque, in integers: with
// the backdrop's alpha 1, source over and overlay leave it opaque, and each
// result is the blend mixed over the backdrop by the drawn alpha,
//   out = (b·(255 − sa) + blend·sa) / 255,
// where blend is the drawn colour s (source over), or for overlay 2·s·b / 255
// where b < 128 and 255 − 2·(255 − s)·(255 − b) / 255 elsewhere, rounded to
// nearest once. Within one level of compositeRow. `mode` must be one
// that hasOpaqueTargetForm accepts.
void compositeOntoOpaqueRow(const std::uint32_t* drawn, std::uint32_t* target, int count, CompositeMode mode);

} // namespace platform::detail
