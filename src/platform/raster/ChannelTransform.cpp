/*
 * Builds and composes per-channel multiplier and offset sets, then runs them over pixels by
 * widening them to a diagonal matrix for applyColorMatrix, which does the clipping, rounding and
 * clamping.
 */
#include "platform/raster/ChannelTransform.h"

namespace platform {

ChannelTransform ChannelTransform::tint(std::uint32_t rgb, double amount) {
    // With amount 0.5 and rgb 0xFF0000, a red of 100 becomes 100 × 0.5 + 127.5 = 177.5; amount is
    // not clamped here.
    const double keep = 1 - amount;
    ChannelTransform t;
    t.redMultiplier = t.greenMultiplier = t.blueMultiplier = keep;
    t.redOffset = ((rgb >> 16) & 0xFF) * amount;
    t.greenOffset = ((rgb >> 8) & 0xFF) * amount;
    t.blueOffset = (rgb & 0xFF) * amount;
    return t;
}

ChannelTransform ChannelTransform::opacity(double alpha) {
    ChannelTransform t;
    t.alphaMultiplier = alpha;
    return t;
}

ChannelTransform ChannelTransform::concat(const ChannelTransform& inner) const {
    // (v × mi + oi) × mo + oo = v × (mi × mo) + (oi × mo + oo)
    ChannelTransform t;
    // Nothing is clamped between the two steps: doubling then halving keeps 200 at 200, where two
    // separate passes would cut it to 255 and end near 128.
    t.redMultiplier = inner.redMultiplier * redMultiplier;
    t.greenMultiplier = inner.greenMultiplier * greenMultiplier;
    t.blueMultiplier = inner.blueMultiplier * blueMultiplier;
    t.alphaMultiplier = inner.alphaMultiplier * alphaMultiplier;
    t.redOffset = inner.redOffset * redMultiplier + redOffset;
    t.greenOffset = inner.greenOffset * greenMultiplier + greenOffset;
    t.blueOffset = inner.blueOffset * blueMultiplier + blueOffset;
    t.alphaOffset = inner.alphaOffset * alphaMultiplier + alphaOffset;
    return t;
}

bool ChannelTransform::isOpacityOnly() const {
    ChannelTransform withoutAlpha = *this;
    // Neutralising alphaMultiplier in a copy leaves the other seven fields to decide, so the
    // identity passes too and a non-zero alphaOffset fails.
    withoutAlpha.alphaMultiplier = 1;
    return withoutAlpha.isIdentity();
}

ColorMatrixValues ChannelTransform::toMatrix() const {
    auto f = [](double v) { return static_cast<float>(v); };
    // Row-major, five values per output channel: weights for red, green, blue and alpha, then the
    // offset in 0..255 units.
    return {f(redMultiplier),
            0,
            0,
            0,
            f(redOffset), //
            0,
            f(greenMultiplier),
            0,
            0,
            f(greenOffset), //
            0,
            0,
            f(blueMultiplier),
            0,
            f(blueOffset), //
            0,
            0,
            0,
            f(alphaMultiplier),
            f(alphaOffset)};
}

void applyChannelTransform(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint,
                           const ChannelTransform& transform) {
    applyColorMatrix(source, sourceRect, target, targetPoint, transform.toMatrix());
}

} // namespace platform
