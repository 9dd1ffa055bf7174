/*
 * Checks how a picture is scaled and placed inside a component's box. With clipping the larger of
 * the two box-to-picture ratios is used so the box is covered; without it the smaller one is used
 * so the whole picture fits. The scale is capped at 4, and centring puts half the remaining space,
 * which may be negative, on each side. The box is kept when pixels are replaced or removed, and
 * changes of mode or size refit the picture at once.
 */
#include "app/lib/components/Image.h"
#include "platform/display/Shape.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A failed allocation is recorded as a test failure and null is returned, which the component
// would treat as having no picture.
platform::BitmapPtr pixels(int width, int height) {
    auto made = platform::Bitmap::createShared(width, height);
    EXPECT_TRUE(made.ok());
    return made.ok() ? std::move(made.value()) : nullptr;
}

struct FitCase {
    const char* name;
    int pixelWidth, pixelHeight;
    int boxWidth, boxHeight;
    bool clip;
    bool centre;
    // Expected values for the inner bitmap, relative to the component. One scale serves both axes,
    // so the proportions are kept.
    double scale;
    double x, y;
    // What reading the component's size gives.
    double width, height;
};

class ImageFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(ImageFitTest, ScalesAndPlacesThePicture) {
    const FitCase& c = GetParam();
    app::Image image;
    image.setClipEdges(c.clip);
    image.setCenterImage(c.centre);
    image.setSize(c.boxWidth, c.boxHeight);
    image.setBitmapData(pixels(c.pixelWidth, c.pixelHeight));
    const auto& inner = image.bitmap();
    // The lines below dereference the inner bitmap, so the test stops here if there is none.
    ASSERT_TRUE(inner);
    EXPECT_DOUBLE_EQ(inner->scaleX(), c.scale);
    EXPECT_DOUBLE_EQ(inner->scaleY(), c.scale);
    EXPECT_DOUBLE_EQ(inner->x(), c.x);
    EXPECT_DOUBLE_EQ(inner->y(), c.y);
    EXPECT_DOUBLE_EQ(image.width(), c.width);
    EXPECT_DOUBLE_EQ(image.height(), c.height);
}

// In coverTall the ratios are 200/100 = 2 and 200/400 = 0.5. Covering takes 2, the picture becomes
// 200 × 800, and centring gives y = (200 − 800) / 2 = −300. In fitWide the ratios are 0.5 and 1;
// fitting takes 0.5, which leaves 100 × 50 at y = 25. The capped cases would need a scale of 8.
INSTANTIATE_TEST_SUITE_P(Examples, ImageFitTest,
                         testing::Values(
                             // The cap of 4 holds in both modes.
                             FitCase{"coverCappedAtFour", 50, 50, 400, 400, true, true, 4, 100, 100, 400,
                                     400},
                             FitCase{"fitCappedAtFour", 50, 50, 400, 400, false, true, 4, 100, 100, 200, 200},
                             // Covering crops the sides; only the box is visible.
                             FitCase{"coverWide", 200, 100, 100, 100, true, true, 1, -50, 0, 100, 100},
                             // Fitting letterboxes; the size read is the picture's.
                             FitCase{"fitWide", 200, 100, 100, 100, false, true, 0.5, 0, 25, 100, 50},
                             FitCase{"fitWideTopLeft", 200, 100, 100, 100, false, false, 0.5, 0, 0, 100, 50},
                             FitCase{"coverTall", 100, 400, 200, 200, true, true, 2, 0, -300, 200, 200}),
                         [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

TEST(Image, WithoutABoxTheFirstPictureGivesTheBoxAtScaleOne) {
    app::Image image;
    image.setBitmapData(pixels(120, 80));
    EXPECT_EQ(image.boxWidth(), 120);
    EXPECT_EQ(image.boxHeight(), 80);
    EXPECT_DOUBLE_EQ(image.bitmap()->scaleX(), 1);
    EXPECT_DOUBLE_EQ(image.bitmap()->x(), 0);
    EXPECT_DOUBLE_EQ(image.width(), 120);
}

TEST(Image, AssigningNothingKeepsTheBoxTheInnerBitmapAndItsPlacement) {
    app::Image image;
    image.setClipEdges(false);
    image.setSize(100, 100);
    image.setBitmapData(pixels(200, 100));
    const auto inner = image.bitmap();
    // Removing the pixels does not refit: the earlier scale of 0.5 and the offset (100 − 50) / 2 =
    // 25 stay in place.
    image.setBitmapData(nullptr);
    EXPECT_EQ(image.bitmap(), inner);
    EXPECT_FALSE(image.bitmapData());
    EXPECT_EQ(image.boxWidth(), 100);
    EXPECT_DOUBLE_EQ(inner->scaleX(), 0.5);
    EXPECT_DOUBLE_EQ(inner->y(), 25);
}

// The first picture gets scale 2 and the second scale 1, so both cover 400 × 200 at y = 50. The
// inner bitmap must stay the same object, because a mask set on it would otherwise be lost.
TEST(Image, NewPixelsOfAnotherSizeAreRefittedIntoTheSameBoxAndKeepTheInnerBitmap) {
    app::Image image;
    image.setClipEdges(false);
    image.setSize(400, 300);
    image.setBitmapData(pixels(200, 100));
    const auto inner = image.bitmap();
    auto mask = std::make_shared<platform::Shape>();
    inner->setMask(mask);
    const QRectF before = inner->getBounds(&image);

    image.setBitmapData(pixels(400, 200));
    EXPECT_EQ(image.bitmap(), inner);
    EXPECT_EQ(inner->mask(), mask);
    EXPECT_EQ(inner->getBounds(&image), before);
    EXPECT_DOUBLE_EQ(inner->scaleX(), 1);
}

// While there are no pixels, a clipping component draws a shim into its own graphics so that its
// size can be read. Clipping is the initial mode, as the test does not switch it on first.
TEST(Image, ABoxWithoutPixelsHasItsExtentThroughTheShimUntilThePictureComes) {
    app::Image image;
    image.setSize(300, 200);
    EXPECT_DOUBLE_EQ(image.width(), 300);
    EXPECT_DOUBLE_EQ(image.height(), 200);
    image.setClipEdges(false);
    EXPECT_DOUBLE_EQ(image.width(), 0) << "a fitting component has no shim";
    image.setClipEdges(true);
    image.setBitmapData(pixels(10, 10));
    EXPECT_TRUE(image.graphics().isEmpty()) << "the shim goes once pixels are shown";
}

TEST(Image, ThePictureIsTheTopmostChildAndTakesTheSmoothingFlag) {
    app::Image image;
    image.setSmoothing(false);
    image.setBitmapData(pixels(10, 10));
    // This shape lands above the picture, so the next assignment has to bring the inner bitmap
    // back to the top.
    image.addChild(std::make_shared<platform::Shape>());
    image.setBitmapData(pixels(20, 20));
    EXPECT_EQ(image.getChildAt(image.numChildren() - 1), image.bitmap());
    EXPECT_FALSE(image.bitmap()->smoothing());
}

TEST(Image, ChangingTheModeRefitsAtOnce) {
    app::Image image;
    image.setSize(100, 100);
    image.setBitmapData(pixels(200, 100));
    EXPECT_DOUBLE_EQ(image.bitmap()->scaleX(), 1);
    image.setClipEdges(false);
    EXPECT_DOUBLE_EQ(image.bitmap()->scaleX(), 0.5);
    EXPECT_FALSE(image.scrollRect().has_value());
    image.setCenterImage(false);
    EXPECT_DOUBLE_EQ(image.bitmap()->y(), 0);
    // The width ratio is now the smaller one: 50 / 200 = 0.25 against 100 / 100 = 1.
    image.setWidth(50);
    EXPECT_DOUBLE_EQ(image.bitmap()->scaleX(), 0.25);
}

} // namespace
