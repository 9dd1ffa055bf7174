/*
 * Builds and combines multiply-and-add colour changes without clamping, so a chain keeps results
 * outside 0..255 until it is applied.
 */
#include "platform/display/ColorTransform.h"

namespace platform {

ColorTransform ColorTransform::tint(std::uint32_t rgb) {
    ColorTransform t;
    // Zero multipliers drop the incoming colour and leave only the offsets: 0xFF8000 gives 255,
    // 128 and 0. Alpha keeps its defaults, 1 and 0.
    t.redMultiplier = t.greenMultiplier = t.blueMultiplier = 0;
    t.redOffset = (rgb >> 16) & 0xFF;
    t.greenOffset = (rgb >> 8) & 0xFF;
    t.blueOffset = rgb & 0xFF;
    return t;
}

bool ColorTransform::isIdentity() const {
    return *this == ColorTransform{};
}

ColorTransform ColorTransform::concat(const ColorTransform& inner) const {
    // (v × mi + oi) × mo + oo = v × (mi × mo) + (oi × mo + oo)
    ColorTransform t;
    t.redMultiplier = inner.redMultiplier * redMultiplier;
    t.greenMultiplier = inner.greenMultiplier * greenMultiplier;
    t.blueMultiplier = inner.blueMultiplier * blueMultiplier;
    t.alphaMultiplier = inner.alphaMultiplier * alphaMultiplier;
    // The inner offset is scaled too: offset 10 under multiplier 2 and offset 5 gives 25.
    t.redOffset = inner.redOffset * redMultiplier + redOffset;
    t.greenOffset = inner.greenOffset * greenMultiplier + greenOffset;
    t.blueOffset = inner.blueOffset * blueMultiplier + blueOffset;
    t.alphaOffset = inner.alphaOffset * alphaMultiplier + alphaOffset;
    return t;
}

} // namespace platform
