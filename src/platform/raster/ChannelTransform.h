#pragma once

#include "platform/raster/Bitmap.h"
#include "platform/raster/ColorMatrix.h"

#include <QPoint>
#include <QRect>

#include <cstdint>

namespace platform {

// A per-channel colour transform on unpremultiplied values in 0..255:
// out = in × multiplier + offset, clamped. The raster kernels run it over
// pixels; the display tree gives it to objects, whose opacity
// (DisplayObject::alpha) multiplies alphaMultiplier when they are drawn.
struct ChannelTransform {
    double redMultiplier = 1;
    double greenMultiplier = 1;
    double blueMultiplier = 1;
    double alphaMultiplier = 1;
    double redOffset = 0;
    double greenOffset = 0;
    double blueOffset = 0;
    double alphaOffset = 0;

    // Mixes every colour towards `rgb` (0xRRGGBB) by `amount` (0..1), keeping
    // alpha: amount 1 replaces the colours by `rgb` (a silhouette in that colour).
    static ChannelTransform tint(std::uint32_t rgb, double amount = 1);
    // Scales alpha only (an opacity).
    static ChannelTransform opacity(double alpha);

    bool isIdentity() const { return *this == ChannelTransform{}; }
    // The transform that applies `inner` first and then this one.
    ChannelTransform concat(const ChannelTransform& inner) const;
    // True when only alphaMultiplier differs from the identity: a draw can then
    // scale its samples instead of transforming a copy of the source.
    bool isOpacityOnly() const;
    // The same transform as a diagonal colour matrix.
    ColorMatrixValues toMatrix() const;

    bool operator==(const ChannelTransform&) const = default;
};

// Runs `transform` over `sourceRect` of `source` into `target` at
// `targetPoint`: the colour-matrix kernel with a diagonal matrix, so the same
// clipping, aliasing, opaque-bitmap and rounding rules hold (see ColorMatrix.h).
void applyChannelTransform(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint,
                           const ChannelTransform& transform);

// `rect` of `bitmap`, in place.
inline void applyChannelTransform(Bitmap& bitmap, QRect rect, const ChannelTransform& transform) {
    applyChannelTransform(bitmap, rect, bitmap, rect.topLeft(), transform);
}

} // namespace platform
