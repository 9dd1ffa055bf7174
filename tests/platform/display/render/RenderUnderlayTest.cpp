#include "RenderTestSupport.h"

#include "support/HeadlessStage.h"

#include "platform/display/BitmapFilter.h"

#include <QPainter>

#include <functional>
#include <ostream>
#include <string>

using namespace platform;
using namespace rendertest;

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 90;

// With `alphaChannel`, the photo has one though every pixel is opaque, as a
// photo decoded into a picture with alpha is.
std::shared_ptr<BitmapView> opaquePhoto(int width, int height, bool alphaChannel = false) {
    auto bitmap = Bitmap::createShared(width, height, alphaChannel).value();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->setPixel32(x, y,
                               0xFF000000u | std::uint32_t(x * 9 % 256) << 16 | std::uint32_t(y * 5 % 256));
    return std::make_shared<BitmapView>(bitmap, true);
}

struct Case {
    std::string name;
    std::function<void(Stage&)> build;
    // How many pixels of the stage are still filled with the colour under it.
    std::int64_t filled;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class RenderUnderlayTest : public ::testing::TestWithParam<Case> {};

// The stage is filled with the colour under it only where no opaque picture
// drawn first covers it whole, and the frame is the same as the tree drawn
// over a full fill.
TEST_P(RenderUnderlayTest, FillsOnlyWhatNoOpaquePictureCovers) {
    support::HeadlessStage headless(kWidth, kHeight);
    Stage& stage = headless.stage();
    GetParam().build(stage);
    Renderer renderer;
    renderer.setBackground(0xFF336699u);
    QImage frame;
    ASSERT_TRUE(renderer.paintStage(stage, frame));
    EXPECT_EQ(renderer.stats().filledPixels, GetParam().filled);

    QImage expected(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const std::uint32_t under =
        stage.opaqueBackground() ? *stage.opaqueBackground() | 0xFF000000u : 0xFF336699u;
    expected.fill(QColor::fromRgba(under));
    {
        QPainter painter(&expected);
        Renderer().render(stage, painter);
    }
    ASSERT_EQ(frame.size(), expected.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(frame.pixel(x, y), expected.pixel(x, y)) << "at " << x << ", " << y;
}

constexpr std::int64_t kAll = std::int64_t{kWidth} * kHeight;

// A 40 × 30 opaque photo scaled to cover the stage, added over what it holds.
BitmapView& coveringPhoto(Stage& stage) {
    auto photo = opaquePhoto(40, 30);
    photo->setScale(3);
    stage.addChild(photo);
    return *photo;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, RenderUnderlayTest,
    ::testing::Values(Case{"OpaquePhotoOverAll", [](Stage& s) { coveringPhoto(s); }, 0},
                      // Only the whole pixels inside: the edges, a pixel wide, mix with the fill.
                      Case{"OpaquePhotoAtFractions",
                           [](Stage& s) {
                               BitmapView& photo = coveringPhoto(s);
                               photo.setScaleX(2.05);
                               photo.setScaleY(2.1);
                               photo.setPosition(10.5, 5.25);
                           },
                           kAll - 81 * 62},
                      Case{"OpaquePixelsWithAlpha",
                           [](Stage& s) {
                               auto photo = opaquePhoto(40, 30, true);
                               photo->setScale(3);
                               s.addChild(photo);
                           },
                           0},
                      // One clear pixel is enough for the fill to show through.
                      Case{"OneClearPixel",
                           [](Stage& s) {
                               auto photo = opaquePhoto(40, 30, true);
                               photo->bitmapData()->setPixel32(20, 15, 0);
                               photo->setScale(3);
                               s.addChild(photo);
                           },
                           kAll},
                      // Its cached picture is as opaque as the photo.
                      Case{"CachedOpaquePhoto", [](Stage& s) { coveringPhoto(s).setCacheAsBitmap(true); }, 0},
                      // A box filled with a clear colour, laid out to take presses, draws nothing.
                      Case{"ClearBoxFirst",
                           [](Stage& s) {
                               s.addChild(filledRect(0, 0, 120, 90, 0x000000, 0));
                               coveringPhoto(s);
                           },
                           0},
                      Case{"TranslucentPhoto", [](Stage& s) { coveringPhoto(s).setAlpha(0.5); }, kAll},
                      Case{"ShapeDrawnFirst",
                           [](Stage& s) {
                               s.addChild(filledRect(0, 0, 10, 10, 0xFF0000));
                               coveringPhoto(s);
                           },
                           kAll},
                      Case{"TurnedPhoto",
                           [](Stage& s) {
                               BitmapView& photo = coveringPhoto(s);
                               photo.setScale(4);
                               photo.setRotation(5);
                           },
                           kAll},
                      // Its own colour, black, paints the stage's background already.
                      Case{"BlackStageBackground",
                           [](Stage& s) {
                               s.setOpaqueBackground(0x000000);
                               coveringPhoto(s);
                           },
                           0},
                      // Drawn into a picture for its filter, the stage keeps its background there.
                      Case{"BlackStageBlurred",
                           [](Stage& s) {
                               s.setOpaqueBackground(0x000000);
                               s.setFilters({BlurFilter{6, 6, 1}});
                               BitmapView& photo = coveringPhoto(s);
                               photo.setScale(0.5);
                               photo.setPosition(30, 30);
                           },
                           kAll},
                      // A grey one drawn again over the fill could change its partly covered edges.
                      Case{"GreyStageBackground",
                           [](Stage& s) {
                               s.setOpaqueBackground(0x808080);
                               coveringPhoto(s).setX(0.5);
                           },
                           kAll}),
    [](const auto& info) { return info.param.name; });

// A cached picture drawn again in its old pixels is cleared where what it
// holds no longer covers them.
TEST(RenderUnderlay, APictureDrawnAgainInItsPixelsIsClearedUnderWhatNoLongerCoversThem) {
    support::HeadlessStage headless(kWidth, kHeight);
    Stage& stage = headless.stage();
    auto group = std::make_shared<Sprite>();
    auto photo = opaquePhoto(40, 30);
    photo->setScale(2);
    group->addChild(photo);
    group->setCacheAsBitmap(true);
    stage.addChild(group);
    Renderer renderer;
    QImage frame;
    renderer.paintStage(stage, frame);
    photo->setAlpha(0.5);
    ASSERT_TRUE(renderer.paintStage(stage, frame));
    EXPECT_EQ(renderer.stats().cacheRenders, 2);
    QImage expected;
    Renderer().paintStage(stage, expected);
    EXPECT_EQ(frame, expected);
}

} // namespace
