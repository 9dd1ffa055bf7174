#pragma once

#include "platform/raster/Bitmap.h"

#include <QPoint>
#include <QRect>

#include <array>

namespace platform {

// A 4 × 5 colour matrix, row-major: rows give the red, green, blue and alpha
// outputs; columns are the weights of the red, green, blue and alpha inputs,
// then an offset in 0..255 units. For each pixel (unpremultiplied values 0..255):
//
//   R' = m[0]·R + m[1]·G + m[2]·B + m[3]·A + m[4]       (and G', B', A' from rows 1..3)
//
// and every result is clamped to 0..255.
using ColorMatrixValues = std::array<float, 20>;

constexpr ColorMatrixValues kIdentityColorMatrix = {
    1, 0, 0, 0, 0, //
    0, 1, 0, 0, 0, //
    0, 0, 1, 0, 0, //
    0, 0, 0, 1, 0, //
};

// Runs `matrix` over `sourceRect` of `source` and writes the result into
// `target` with the rectangle's top-left at `targetPoint`, in one pass.
//
// This is the kernel behind the app's ChannelMatrix (saturation, contrast, hue,
// greyscale, sepia...): build the 20 values there and call this once; chain
// adjustments by multiplying matrices, not by calling this repeatedly.
//
// - Regions are clipped by CopyRegion::clip: parts of `sourceRect` outside the
//   source, and parts of the destination outside the target, are skipped.
//   An empty or fully clipped region does nothing.
// - `source` and `target` may be the same bitmap, also with overlapping but
//   different regions; the result is as if the source were read first.
// - A bitmap without transparency reads as alpha 255 and keeps alpha 255 when
//   written, whatever the alpha row says.
// - Arithmetic is fixed point: the weights are scaled by 2^12 (fewer fraction
//   bits only when a weight is beyond ±8), sums are exact integers, and the
//   result is rounded to the nearest integer before clamping. For weights within
//   ±8 the result is within ±1 of the exact real result (exact for integer
//   weights and offsets). Weights beyond ±32767 and offsets beyond ±2^24 are
//   clamped to those bounds (they saturate every non-zero input anyway); NaN
//   counts as 0.
// - When the alpha row is [0, 0, 0, 1, 0] (every adjustment the app makes) a
//   faster kernel passes alpha through untouched.
void applyColorMatrix(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint,
                      const ColorMatrixValues& matrix);

// The whole of `bitmap`, in place.
inline void applyColorMatrix(Bitmap& bitmap, const ColorMatrixValues& matrix) {
    applyColorMatrix(bitmap, bitmap.rect(), bitmap, QPoint(0, 0), matrix);
}

} // namespace platform
