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

} // namespace platform::detail
