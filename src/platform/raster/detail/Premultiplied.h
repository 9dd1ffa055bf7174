#pragma once

// Internal to the raster module: rows of 8-bit ARGB pixels to 16-bit
// premultiplied products and back, for the blur of translucent pictures.

#include <cstdint>

namespace platform::detail {

// Each pixel's colours become c·a and its alpha a·255, all in 0..65025, so
// that no precision is lost (four values a pixel, in the bytes' order).
void premultiplyRow(const std::uint32_t* in, int width, std::uint16_t* out);

// The inverse, from values that may carry fractions of those units: colour
// c = v·255 / alpha, alpha = alpha / 255, each rounded and at most 255; below
// half a level of alpha the pixel is transparent and its colour is 0. Each
// pixel written is ORed with `orBits`.
void unpremultiplyRow(const std::uint16_t* values, int width, std::uint32_t orBits, std::uint32_t* out);

} // namespace platform::detail
