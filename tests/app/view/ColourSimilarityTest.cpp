#include "app/view/ColourSimilarity.h"

#include "platform/raster/LabImage.h"
#include "support/TwoColourFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using app::ColourSimilarity;
using support::TwoColourFixture;

struct WeightCase {
    const char* name;
    float distance;
    float threshold;
    float expected;
};

class SimilarityWeightTest : public testing::TestWithParam<WeightCase> {};

TEST_P(SimilarityWeightTest, IsOneUpToTheThresholdAndFallsSmoothlyToZeroOverTheSoftBand) {
    const WeightCase& c = GetParam();
    EXPECT_NEAR(ColourSimilarity::weight(c.distance, c.threshold), c.expected, 1e-6);
}

// Threshold 20: the soft band runs from 20 to 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimilarityWeightTest,
    testing::Values(WeightCase{"sameColour", 0, 20, 1}, WeightCase{"atTheThreshold", 20, 20, 1},
                    WeightCase{"aQuarterIn", 22.5f, 20, 1 - 0.15625f}, WeightCase{"halfWay", 25, 20, 0.5f},
                    WeightCase{"threeQuartersIn", 27.5f, 20, 0.15625f}, WeightCase{"bandsEnd", 30, 20, 0},
                    WeightCase{"farBeyond", 90, 20, 0}, WeightCase{"zeroThresholdKeepsOnlyTheSame", 0, 0, 1},
                    WeightCase{"zeroThresholdDropsTheRest", 0.01f, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimilarityWeightTest, TheThresholdGrowsWithTheSquareOfTheTolerance) {
    EXPECT_FLOAT_EQ(ColourSimilarity::thresholdFor(1), ColourSimilarity::kWidestDeltaE);
    EXPECT_FLOAT_EQ(ColourSimilarity::thresholdFor(0.5), ColourSimilarity::kWidestDeltaE / 4);
    EXPECT_FLOAT_EQ(ColourSimilarity::thresholdFor(0), 0);
    EXPECT_FLOAT_EQ(ColourSimilarity::thresholdFor(7), ColourSimilarity::kWidestDeltaE) << "cut to 1";
}

class ColourSimilarityTest : public testing::Test {
protected:
    // The fixture on a mask grid of half its size, as the canvas lays it.
    ColourSimilarityTest() { similarity.setPicture(TwoColourFixture::make(), kMask); }

    static constexpr QSize kMask{298, 224};
    static std::shared_ptr<platform::Bitmap> opaqueStamp(QSize size) {
        return platform::Bitmap::createShared(size.width(), size.height(), true, 0xFFFF1E1Eu).value();
    }
    // A clear stroke layer over a mask grid of `size`.
    static std::shared_ptr<platform::Bitmap> clearStroke(QSize size = kMask) {
        return platform::Bitmap::createShared(size.width(), size.height(), true, 0).value();
    }
    ColourSimilarity similarity;
};

TEST_F(ColourSimilarityTest, NothingIsWeighedWithoutAPhotoOrWithTheToleranceOff) {
    ColourSimilarity empty;
    EXPECT_FALSE(empty.begin(QPointF(10, 10), 20, 0.5).ok());
    EXPECT_FALSE(empty.active());
    EXPECT_FALSE(similarity.begin(QPointF(150, 112), 20, 0).ok());
    EXPECT_FALSE(similarity.active());
    const auto stroke = clearStroke();
    similarity.layOver(*opaqueStamp(QSize(20, 20)), *stroke, QRect(140, 100, 20, 20));
    EXPECT_EQ(stroke->getPixel32(145, 105), 0u) << "an inactive weighing lays nothing";
}

TEST_F(ColourSimilarityTest, TheReferenceIsTheMeanUnderTheInnerThirdOfTheBrush) {
    // Mask (150, 112) is the disc's centre. A 30-pixel brush averages within
    // 10 mask pixels, all disc.
    ASSERT_TRUE(similarity.begin(QPointF(150, 112), 30, 0.5).ok());
    ASSERT_TRUE(similarity.reference().has_value());
    const platform::LabColour disc = platform::toLab(TwoColourFixture::kDisc);
    EXPECT_LT(platform::deltaE76(*similarity.reference(), disc), 0.5);

    // Just outside the disc (its edge lies 55 mask pixels right of the
    // centre): a brush of radius 9 keeps its third, 3 pixels, in the field...
    ASSERT_TRUE(similarity.begin(QPointF(150 + 59, 112), 9, 0.5).ok());
    const platform::LabColour field = platform::toLab(TwoColourFixture::kField);
    EXPECT_LT(platform::deltaE76(*similarity.reference(), field), 0.5);
    // ...and one of radius 30 reaches 10 pixels, over the edge: a mix.
    ASSERT_TRUE(similarity.begin(QPointF(150 + 59, 112), 30, 0.5).ok());
    EXPECT_GT(platform::deltaE76(*similarity.reference(), field), 5);
    EXPECT_GT(platform::deltaE76(*similarity.reference(), disc), 5);
    similarity.end();
    EXPECT_FALSE(similarity.active());
}

TEST_F(ColourSimilarityTest, AStampKeepsItsAlphaOnTheReferenceColourAndLosesItBeyondTheSoftBand) {
    const QRect area(120, 80, 120, 64); // across the disc's right edge at mask x 205
    for (const bool startOnDisc : {true, false}) {
        SCOPED_TRACE(startOnDisc ? "on the disc" : "on the field");
        ASSERT_TRUE(similarity.begin(startOnDisc ? QPointF(150, 112) : QPointF(260, 112), 20, 0.5).ok());
        const auto stroke = clearStroke();
        similarity.layOver(*opaqueStamp(area.size()), *stroke, area);
        int kept = 0;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                const std::uint32_t pixel = stroke->getPixel32(area.x() + x, area.y() + y);
                if (pixel >> 24) {
                    EXPECT_EQ(pixel & 0xFFFFFFu, 0xFF1E1Eu) << "the stamp's colour";
                }
                // The photo pixel this mask pixel reads: the centre of its 2 × 2.
                const bool disc = TwoColourFixture::inDisc((area.x() + x) * 2 + 1, (area.y() + y) * 2 + 1);
                const int alpha = static_cast<int>(pixel >> 24);
                if (disc == startOnDisc) {
                    EXPECT_EQ(alpha, 255) << x << "," << y;
                    ++kept;
                } else {
                    EXPECT_EQ(alpha, 0) << x << "," << y;
                }
            }
        EXPECT_GT(kept, 500) << "both colours lie in the area";
        EXPECT_LT(kept, area.width() * area.height() - 500);
    }
}

TEST_F(ColourSimilarityTest, PixelsInTheSoftBandKeepPartOfTheStamp) {
    // Two colours 25 ΔE-ish apart on a 2-pixel picture, mask grid 1:1.
    auto picture = platform::Bitmap::createShared(2, 1, true, 0xFF808080u).value();
    picture->setPixel32(1, 0, 0xFFB0A070u);
    const float distance = platform::deltaE76(platform::toLab(0xFF808080u), platform::toLab(0xFFB0A070u));
    ColourSimilarity local;
    local.setPicture(picture, QSize(2, 1));
    // A threshold 80 % of the distance: the second pixel lies inside the band.
    const double tolerance = std::sqrt(distance / 1.2 / ColourSimilarity::kWidestDeltaE);
    ASSERT_TRUE(local.begin(QPointF(0.5, 0.5), 1, tolerance).ok());
    const auto stroke = clearStroke(QSize(2, 1));
    local.layOver(*opaqueStamp(QSize(2, 1)), *stroke, QRect(0, 0, 2, 1));
    EXPECT_EQ(stroke->getPixel32(0, 0) >> 24, 255u);
    const float w = ColourSimilarity::weight(distance, ColourSimilarity::thresholdFor(tolerance));
    ASSERT_GT(w, 0.05f);
    ASSERT_LT(w, 0.95f);
    EXPECT_NEAR(static_cast<double>(stroke->getPixel32(1, 0) >> 24), 255.0 * w, 1.0);
}

TEST_F(ColourSimilarityTest, AWeighedStampAddsUpOverTheStrokeAsSourceOver) {
    ASSERT_TRUE(similarity.begin(QPointF(260, 112), 20, 0.5).ok());
    // Over a half-covered stroke: a = a_stamp + a_stroke × (1 − a_stamp), the
    // colours mixed by those shares.
    const auto stroke =
        platform::Bitmap::createShared(kMask.width(), kMask.height(), true, 0x800000FFu).value();
    const auto stamp = platform::Bitmap::createShared(8, 8, true, 0x80FF0000u).value();
    similarity.layOver(*stamp, *stroke, QRect(250, 110, 8, 8));
    const std::uint32_t mixed = stroke->getPixel32(252, 112); // field, like the reference: w = 1
    EXPECT_NEAR(static_cast<int>(mixed >> 24), 192, 1);
    EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 170, 1);
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 85, 1);
    EXPECT_EQ(stroke->getPixel32(249, 112), 0x800000FFu) << "outside the area";
    // Over the disc (w = 0) the stroke stays as it was.
    ASSERT_TRUE(similarity.begin(QPointF(150, 112), 20, 0.5).ok());
    const auto second =
        platform::Bitmap::createShared(kMask.width(), kMask.height(), true, 0x800000FFu).value();
    similarity.layOver(*stamp, *second, QRect(250, 110, 8, 8));
    EXPECT_EQ(second->getPixel32(252, 112), 0x800000FFu);
}

TEST_F(ColourSimilarityTest, OnlyTheMaskGridIsTouched) {
    ASSERT_TRUE(similarity.begin(QPointF(260, 112), 20, 0.5).ok());
    // The stamp hangs over the mask's right and bottom edges; the stroke is
    // larger than the grid (it never is in the canvas), so that a write
    // beyond the grid would show.
    const auto stroke = clearStroke(QSize(kMask.width() + 40, kMask.height() + 40));
    similarity.layOver(*opaqueStamp(QSize(40, 40)), *stroke,
                       QRect(kMask.width() - 20, kMask.height() - 20, 40, 40));
    EXPECT_EQ(stroke->getPixel32(kMask.width() - 15, kMask.height() - 15) >> 24, 255u)
        << "field, like the reference";
    EXPECT_EQ(stroke->getPixel32(kMask.width() + 10, kMask.height() + 10), 0u)
        << "beyond the grid: untouched";
}

TEST_F(ColourSimilarityTest, TheWholeGridIsWeighedAsOneOpaqueStampOverItWouldBe) {
    ASSERT_TRUE(similarity.begin(QPointF(150, 112), 20, 0.5).ok());
    const auto whole = clearStroke(QSize(kMask.width() + 20, kMask.height() + 20));
    EXPECT_EQ(similarity.layOverWhole(0xFF1E1Eu, *whole), QRect(QPoint(0, 0), kMask));
    const auto stamped = clearStroke(QSize(kMask.width() + 20, kMask.height() + 20));
    similarity.layOver(*opaqueStamp(kMask), *stamped, QRect(QPoint(0, 0), kMask));
    EXPECT_EQ(whole->image(), stamped->image());
    EXPECT_EQ(whole->getPixel32(150, 112), 0xFFFF1E1Eu) << "the disc";
    EXPECT_EQ(whole->getPixel32(10, 10) >> 24, 0u) << "the field";
    EXPECT_EQ(whole->getPixel32(kMask.width() + 5, 10), 0u) << "beyond the grid: untouched";

    similarity.end();
    EXPECT_TRUE(similarity.layOverWhole(0xFF1E1Eu, *whole).isEmpty()) << "no stroke is active";
}

} // namespace
