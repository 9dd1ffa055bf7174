#pragma once

#include <cstdint>

namespace platform {

// A per-channel colour adjustment applied when an object is drawn:
// out = in × multiplier + offset, per channel, on unpremultiplied values in
// 0..255, clamped. Alpha of the object (DisplayObject::alpha) multiplies on
// top of alphaMultiplier.
struct ColorTransform {
    double redMultiplier = 1;
    double greenMultiplier = 1;
    double blueMultiplier = 1;
    double alphaMultiplier = 1;
    double redOffset = 0;
    double greenOffset = 0;
    double blueOffset = 0;
    double alphaOffset = 0;

    // A tint that replaces every colour by `rgb` (0xRRGGBB) and keeps alpha.
    static ColorTransform tint(std::uint32_t rgb);

    bool isIdentity() const;
    // The transform that applies `inner` first and then this one.
    ColorTransform concat(const ColorTransform& inner) const;

    bool operator==(const ColorTransform&) const = default;
};

} // namespace platform
