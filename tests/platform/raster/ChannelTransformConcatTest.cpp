/*
 * Checks a transform's multiply-then-add arithmetic on bare numbers, with no bitmap involved. The
 * helper clamps to 0..255 but does not round, so a fractional error would show up in the
 * comparisons.
 */
#include "platform/raster/ChannelTransform.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Applies a transform to one channel value the way the renderer does.
double apply(double value, double multiplier, double offset) {
    return std::clamp(value * multiplier + offset, 0.0, 255.0);
}

} // namespace

TEST(ChannelTransform, TintReplacesColourAndKeepsAlpha) {
    const ChannelTransform t = ChannelTransform::tint(0x639AD2);
    // Equal results for three different inputs show that a tint takes nothing from the old colour.
    for (const double in : {0.0, 77.0, 255.0}) {
        EXPECT_EQ(apply(in, t.redMultiplier, t.redOffset), 0x63);
        EXPECT_EQ(apply(in, t.greenMultiplier, t.greenOffset), 0x9A);
        EXPECT_EQ(apply(in, t.blueMultiplier, t.blueOffset), 0xD2);
        EXPECT_EQ(apply(in, t.alphaMultiplier, t.alphaOffset), in);
    }
    EXPECT_FALSE(t.isIdentity());
    EXPECT_TRUE(ChannelTransform{}.isIdentity());
}

TEST(ChannelTransform, ConcatAppliesTheInnerFirst) {
    ChannelTransform inner;
    inner.redMultiplier = 0.5;
    inner.redOffset = 10;
    ChannelTransform outer;
    outer.redMultiplier = 2;
    outer.redOffset = -5;
    const ChannelTransform both = outer.concat(inner);
    for (const double in : {0.0, 40.0, 100.0}) {
        // An input of 40 gives 40 * 0.5 + 10 = 30, then 30 * 2 - 5 = 55. None of the inputs hits a
        // clamp between the two steps; a single merged transform could not reproduce such a clamp.
        const double stepwise = apply(apply(in, 0.5, 10), 2, -5);
        EXPECT_DOUBLE_EQ(apply(in, both.redMultiplier, both.redOffset), stepwise);
    }
    // A tint over anything is that tint.
    const ChannelTransform tinted = ChannelTransform::tint(0xFFFFFF).concat(inner);
    EXPECT_EQ(apply(33, tinted.redMultiplier, tinted.redOffset), 255);
}
