/*
 * Table tests of two calculations that need no window: a brush size moved by key steps, and the
 * corner for the loupe given a finger position.
 */
#include "app/view/CanvasKeys.h"
#include "app/view/Loupe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(CanvasKeys, BrushSizeStepsGoToTheNextTenthWithinZeroToOne) {
    struct Case {
        double size;
        int steps;
        double expected;
    };
    // A size between two tenths goes to its neighbour in the step's direction, so 0.35 gives 0.4
    // or 0.3. Results stop at 0 and 1, and NaN steps as 0 would.
    const Case cases[] = {
        {0.5, 1, 0.6},   {0.5, -1, 0.4}, {0.35, 1, 0.4},
        {0.35, -1, 0.3}, {0.3, 1, 0.4},  {0.1 + 0.2, -1, 0.2}, // 0.30000000000000004 is on the step
        {0.95, 1, 1},    {1, 1, 1},      {0.05, -1, 0},
        {0, -1, 0},      {0, 1, 0.1},    {std::numeric_limits<double>::quiet_NaN(), 1, 0.1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(app::CanvasKeys::steppedBrushSize(c.size, c.steps), c.expected, 1e-12)
            << c.size << " by " << c.steps;
}

TEST(Loupe, StandsInTheCornerAwayFromTheFinger) {
    using app::Loupe;
    const double w = 1024, h = 768;
    const double right = w - Loupe::kMargin - Loupe::kDiameter;
    const double bottom = h - Loupe::kMargin - Loupe::kDiameter;
    struct Case {
        QPointF finger;
        QPointF corner;
    };
    // Each axis is decided by itself: a finger at x 900 of 1024 sends the loupe left, whether its
    // y is 100 or 700.
    const Case cases[] = {
        {{100, 100}, {right, bottom}},
        {{900, 100}, {Loupe::kMargin, bottom}},
        {{100, 700}, {right, Loupe::kMargin}},
        {{900, 700}, {Loupe::kMargin, Loupe::kMargin}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Loupe::cornerFor(c.finger, w, h), c.corner) << c.finger.x() << ", " << c.finger.y();
}

} // namespace
