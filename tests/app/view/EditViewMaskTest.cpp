/*
 * Checks how a painted mask takes up strokes and how its softened copy keeps up. Stamps gather in
 * a separate stroke bitmap, and a commit merges them into the mask, by painting or erasing, then
 * clears the stroke and returns the area it touched. That area can be handed on to soften only the
 * part that changed. Setting the mask, changing it whole or setting the hardness brings the
 * softened copy up to date without a further call. A reset has to come first, since it creates the
 * bitmaps.
 */
#include "app/view/EditViewMask.h"
#include "platform/display/Sprite.h"
#include "platform/raster/BoxBlur.h"
#include "platform/raster/PixelCopy.h"
#include "support/EditorTestSupport.h"

#include <cmath>

namespace {

using app::EditViewMask;
using editor_test::alphaAt;
using editor_test::makeBitmap;

// Both alphas run from 0 to 255.
struct MergeCase {
    int maskAlpha;
    int strokeAlpha;
};

class StrokeMergeTest : public testing::TestWithParam<MergeCase> {
protected:
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor. The same holds for fill, which returns a value.
    StrokeMergeTest() { EXPECT_TRUE(mask.reset(QSize(4, 3)).ok()); }

    // Every mask pixel at one alpha, and a stamp over the whole mask at another.
    // Returns the stroke's alpha as stamped.
    int fill(int maskAlpha, int strokeAlpha) {
        mask.setMaskData(makeBitmap(4, 3, static_cast<std::uint32_t>(maskAlpha) << 24 | 0xFF1E1Eu));
        platform::Sprite sheet;
        // The fill takes its alpha from 0 to 1, hence the division.
        sheet.graphics().beginFill(0xFF1E1E, strokeAlpha / 255.0);
        sheet.graphics().drawRect(0, 0, 4, 3);
        sheet.graphics().endFill();
        EXPECT_TRUE(mask.stamp(sheet, QTransform()).ok());
        // Drawing may round the alpha by one, so callers go on with the value that really arrived
        // in the stroke.
        const int stamped = alphaAt(*mask.strokeData(), 2, 1);
        EXPECT_NEAR(stamped, strokeAlpha, 1);
        return stamped;
    }

    EditViewMask mask;
};

TEST_P(StrokeMergeTest, PaintingLaysTheStrokeOverTheMask) {
    const MergeCase& c = GetParam();
    const double a = fill(c.maskAlpha, c.strokeAlpha) / 255.0;
    mask.commitStroke(false);
    const double m = c.maskAlpha / 255.0;
    // Source-over on alpha alone. For a mask of 128 and a stroke of 64: 0.251 + 0.502 × 0.749 =
    // 0.627, which is 160.
    EXPECT_NEAR(alphaAt(*mask.maskData(), 2, 1), std::lround(255 * (a + m * (1 - a))), 1);
    EXPECT_EQ(mask.strokeData()->getPixel32(2, 1), 0u) << "the stroke is cleared";
}

TEST_P(StrokeMergeTest, ErasingMultipliesTheMaskByWhatTheStrokeLeaves) {
    const MergeCase& c = GetParam();
    const int stamped = fill(c.maskAlpha, c.strokeAlpha);
    // True erases. With a mask of 128 and a stroke of 64, 128 × (1 − 0.251) leaves 96.
    mask.commitStroke(true);
    const int alpha = alphaAt(*mask.maskData(), 2, 1);
    EXPECT_NEAR(alpha, std::lround(c.maskAlpha * (1 - stamped / 255.0)), 1);
    // A fully transparent pixel shows no colour, so only the remaining ones are compared.
    if (alpha > 0) {
        EXPECT_EQ(mask.maskData()->getPixel32(2, 1) & 0xFFFFFFu, 0xFF1E1Eu) << "colours stay";
    }
    EXPECT_EQ(mask.strokeData()->getPixel32(2, 1), 0u);
}

// Empty, full and partial values on both sides; the last case has a stroke that adds nothing and
// must leave 90 as it was.
INSTANTIATE_TEST_SUITE_P(Alphas, StrokeMergeTest,
                         testing::Values(MergeCase{0, 0}, MergeCase{0, 255}, MergeCase{0, 128},
                                         MergeCase{128, 64}, MergeCase{255, 191}, MergeCase{255, 255},
                                         MergeCase{90, 0}));

TEST_P(StrokeMergeTest, TheWholeMaskChangesAtOnceAndItsSoftenedCopyFollows) {
    const int level = GetParam().maskAlpha;
    using Change = EditViewMask::WholeChange;
    // Each change with the alpha it must leave everywhere. Inverting 90 gives 165; the other two
    // do not depend on the level before.
    for (const auto& [change, expected] : {std::pair{Change::RevealAll, 255}, std::pair{Change::CoverAll, 0},
                                           std::pair{Change::Invert, 255 - level}}) {
        // Set anew for each change, since the one before has overwritten the mask.
        mask.setMaskData(makeBitmap(4, 3, static_cast<std::uint32_t>(level) << 24 | 0xFF1E1Eu));
        mask.changeWhole(change);
        for (const QPoint at : {QPoint(0, 0), QPoint(2, 1), QPoint(3, 2)}) {
            EXPECT_EQ(alphaAt(*mask.maskData(), at.x(), at.y()), expected) << level;
            EXPECT_EQ(alphaAt(*mask.softened(), at.x(), at.y()), expected) << "no hardness: the mask itself";
        }
    }
}

TEST(EditViewMaskTest, ResetMakesThreeTransparentBitmapsOfOneSize) {
    EditViewMask mask;
    ASSERT_TRUE(mask.reset(QSize(30, 20)).ok());
    for (const auto& bitmap : {mask.maskData(), mask.softened(), mask.strokeData()}) {
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->rect().size(), QSize(30, 20));
        EXPECT_EQ(bitmap->getPixel32(15, 10), 0u);
    }
    // Two bitmaps even while no softening applies, so that blurring the copy can't alter the mask.
    EXPECT_NE(mask.maskData(), mask.softened());
    ASSERT_TRUE(mask.reset(QSize(0, -4)).ok()) << "a canvas that is not laid out yet still gets a mask";
    // Sides of zero or less are raised to one pixel.
    EXPECT_EQ(mask.maskData()->rect().size(), QSize(1, 1));
}

TEST(EditViewMaskTest, SofteningIsABoxBlurByTheHardness) {
    EditViewMask mask;
    ASSERT_TRUE(mask.reset(QSize(40, 30)).ok());
    const auto painted = makeBitmap(40, 30, 0);
    // Covers x 10 to 21 and y 10 to 17, so 10 is the first column inside and 9 the last one
    // outside.
    platform::fillRect(*painted, QRect(10, 10, 12, 8), 0xFFFF1E1Eu);
    mask.setMaskData(painted);
    mask.setHardness(0);
    EXPECT_EQ(alphaAt(*mask.softened(), 10, 10), 255);
    EXPECT_EQ(alphaAt(*mask.softened(), 9, 10), 0);

    // No call to soften follows: the new hardness has to take effect by itself.
    mask.setHardness(6);
    platform::BitmapPtr expected = painted->cloneShared();
    // The hardness serves as the blur size in both directions. The expected copy starts from the
    // painted mask, never from an already softened one.
    ASSERT_TRUE(platform::applyBoxBlur(*expected, 6, 6).ok());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(mask.softened()->getPixel32(x, y), expected->getPixel32(x, y));
    // The edge gives up some alpha and the pixels outside receive it.
    EXPECT_LT(alphaAt(*mask.softened(), 10, 10), 255);
    EXPECT_GT(alphaAt(*mask.softened(), 8, 12), 0);
}

TEST(EditViewMaskTest, AMaskOfAnotherSizeIsAnchoredAtTheTopLeft) {
    EditViewMask mask;
    ASSERT_TRUE(mask.reset(QSize(40, 30)).ok());
    // Painted in plain red to show further down that only the alpha of a given mask is taken over.
    mask.setMaskData(makeBitmap(40, 30, 0xFFFF0000u));
    ASSERT_EQ(alphaAt(*mask.softened(), 35, 25), 255);

    const auto small = makeBitmap(10, 5, 0xFFFF0000u);
    mask.setMaskData(small);
    ASSERT_EQ(mask.maskData()->rect().size(), QSize(10, 5)) << "the mask keeps the given size";
    EXPECT_EQ(mask.maskData()->getPixel32(9, 4), 0xFFFF1E1Eu) << "its alpha, in the brush colour";
    // The softened copy keeps the size from the reset, whatever the size of the mask. Old content
    // must not show through where the smaller mask ends.
    EXPECT_EQ(mask.softened()->rect().size(), QSize(40, 30));
    EXPECT_EQ(alphaAt(*mask.softened(), 9, 4), 255);
    EXPECT_EQ(alphaAt(*mask.softened(), 10, 4), 0) << "beyond the given mask nothing is revealed";
    EXPECT_EQ(alphaAt(*mask.softened(), 35, 25), 0);

    const auto large = makeBitmap(80, 60, 0xFFFF0000u);
    mask.setMaskData(large);
    // The last pixel of the canvas: a larger mask fills it to the corner, and the rest of it has
    // no place there.
    EXPECT_EQ(alphaAt(*mask.softened(), 39, 29), 255);
}

// A stamp of a filled circle of `radius` at `at`, drawn as the canvas draws its stamps.
platform::Status stampCircle(EditViewMask& mask, QPointF at, double radius) {
    platform::Sprite dot;
    // Drawn around the origin; the transform given to the stamp moves it into place.
    dot.graphics().beginFill(0xFF1E1E);
    dot.graphics().drawCircle(0, 0, radius);
    dot.graphics().endFill();
    return mask.stamp(dot, QTransform::fromTranslate(at.x(), at.y()));
}

TEST(EditViewMaskTest, StampsGoIntoTheStrokeAndTheCommitTouchesOnlyTheirArea) {
    EditViewMask mask;
    ASSERT_TRUE(mask.reset(QSize(120, 80)).ok());
    mask.setMaskData(makeBitmap(120, 80, 0x80FF1E1Eu));
    ASSERT_TRUE(stampCircle(mask, {30, 30}, 6).ok());
    ASSERT_TRUE(stampCircle(mask, {50, 40}, 6).ok());
    EXPECT_EQ(alphaAt(*mask.strokeData(), 30, 30), 255);
    EXPECT_EQ(alphaAt(*mask.maskData(), 30, 30), 128) << "the mask changes at the commit only";
    const QRect area = mask.commitStroke(false);
    // The smallest box around both circles: from 30 − 6 = 24 on both axes to 50 + 6 = 56 across
    // and 40 + 6 = 46 down.
    EXPECT_TRUE(area.contains(QRect(24, 24, 32, 22))) << "both stamps";
    // The area is bounded by the stamps and does not simply cover the whole mask.
    EXPECT_FALSE(area.contains(QPoint(80, 60)));
    EXPECT_EQ(alphaAt(*mask.maskData(), 30, 30), 255);
    EXPECT_EQ(alphaAt(*mask.maskData(), 50, 40), 255);
    EXPECT_EQ(alphaAt(*mask.maskData(), 100, 70), 128);
    EXPECT_EQ(alphaAt(*mask.strokeData(), 30, 30), 0);
    EXPECT_TRUE(mask.commitStroke(false).isEmpty()) << "nothing stamped since";
}

class RegionSoftenTest : public testing::TestWithParam<int> {};

TEST_P(RegionSoftenTest, GivesExactlyWhatSofteningTheWholeMaskGives) {
    const int hardness = GetParam();
    EditViewMask whole;
    EditViewMask part;
    for (EditViewMask* mask : {&whole, &part}) {
        ASSERT_TRUE(mask->reset(QSize(160, 100)).ok());
        mask->setHardness(hardness);
        ASSERT_TRUE(stampCircle(*mask, {40, 50}, 15).ok());
        ASSERT_TRUE(stampCircle(*mask, {150, 95}, 10).ok()); // across the mask's corner
        // Blurring carries alpha past the committed area, so softening a part must also refresh a
        // margin around it. Without that, the pixels just outside would differ from the whole
        // result.
        mask->soften(mask->commitStroke(false));
    }
    // The first was softened again whole; the second only where its stroke reached.
    whole.soften();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(part.softened()->getPixel32(x, y), whole.softened()->getPixel32(x, y))
                << "at " << x << ", " << y;
    // Two blank copies would also be equal, so make sure something was painted.
    EXPECT_GT(alphaAt(*part.softened(), 40, 50), 0);
}

// From no blur at all to a size above the 30-pixel width of the larger circle.
INSTANTIATE_TEST_SUITE_P(Hardness, RegionSoftenTest, testing::Values(0, 1, 2, 5, 10, 31));

TEST(EditViewMaskTest, BeforeTheFirstPhotoNothingHappens) {
    // Never reset, so it has no bitmaps; every call below has to cope with that.
    EditViewMask mask;
    mask.setHardness(5);
    mask.soften();
    mask.soften(QRect(0, 0, 3, 3));
    EXPECT_TRUE(mask.commitStroke(false).isEmpty());
    mask.setMaskData(makeBitmap(4, 4, 0xFF000000u));
    EXPECT_FALSE(mask.softened());
    // The hardness is remembered even though there was nothing to soften yet.
    EXPECT_EQ(mask.hardness(), 5);
}

} // namespace
