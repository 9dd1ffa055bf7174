/*
 * Follows wheel input from event to scroll position: wheelDistance() turns a wheel event's lines
 * into a distance, the stage delivers vertical and sideways lines to the sprite under the pointer,
 * and TouchScrollPane::scrollBy() applies a distance within the pane's range. The parts are tested
 * separately, with no wheel event sent to a pane.
 */
#include "platform/scroll/WheelScroll.h"

#include "support/HeadlessStage.h"

#include "platform/scroll/TouchScrollPane.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

using namespace platform;

namespace {

TEST(WheelScroll, ALineIsAFixedDistanceBackTowardsTheStart) {
    MouseEvent wheel(MouseEvent::MOUSE_WHEEL);
    wheel.delta = 3;
    // The sign flips: a positive delta gives a negative distance, which lowers the scroll
    // position. The same holds for deltaX below, where -2 lines become two line distances to the
    // right.
    EXPECT_EQ(wheelDistance(wheel), QPointF(0, -3 * kWheelLineDistance));
    wheel.delta = -1;
    wheel.deltaX = -2;
    EXPECT_EQ(wheelDistance(wheel), QPointF(2 * kWheelLineDistance, kWheelLineDistance));
}

TEST(WheelScroll, SidewaysLinesReachTheTargetUnderThePointer) {
    support::HeadlessStage stage;
    auto target = std::make_shared<Sprite>();
    target->graphics().beginFill(0);
    target->graphics().drawRect(0, 0, 100, 100);
    target->graphics().endFill();
    stage.stage().addChild(target);
    std::vector<std::pair<int, int>> reports;
    auto listener = target->connect<MouseEvent>(
        MouseEvent::MOUSE_WHEEL, [&](MouseEvent& e) { reports.emplace_back(e.delta, e.deltaX); });
    stage.wheel(50, 50, 2);
    // The fourth argument carries the sideways lines; the event must arrive even though its
    // vertical delta is 0.
    stage.wheel(50, 50, 0, -3);
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{2, 0}, {0, -3}}));
}

struct ScrollByCase {
    ScrollDirection direction;
    QPointF start;
    QPointF distance;
    QPointF expected;
};

class PaneScrollByTest : public testing::TestWithParam<ScrollByCase> {};

// 600 × 400 of content through a 200 × 100 viewport: up to 400 and 300.
TEST_P(PaneScrollByTest, MovesAlongItsDirectionWithinTheDragRange) {
    const ScrollByCase c = GetParam();
    TouchScrollPane pane(c.direction);
    auto content = std::make_shared<Sprite>();
    content->graphics().beginFill(0);
    content->graphics().drawRect(0, 0, 600, 400);
    content->graphics().endFill();
    pane.setContent(content);
    pane.setSize(200, 100);
    // The start is written directly and not clamped here, which lets a case begin outside the
    // range, as the one at 900 does.
    pane.setHorizontalScrollPosition(c.start.x());
    pane.setVerticalScrollPosition(c.start.y());
    pane.scrollBy(c.distance);
    EXPECT_DOUBLE_EQ(pane.horizontalScrollPosition(), c.expected.x());
    EXPECT_DOUBLE_EQ(pane.verticalScrollPosition(), c.expected.y());
}

// A NaN on one axis must leave that axis where it was and still let the other one move.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The sum is clamped, not the start: 900 - 1 = 899 becomes 300, whereas clamping first would give
// 299. An axis outside the pane's direction ignores its distance, so {50, 60} moves a vertical
// pane by 60 only.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaneScrollByTest,
    testing::Values(ScrollByCase{ScrollDirection::Vertical, {0, 0}, {50, 60}, {0, 60}},
                    ScrollByCase{ScrollDirection::Vertical, {0, 250}, {0, 100}, {0, 300}},
                    ScrollByCase{ScrollDirection::Vertical, {0, 20}, {0, -100}, {0, 0}},
                    ScrollByCase{ScrollDirection::Horizontal, {390, 0}, {40, 40}, {400, 0}},
                    ScrollByCase{ScrollDirection::Both, {10, 10}, {-20, 500}, {0, 300}},
                    ScrollByCase{ScrollDirection::Both, {10, 10}, {kNaN, 5}, {10, 15}},
                    // A position written beyond the range comes back into it.
                    ScrollByCase{ScrollDirection::Vertical, {0, 900}, {0, -1}, {0, 300}}));

} // namespace
