/*
 * Checks the conversion from sRGB pixels to CIELAB at three levels. Single colours are compared
 * with published values, the colour difference with a distance worked by hand, and a whole
 * converted bitmap with the single-colour function pixel by pixel. The image test therefore relies
 * on the first table for its absolute correctness.
 */
#include "platform/raster/LabImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using platform::LabColour;

struct LabCase {
    const char* name;
    std::uint32_t argb;
    LabColour expected; // published sRGB → CIELAB (D65) values
};

class ToLabTest : public testing::TestWithParam<LabCase> {};

// The tolerance of 0.02 leaves room for single-precision arithmetic and for rounding in the
// published figures.
TEST_P(ToLabTest, MatchesThePublishedValues) {
    const LabCase& c = GetParam();
    const LabColour lab = platform::toLab(c.argb);
    EXPECT_NEAR(lab.L, c.expected.L, 0.02);
    EXPECT_NEAR(lab.a, c.expected.a, 0.02);
    EXPECT_NEAR(lab.b, c.expected.b, 0.02);
}

// For nearBlack, 1 / 255 / 12.92 = 0.000304 in linear light, and 903.3 times that gives L = 0.274.
// The last case repeats red with alpha 0 and must give the same values.
INSTANTIATE_TEST_SUITE_P(
    Colours, ToLabTest,
    testing::Values(LabCase{"white", 0xFFFFFFFFu, {100, 0, 0}}, LabCase{"black", 0xFF000000u, {0, 0, 0}},
                    LabCase{"red", 0xFFFF0000u, {53.2408f, 80.0925f, 67.2032f}},
                    LabCase{"green", 0xFF00FF00u, {87.7347f, -86.1827f, 83.1793f}},
                    LabCase{"blue", 0xFF0000FFu, {32.2970f, 79.1875f, -107.8602f}},
                    LabCase{"midGrey", 0xFF808080u, {53.5850f, 0, 0}},
                    // On the curve's straight part near black.
                    LabCase{"nearBlack", 0xFF010101u, {0.2742f, 0, 0}},
                    LabCase{"alphaIsIgnored", 0x00FF0000u, {53.2408f, 80.0925f, 67.2032f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeltaE76Test, IsTheStraightDistanceInLab) {
    // The differences are 3, 4 and 0, so the distance is √(9 + 16) = 5; a forgotten square root
    // would give 25.
    EXPECT_FLOAT_EQ(platform::deltaE76({50, 10, -10}, {53, 14, -10}), 5);
    EXPECT_FLOAT_EQ(platform::deltaE76({20, 0, 0}, {20, 0, 0}), 0);
}

TEST(LabImageTest, HoldsEachPixelsLabValueInPlanesOfItsSize) {
    auto made = platform::Bitmap::create(37, 5, true, 0xFF000000u); // an odd width: a vector tail
    ASSERT_TRUE(made.ok());
    platform::Bitmap& bitmap = *made;
    // Each channel stays within its byte: x · 7 reaches 252, y · 50 reaches 200 and x · y reaches
    // 144. No term spills into its neighbour, and each pixel gets its own colour.
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            bitmap.setPixel32(
                x, y, 0xFF000000u | static_cast<std::uint32_t>(x * 7 << 16 | y * 50 << 8 | (x * y) % 256));
    const auto lab = platform::LabImage::fromBitmap(bitmap);
    ASSERT_TRUE(lab.ok());
    // The sizes are asserted, not just expected, because the loop below indexes the plane with
    // them.
    ASSERT_EQ(lab->width(), 37);
    ASSERT_EQ(lab->height(), 5);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const LabColour expected = platform::toLab(bitmap.getPixel32(x, y));
            const LabColour got = lab->at(x, y);
            EXPECT_FLOAT_EQ(got.L, expected.L) << x << "," << y;
            EXPECT_FLOAT_EQ(got.a, expected.a) << x << "," << y;
            EXPECT_FLOAT_EQ(got.b, expected.b) << x << "," << y;
            // Reads the plane directly as well as through at(), which fixes the layout: rows
            // follow one another with no padding, so pixel (x, y) is at y · 37 + x.
            EXPECT_FLOAT_EQ(lab->L()[y * 37 + x], got.L);
        }
}

// An empty bitmap is a success with nothing in it, not an error, and reading outside the image
// must return a value instead of touching memory.
TEST(LabImageTest, AnEmptyBitmapGivesAnEmptyImage) {
    const auto lab = platform::LabImage::fromBitmap(platform::Bitmap());
    ASSERT_TRUE(lab.ok());
    EXPECT_TRUE(lab->isEmpty());
    EXPECT_FLOAT_EQ(lab->at(0, 0).L, 0) << "outside reads as black";
}

} // namespace
