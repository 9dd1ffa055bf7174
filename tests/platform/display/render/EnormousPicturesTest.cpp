#include "RenderTestSupport.h"
#include "support/HeadlessStage.h"
#include "support/LogCapture.h"

#include "platform/display/Sprite.h"
#include "platform/display/render/BitmapDraw.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace platform;
using namespace rendertest;

// Objects whose pictures (for caching, filters, masks) would be enormous: the
// renderer draws what shows within bounded memory, or refuses the one object
// with a log line; it never overflows pixel coordinates or allocates
// gigabytes, and the rest of the frame is drawn.

namespace {

// The most memory the process has held so far, in MiB.
long peakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Far more than any of these cases needs when drawn within bounds: a 100 × 100
// canvas, pictures at most a few times that with their margins.
constexpr long kMemoryAllowanceMiB = 256;

struct EnormousCase {
    const char* name;
    std::function<void(Sprite&)> setUp;
    std::uint32_t expectedAt5x5; // unpremultiplied ARGB on the 100 × 100 canvas
    bool refused;                // the object is left out, with one log line
};

void PrintTo(const EnormousCase& c, std::ostream* os) {
    *os << c.name;
}

std::shared_ptr<Shape> redSquare(double side) {
    return filledRect(0, 0, side, side, 0xFF0000);
}

class Enormous : public ::testing::TestWithParam<EnormousCase> {};

} // namespace

TEST_P(Enormous, IsDrawnWithinBoundsOrRefusedWithOneLine) {
    const auto& c = GetParam();
    const long before = peakMemoryMiB();
    Sprite root;
    auto object = std::make_shared<Sprite>();
    root.addChild(object);
    c.setUp(*object);
    // A plain object beside it is drawn either way.
    auto beside = filledRect(90, 90, 10, 10, 0x0000FF);
    root.addChild(beside);

    support::LogCapture log;
    Canvas canvas(100, 100);
    canvas.render(root);

    EXPECT_TRUE(near(canvas.at(5, 5), c.expectedAt5x5, 2));
    EXPECT_TRUE(near(canvas.at(95, 95), 0xFF0000FFu));
    const QStringList refusals = log.linesContaining(QStringLiteral("beyond the bitmap limits"));
    EXPECT_EQ(refusals.size(), c.refused ? 1 : 0) << log.lines().join('\n').toStdString();
    EXPECT_LT(peakMemoryMiB() - before, kMemoryAllowanceMiB);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Enormous,
    ::testing::Values(EnormousCase{"CachedMillionPixelSquare",
                                   [](Sprite& s) {
                                       s.addChild(redSquare(1e6));
                                       s.setCacheAsBitmap(true);
                                   },
                                   0xFFFF0000u, false},
                      EnormousCase{"CachedAtATrillionScale",
                                   [](Sprite& s) {
                                       s.addChild(redSquare(10));
                                       s.setScale(1e12);
                                       s.setCacheAsBitmap(true);
                                   },
                                   0xFFFF0000u, false},
                      EnormousCase{"OwnMatrixCacheOfATrillionPixelSquare",
                                   [](Sprite& s) {
                                       s.addChild(redSquare(1e12));
                                       s.setCacheAsBitmapMatrix(QTransform());
                                   },
                                   0xFFFF0000u, false},
                      EnormousCase{"MaskedAndCachedAtATrillionScale",
                                   [](Sprite& s) {
                                       auto content = redSquare(10);
                                       auto mask = redSquare(10);
                                       s.addChild(content);
                                       s.addChild(mask);
                                       content->setMask(mask);
                                       // The middle of the square on the canvas, away from
                                       // the picture's resampled edges.
                                       s.setScale(1e12);
                                       s.setPosition(-5e12, -5e12);
                                       s.setCacheAsBitmapMatrix(QTransform());
                                   },
                                   0xFFFF0000u, false},
                      EnormousCase{"BlurredMillionPixelSquare",
                                   [](Sprite& s) {
                                       s.addChild(redSquare(1e6));
                                       s.setFilters({BlurFilter{4, 4, 1}});
                                   },
                                   0xFFFF0000u, false},
                      EnormousCase{"MaskedBillionPixelSquare",
                                   [](Sprite& s) {
                                       auto content = redSquare(1e9);
                                       auto mask = redSquare(1e9);
                                       s.addChild(content);
                                       s.addChild(mask);
                                       content->setMask(mask);
                                   },
                                   0xFFFF0000u, false},
                      // The shadow falls a billion pixels away; the object itself still shows.
                      EnormousCase{"ShadowCastFarAway",
                                   [](Sprite& s) {
                                       s.addChild(redSquare(10));
                                       Shadow shadow;
                                       shadow.distance = 1e9;
                                       s.setFilters({shadow});
                                   },
                                   0xFFFF0000u, false},
                      // A blur wider than any bitmap spreads a small square to nothing
                      // visible; its picture would be too large, so it is refused.
                      EnormousCase{"BlurOfTwentyThousandPixels",
                                   [](Sprite& s) {
                                       s.addChild(redSquare(10));
                                       s.setFilters({BlurFilter{2e4, 2e4, 1}});
                                   },
                                   0x00000000u, true},
                      EnormousCase{"BlurOfATrillionPixelsAtFullQuality",
                                   [](Sprite& s) {
                                       s.addChild(redSquare(10));
                                       s.setFilters({BlurFilter{1e12, 1e12, 15}});
                                   },
                                   0x00000000u, true},
                      EnormousCase{"GlowOfAMillionPixels",
                                   [](Sprite& s) {
                                       s.addChild(redSquare(10));
                                       Shadow glow = Shadow::glow();
                                       glow.blurX = glow.blurY = 1e6;
                                       s.setFilters({glow});
                                   },
                                   0x00000000u, true},
                      EnormousCase{"ScaleThatIsNotANumber",
                                   [](Sprite& s) {
                                       s.addChild(redSquare(10));
                                       s.setScale(std::numeric_limits<double>::quiet_NaN());
                                       s.setFilters({BlurFilter{2, 2, 1}});
                                   },
                                   0x00000000u, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FilterReach, AShadowFromAnObjectOutsideTheViewFallsIntoIt) {
    // The square lies left of the canvas; its shadow, 60 pixels to the right,
    // lies inside. Only what lies within the shadow's reach of the view needs
    // drawing, and that includes the square.
    Sprite root;
    auto object = std::make_shared<Sprite>();
    object->addChild(filledRect(0, 0, 10, 10, 0xFF0000));
    object->setX(-50);
    Shadow shadow;
    shadow.distance = 60;
    shadow.angle = 0;
    shadow.blurX = shadow.blurY = 0;
    shadow.color = 0x00FF00;
    object->setFilters({shadow});
    root.addChild(object);
    Canvas canvas(100, 100);
    canvas.render(root);
    EXPECT_TRUE(near(canvas.at(15, 5), 0xFF00FF00u));
    EXPECT_TRUE(near(canvas.at(25, 5), 0x00000000u));
}

TEST(FilterReach, AShadowFromAnObjectBelowTheViewRisesIntoIt) {
    Sprite root;
    auto object = std::make_shared<Sprite>();
    object->addChild(filledRect(0, 0, 10, 10, 0xFF0000));
    object->setY(120);
    Shadow shadow;
    shadow.distance = 100;
    shadow.angle = -90; // straight up
    shadow.blurX = shadow.blurY = 0;
    shadow.color = 0x00FF00;
    object->setFilters({shadow});
    root.addChild(object);
    Canvas canvas(100, 100);
    canvas.render(root);
    EXPECT_TRUE(near(canvas.at(5, 25), 0xFF00FF00u));
    EXPECT_TRUE(near(canvas.at(5, 35), 0x00000000u));
}

TEST(EnormousStage, IsNotPaintedAndSaysWhy) {
    support::HeadlessStage headless(100, 100);
    headless.stage().setSize(1 << 20, 1 << 20);
    support::LogCapture log;
    QImage target;
    EXPECT_FALSE(headless.renderer().paintStage(headless.stage(), target));
    EXPECT_TRUE(target.isNull());
    EXPECT_EQ(log.linesContaining(QStringLiteral("beyond the bitmap limits")).size(), 1);
    // Back at a sane size it is painted.
    headless.stage().setSize(100, 100);
    EXPECT_TRUE(headless.renderer().paintStage(headless.stage(), target));
    EXPECT_EQ(target.size(), QSize(100, 100));
}

TEST(DrawIntoBitmapEnormous, AnObjectFarLargerThanTheTargetFillsIt) {
    Sprite root;
    root.addChild(filledRect(-1e12, -1e12, 2e12, 2e12, 0x00FF00));
    auto target = solidBitmap(20, 20, 0xFF000000u);
    ASSERT_TRUE(target);
    ASSERT_TRUE(draw(root, *target).ok());
    EXPECT_TRUE(near(target->getPixel32(0, 0), 0xFF00FF00u));
    EXPECT_TRUE(near(target->getPixel32(19, 19), 0xFF00FF00u));
}

TEST(FilterReach, InnerEffectsOfAnObjectCutByTheViewDoNotLineTheViewsEdge) {
    Shadow innerGlow = Shadow::glow();
    innerGlow.color = 0x00FF00;
    innerGlow.blurX = innerGlow.blurY = 8;
    innerGlow.inner = true;
    Shadow innerShadow;
    innerShadow.color = 0x00FF00;
    innerShadow.distance = 4;
    innerShadow.angle = 225; // up and left: the lit edges are the bottom and right ones
    innerShadow.inner = true;
    for (const BitmapFilter& filter : {BitmapFilter{innerGlow}, BitmapFilter{innerShadow}}) {
        SCOPED_TRACE(filter.index());
        // A 30 × 30 square with its left 15 columns and top 15 rows off the view.
        Sprite root;
        auto object = std::make_shared<Sprite>();
        object->addChild(filledRect(0, 0, 30, 30, 0xFF0000));
        object->setPosition(-15, -15);
        object->setFilters({filter});
        root.addChild(object);
        Canvas cut(40, 40);
        cut.render(root);
        // The same seen whole, through a view 20 pixels further out.
        Canvas whole(60, 60);
        RenderOptions wider;
        wider.matrix = QTransform::fromTranslate(20, 20);
        whole.render(root, wider);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_TRUE(near(cut.at(x, y), whole.at(x + 20, y + 20), 2)) << x << "," << y;
        // Deep inside, the square keeps its colour right up to the view's edge.
        EXPECT_TRUE(near(cut.at(0, 5), 0xFFFF0000u, 2));
    }
}
