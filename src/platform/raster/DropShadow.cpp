/*
 * Turns drop shadow settings into the ShadowSpec that both the margin calculation and the drawing
 * take, so the two work from the same offset, blur and strength.
 */
#include "platform/raster/DropShadow.h"

#include "platform/raster/detail/Shadow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {
namespace {

detail::ShadowSpec specOf(const DropShadowParams& s) {
    detail::ShadowSpec spec;
    spec.offset = s.offset();
    // Drops the top byte of the colour; opacity travels separately in alpha.
    spec.rgb = s.color & 0xFFFFFFu;
    spec.alpha = s.alpha;
    spec.blurX = s.blurX;
    spec.blurY = s.blurY;
    spec.strength = s.strength;
    spec.inner = s.inner;
    spec.knockout = s.knockout;
    spec.hideObject = s.hideObject;
    return spec;
}

} // namespace

// With distance 4 and angle 45 both parts are 2.83, giving (3, 3): right and down.
QPoint DropShadowParams::offset() const {
    const double radians = angle * std::numbers::pi / 180;
    const double dx = distance * std::cos(radians), dy = distance * std::sin(radians);
    // A distance beyond any bitmap moves the shadow out of every picture.
    constexpr double kFar = 1 << 20;
    // Must precede the clamp, which lets NaN through to lround; an infinite distance therefore
    // gives no offset, not kFar.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return {};
    return {static_cast<int>(std::lround(std::clamp(dx, -kFar, kFar))),
            static_cast<int>(std::lround(std::clamp(dy, -kFar, kFar)))};
}

QMargins DropShadowParams::extent() const {
    return specOf(*this).extent();
}

Status applyDropShadow(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint,
                       const DropShadowParams& shadow) {
    return detail::applyShadow(source, sourceRect, target, targetPoint, specOf(shadow));
}

} // namespace platform
