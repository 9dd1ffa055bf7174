/*
 * Checks how a brush size picks a named part of a brush set, what Brushes::getBrush hands out, and
 * how app::Brush takes its size from its artwork. Each getBrush call makes a new record, but
 * records of the same part share one sprite, so the tests compare sprite pointers to tell whether
 * two requests reached the same part.
 */
#include "app/assets/Brushes.h"
#include "platform/display/Sprite.h"

#include <gtest/gtest.h>

namespace {

using app::Brushes;

struct PartCase {
    int size;
    const char* part;
};

class BrushPartNameTest : public testing::TestWithParam<PartCase> {};

TEST_P(BrushPartNameTest, IsBrushFollowedBySizeLessOne) {
    EXPECT_EQ(Brushes::partName(GetParam().size), QString::fromLatin1(GetParam().part));
}

// The part number is the size less one, held at 0 from below: 3 gives brush2, while 0 and -3 both
// give brush0. Sizes above 5 are checked through getBrush further down.
INSTANTIATE_TEST_SUITE_P(Sizes, BrushPartNameTest,
                         testing::Values(PartCase{-3, "brush0"}, PartCase{0, "brush0"}, PartCase{1, "brush0"},
                                         PartCase{3, "brush2"}, PartCase{5, "brush4"}));

TEST(BrushesTest, SizesZeroAndOneShareTheSmallestPart) {
    const auto zero = Brushes::getBrush(Brushes::ROUND, 0);
    const auto one = Brushes::getBrush(Brushes::ROUND, 1);
    ASSERT_TRUE(zero->sprite());
    EXPECT_EQ(zero->sprite(), one->sprite());
    EXPECT_EQ(zero->sprite()->name(), QStringLiteral("brush0"));
}

TEST(BrushesTest, TheDefaultSizeIsThree) {
    EXPECT_EQ(Brushes::getBrush(Brushes::SQUARE)->sprite(), Brushes::getBrush(Brushes::SQUARE, 3)->sprite());
    EXPECT_EQ(Brushes::getBrush(Brushes::SQUARE)->sprite()->name(), QStringLiteral("brush2"));
}

TEST(BrushesTest, EveryCallMakesANewRecordOnTheSamePart) {
    const auto first = Brushes::getBrush(Brushes::DIAMOND, 4);
    const auto second = Brushes::getBrush(Brushes::DIAMOND, 4);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->sprite(), second->sprite());
    EXPECT_EQ(first->width(), second->width());
}

TEST(BrushesTest, EachSetHoldsFiveGrowingSquareStamps) {
    for (const QString& type : {Brushes::ROUND, Brushes::SQUARE, Brushes::DIAMOND}) {
        // Starts again at 0 for each set, so the smallest stamp must have some width and each
        // later one must be strictly wider.
        int previous = 0;
        for (int size = 1; size <= 5; ++size) {
            const auto brush = Brushes::getBrush(type, size);
            SCOPED_TRACE(type.toStdString() + " " + std::to_string(size));
            EXPECT_GT(brush->width(), previous);
            EXPECT_EQ(brush->width(), brush->height());
            previous = brush->width();
        }
    }
}

TEST(BrushesTest, TheStampIsCentredOnItsOrigin) {
    const auto brush = Brushes::getBrush(Brushes::ROUND, 5);
    // Measured in the sprite's own coordinates, so the sprite's position and scale play no part.
    const QRectF bounds = brush->sprite()->getBounds(brush->sprite().get());
    EXPECT_NEAR(bounds.center().x(), 0, 0.5);
    EXPECT_NEAR(bounds.center().y(), 0, 0.5);
}

// An unknown type falls back to the round set at the same size, and a size past the end falls back
// to the largest part, so 9 paints as 5.
TEST(BrushesTest, AnUnknownTypeOrSizePaintsWithAStandIn) {
    const auto unknownType = Brushes::getBrush(QStringLiteral("star"), 2);
    ASSERT_TRUE(unknownType->sprite());
    EXPECT_EQ(unknownType->sprite(), Brushes::getBrush(Brushes::ROUND, 2)->sprite());

    const auto tooLarge = Brushes::getBrush(Brushes::SQUARE, 9);
    ASSERT_TRUE(tooLarge->sprite());
    EXPECT_EQ(tooLarge->sprite(), Brushes::getBrush(Brushes::SQUARE, 5)->sprite());
    EXPECT_GT(tooLarge->width(), 0);
}

TEST(BrushTest, TakesTheArtworksSizeWhenMadeAndKeepsIt) {
    auto sprite = std::make_shared<platform::Sprite>();
    sprite->graphics().beginFill(0xFF0000);
    // The fractions are cut off, not rounded: 10.8 by 6.9 gives 10 by 6, where rounding would give
    // 11 by 7. Starting at (-5, -3) shows that the extent is measured and not the right or bottom
    // edge, which lie at 5.8 and 3.9.
    sprite->graphics().drawRect(-5, -3, 10.8, 6.9);
    sprite->graphics().endFill();
    const app::Brush brush(sprite);
    EXPECT_EQ(brush.width(), 10);
    EXPECT_EQ(brush.height(), 6);
    sprite->setScale(3);
    EXPECT_EQ(brush.width(), 10);

    const app::Brush none(nullptr);
    EXPECT_EQ(none.width(), 0);
    EXPECT_EQ(none.height(), 0);
}

} // namespace
