/*
 * Simulates touches on a headless stage and checks where the scrolled content ends up. Drags,
 * scrollToFraction() and setScrollPosition() act on one scroll position, which shows as the
 * layer's x being its negative, while y stays with the owner. The position runs from 0 to the
 * content width less the viewport width, here 1763 - 400 = 1363. After children are removed,
 * refresh() has to be called to bring the position back into the smaller range.
 */
#include "platform/scroll/TouchScroller.h"

#include "support/HeadlessStage.h"

#include "platform/display/Sprite.h"
#include "platform/events/MouseEvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace platform;

namespace {

std::shared_ptr<Sprite> filledSprite(double width, double height) {
    auto sprite = std::make_shared<Sprite>();
    sprite->graphics().beginFill(0xFFFFFF);
    sprite->graphics().drawRect(0, 0, width, height);
    sprite->graphics().endFill();
    return sprite;
}

// A strip at (100, 200) with twelve 146 × 110 thumbnails one unit apart in a
// content layer 25 below the strip's top, seen through a 400 × 135 viewport.
class TouchScrollerTest : public testing::Test {
protected:
    static constexpr double kThumbWidth = 146;

    TouchScrollerTest() {
        strip->setPosition(100, 200);
        stage.stage().addChild(strip);
        strip->addChild(layer);
        for (int i = 0; i < 12; ++i) {
            auto thumb = filledSprite(kThumbWidth, 110);
            // Thumbnail i covers 147 * i to 147 * i + 146 in the layer: the third runs from 294 to
            // 440 and the last ends at 1763.
            thumb->setX(i * (kThumbWidth + 1));
            layer->addChild(thumb);
            thumbs.push_back(thumb);
        }
        layer->setY(25);
        // The scroller was constructed on a still empty layer, so the viewport is set and
        // refresh() called once the thumbnails are in place.
        scroller.setViewport(QRectF(0, 0, 400, 135));
        scroller.refresh();
    }

    support::HeadlessStage stage;
    std::shared_ptr<Sprite> strip = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> layer = std::make_shared<Sprite>();
    std::vector<std::shared_ptr<Sprite>> thumbs;
    // Declared after the layer because members are initialised in this order; it is also destroyed
    // before the layer and the stage.
    TouchScroller scroller{layer};
};

} // namespace

TEST(TouchScroller, StartsWithAOneByOneViewport) {
    support::HeadlessStage stage;
    auto layer = filledSprite(500, 50);
    TouchScroller scroller(layer);
    EXPECT_EQ(scroller.viewport(), QRectF(0, 0, 1, 1));
    EXPECT_EQ(scroller.maxScrollPosition(), 499);
}

TEST_F(TouchScrollerTest, DraggingSidewaysMovesTheContentWithinItsRange) {
    EXPECT_EQ(scroller.contentWidth(), 12 * 147 - 1);
    EXPECT_EQ(scroller.maxScrollPosition(), 12 * 147 - 1 - 400);

    stage.drag({400, 280}, {200, 280});
    EXPECT_TRUE(scroller.isScrolling());
    // The drag counts from where it passed the 10-pixel threshold: 20 pixels
    // of the 200 went into telling a drag from a tap.
    EXPECT_EQ(scroller.scrollPosition(), 180);
    EXPECT_EQ(layer->x(), -180);
    EXPECT_EQ(layer->y(), 25) << "the owner's placement across stays";

    stage.drag({150, 280}, {-2000, 280});
    EXPECT_EQ(scroller.scrollPosition(), scroller.maxScrollPosition());
    stage.drag({150, 280}, {3000, 280});
    EXPECT_EQ(scroller.scrollPosition(), 0);
}

TEST_F(TouchScrollerTest, ATapPicksAndADragDoesNot) {
    std::vector<int> picked;
    for (int i = 0; i < 12; ++i) {
        // i is captured by value because the clicks arrive after the loop variable is gone. The
        // scroller is asked at click time, so isScrolling() must still answer for the touch that
        // has just ended.
        thumbs[i]->addEventListener(MouseEvent::CLICK, [&, i](Event&) {
            if (!scroller.isScrolling()) picked.push_back(i);
        });
    }
    stage.tap(120, 260);
    EXPECT_FALSE(scroller.isScrolling());
    EXPECT_EQ(picked, (std::vector<int>{0}));

    // Press and release on the same wide thumbnail after a short sideways drag.
    stage.drag({260, 260}, {230, 260}, 3);
    EXPECT_TRUE(scroller.isScrolling());
    EXPECT_EQ(picked, (std::vector<int>{0}));

    // An up-and-down wobble is not a sideways scroll.
    stage.drag({120, 260}, {120, 320}, 3);
    EXPECT_FALSE(scroller.isScrolling());
    // These 10 units are left from the sideways drag above; the wobble added nothing, and its
    // press cleared the scrolling flag.
    EXPECT_EQ(scroller.scrollPosition(), 10);
}

TEST_F(TouchScrollerTest, AFractionOfTheRangePutsAThumbnailAtTheLeftEdge) {
    const double range = scroller.contentWidth() - 400;
    // 147 / 1363 of the range is position 147, which puts the second thumbnail at the strip's own
    // left edge, stage x = 100.
    scroller.scrollToFraction(thumbs[1]->x() / range);
    EXPECT_DOUBLE_EQ(scroller.scrollPosition(), kThumbWidth + 1);
    EXPECT_DOUBLE_EQ(thumbs[1]->localToGlobal(QPointF(0, 0)).x(), 100);

    struct Case {
        double fraction;
        double expected;
    };
    // Fractions outside 0 to 1 stop at the nearer end, infinities included. NaN has no nearer end
    // and gives 0.
    const Case cases[] = {{0, 0},
                          {1, range},
                          {0.5, range / 2},
                          {-0.2, 0},
                          {7, range},
                          {std::numeric_limits<double>::infinity(), range},
                          {-std::numeric_limits<double>::infinity(), 0},
                          {std::nan(""), 0}};
    for (const Case& c : cases) {
        scroller.scrollToFraction(c.fraction);
        EXPECT_DOUBLE_EQ(scroller.scrollPosition(), c.expected) << c.fraction;
    }
}

TEST_F(TouchScrollerTest, ContentNarrowerThanTheViewportDoesNotMove) {
    // Two thumbnails remain, 293 wide in a 400 wide viewport; the range is then 0 rather than
    // -107.
    layer->removeChildren(2);
    scroller.refresh();
    EXPECT_EQ(scroller.maxScrollPosition(), 0);
    // The strip's own formula divides zero by zero here.
    scroller.scrollToFraction(0.0 / (scroller.contentWidth() - scroller.contentWidth()));
    EXPECT_EQ(scroller.scrollPosition(), 0);
    stage.drag({150, 260}, {50, 260});
    EXPECT_EQ(layer->x(), 0);
}

TEST_F(TouchScrollerTest, RefreshBringsThePositionBackIntoRange) {
    scroller.scrollToFraction(1);
    layer->removeChildren(6);
    // The maximum already follows the six remaining thumbnails, 881 - 400 = 481, while the
    // position still stands at 1363 until refresh().
    EXPECT_GT(scroller.scrollPosition(), scroller.maxScrollPosition());
    scroller.refresh();
    EXPECT_EQ(scroller.scrollPosition(), 6 * 147 - 1 - 400);
    EXPECT_EQ(thumbs[5]->localToGlobal(QPointF(kThumbWidth, 0)).x(), 100 + 400);
}

TEST_F(TouchScrollerTest, OnlyTheViewportShowsAndTakesPresses) {
    // The third thumbnail reaches past the viewport's right edge at x = 400.
    EXPECT_EQ(stage.stage().targetAt(100 + 390, 260).get(), thumbs[2].get());
    // Content x = 410 is still inside the third thumbnail, so it is the viewport's edge that keeps
    // the press from it.
    EXPECT_NE(stage.stage().targetAt(100 + 410, 260).get(), thumbs[2].get());
    scroller.setScrollPosition(200);
    // Viewport x = 390 is now content x = 590, just inside the fifth thumbnail, which starts at
    // 588.
    EXPECT_EQ(stage.stage().targetAt(100 + 390, 260).get(), thumbs[4].get());
    EXPECT_EQ(layer->mask() != nullptr, true);
}
