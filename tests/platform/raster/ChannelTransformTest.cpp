/*
 * Checks applyChannelTransform against a per-pixel model worked out in doubles. The parameterized
 * cases send one row of noise through both the bitmap code and reference(), then compare the two
 * within one step per channel. The separate tests pin finer points: a full tint is exact, pixels
 * outside the rectangle stay as they were, and isOpacityOnly() tells a plain alpha multiplier from
 * a tint or an alpha offset.
 */
#include "platform/raster/ChannelTransform.h"

#include "support/ImagingTestSupport.h"

#include <cmath>

using namespace platform;
using namespace imagingtest;

namespace {

std::uint32_t reference(std::uint32_t p, const ChannelTransform& t) {
    // Clamping comes before rounding, so the result fits a byte: red 200 with multiplier 1.5 and
    // offset -40 gives 260, which is cut to 255.
    auto apply = [](int v, double m, double o) {
        return static_cast<int>(std::lround(std::clamp(v * m + o, 0.0, 255.0)));
    };
    return argb(apply(channel(p, 3), t.alphaMultiplier, t.alphaOffset),
                apply(channel(p, 2), t.redMultiplier, t.redOffset),
                apply(channel(p, 1), t.greenMultiplier, t.greenOffset),
                apply(channel(p, 0), t.blueMultiplier, t.blueOffset));
}

struct TransformCase {
    const char* name;
    ChannelTransform transform;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const TransformCase& c, std::ostream* out) {
    *out << c.name;
}

class ChannelTransformCases : public testing::TestWithParam<TransformCase> {};

TEST_P(ChannelTransformCases, MatchesMultiplyThenAddWithinOne) {
    const Pixels in = noise(70, 21);
    Bitmap bitmap = makeBitmap(70, 1, in);
    applyChannelTransform(bitmap, bitmap.rect(), GetParam().transform);
    Pixels expected;
    for (auto p : in)
        expected.push_back(reference(p, GetParam().transform));
    EXPECT_TRUE(visiblePixelsNear(pixelsOf(bitmap), expected, 70, 1));
}

// Blue is inverted by -1 and 255, so 200 becomes 55. Alpha 0 becomes 20, so fully transparent
// input turns visible.
ChannelTransform multipliersAndOffsets() {
    ChannelTransform t;
    t.redMultiplier = 1.5;
    t.greenMultiplier = 0.25;
    t.blueMultiplier = -1;
    t.alphaMultiplier = 0.5;
    t.redOffset = -40;
    t.greenOffset = 100;
    t.blueOffset = 255;
    t.alphaOffset = 20;
    return t;
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, ChannelTransformCases,
                         testing::Values(TransformCase{"identity", {}},
                                         TransformCase{"multipliersAndOffsets", multipliersAndOffsets()},
                                         TransformCase{"halfTint", ChannelTransform::tint(0x3366CC, 0.5)},
                                         TransformCase{"opacity", ChannelTransform::opacity(0.3)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChannelTransform, FullTintReplacesColoursAndKeepsAlpha) {
    const Pixels in = noise(30, 4);
    Bitmap bitmap = makeBitmap(30, 1, in);
    applyChannelTransform(bitmap, bitmap.rect(), ChannelTransform::tint(0xFF8000));
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(bitmap.getPixel32(int(i), 0), (in[i] & 0xFF000000u) | 0xFF8000u);
}

TEST(ChannelTransform, OnlyTheRectangleChanges) {
    Bitmap bitmap = filled(4, 4, 0xFF808080u);
    // The rectangle spans rows 1 to 5 of a four-row bitmap, so it must be cut to rows 1 to 3.
    applyChannelTransform(bitmap, QRect(1, 1, 2, 5), ChannelTransform::tint(0x000000));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bitmap.getPixel32(x, y), x >= 1 && x <= 2 && y >= 1 ? 0xFF000000u : 0xFF808080u);
}

TEST(ChannelTransform, OpacityOnlyIsRecognised) {
    EXPECT_TRUE(ChannelTransform{}.isOpacityOnly());
    EXPECT_TRUE(ChannelTransform::opacity(0.4).isOpacityOnly());
    EXPECT_FALSE(ChannelTransform::tint(0x102030, 0.1).isOpacityOnly());
    ChannelTransform offset;
    // An alpha offset alone is enough to rule out the opacity-only case, even with every
    // multiplier at its default.
    offset.alphaOffset = 1;
    EXPECT_FALSE(offset.isOpacityOnly());
}

} // namespace
