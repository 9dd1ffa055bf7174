/*
 * Checks the arithmetic behind a brush stroke, without a canvas: whether a drag is long enough to
 * begin painting, where the stamps go between two pointer positions, and how a stamp is scaled and
 * placed. The functions are static and get everything as arguments, so tables of inputs and
 * expected results cover them. The trigger and the stamp transform take the zoom, the spacing
 * takes the brush width.
 */
#include "app/view/EditViewStroke.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using app::EditViewStroke;

struct TriggerCase {
    const char* name;
    QPointF to; // from (100, 100)
    double dpi;
    double zoom;
    bool triggers;
};

class StrokeTriggerTest : public testing::TestWithParam<TriggerCase> {};

TEST_P(StrokeTriggerTest, ATenthOfAnInchOnScreenStartsTheStroke) {
    const TriggerCase& c = GetParam();
    EXPECT_EQ(EditViewStroke::passesTrigger(QPointF(100, 100), c.to, c.dpi, c.zoom), c.triggers);
}

// The threshold is dpi / 10 × zoom and has to be exceeded, not just reached: 16 at 160 dpi and
// zoom 1, 32 at zoom 2, 8 at zoom 0.5. Each axis is compared by itself, so (15, 15) does not
// trigger although its length is about 21.
INSTANTIATE_TEST_SUITE_P(Cases, StrokeTriggerTest,
                         testing::Values(TriggerCase{"exactlyTheThresholdAtZoom1", {116, 100}, 160, 1, false},
                                         TriggerCase{"justPastItAtZoom1", {116.5, 100}, 160, 1, true},
                                         TriggerCase{"upwardsCountsToo", {100, 83}, 160, 1, true},
                                         TriggerCase{"diagonalBelowOnEachAxis", {115, 115}, 160, 1, false},
                                         TriggerCase{"exactlyTheThresholdAtZoom2", {132, 100}, 160, 2, false},
                                         TriggerCase{"past32AtZoom2", {133, 100}, 160, 2, true},
                                         TriggerCase{"zoomOutMakesItShorter", {109, 100}, 160, 0.5, true},
                                         TriggerCase{"denserScreenNeedsMore", {130, 100}, 320, 1, false},
                                         TriggerCase{"brokenZoomCountsAsOne", {117, 100}, 160, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PointsCase {
    const char* name;
    QPointF previous;
    QPointF current;
    int brushWidth;
    std::vector<QPointF> expected;
};

class StampPointsTest : public testing::TestWithParam<PointsCase> {};

TEST_P(StampPointsTest, SpacesStampsByAThirdOfThePixelsMoved) {
    const PointsCase& c = GetParam();
    const std::vector<QPointF> points = EditViewStroke::stampPoints(c.previous, c.current, c.brushWidth);
    // This must be fatal, since the loop below indexes both vectors by the same counter.
    ASSERT_EQ(points.size(), c.expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_DOUBLE_EQ(points[i].x(), c.expected[i].x()) << "point " << i;
        EXPECT_DOUBLE_EQ(points[i].y(), c.expected[i].y()) << "point " << i;
    }
}

// The ten steps give x = 13, 16 and so on up to 40, and the end point is then added once more. The
// repeated 40 is expected, because the end point is appended without regard to where the steps
// stopped.
std::vector<QPointF> thirtyAlongX() {
    std::vector<QPointF> points;
    for (int k = 1; k <= 10; ++k)
        points.emplace_back(10 + 3 * k, 5);
    points.emplace_back(40, 5);
    return points;
}

// Points are interpolated only when the distance is greater than half the brush width: with a
// brush of 20, moves of 8 and of 10 give just the end point. Steps are added to the unrounded
// previous position, which is why 10.9 leads to 7.9 and 4.9.
INSTANTIATE_TEST_SUITE_P(
    Cases, StampPointsTest,
    testing::Values(
        // n = round(9.9) = 10 steps of 3, then the end point itself: 11 stamps.
        PointsCase{"thirtyPixelsWithABrushOf20", {10, 5}, {40, 5}, 20, thirtyAlongX()},
        PointsCase{"eightPixelsGiveTheEndPointOnly", {10, 5}, {18, 5}, 20, {{18, 5}}},
        PointsCase{"halfTheBrushExactlyIsNotInterpolated", {10, 5}, {20, 5}, 20, {{20, 5}}},
        // v = (−7, 0) from the truncated −7.9; n = round(2.31) = 2; step −3.
        PointsCase{"offsetsAreCutToWholePixels", {10.9, 5}, {3, 5}, 4, {{7.9, 5}, {4.9, 5}, {3, 5}}},
        // v = (10, 5), d = 11.18, n = round(3.69) = 4, step (trunc 2.5, trunc 1.25) = (2, 1).
        PointsCase{
            "stepsAreCutTowardZeroOnBothAxes", {0, 0}, {10, 5}, 2, {{2, 1}, {4, 2}, {6, 3}, {8, 4}, {10, 5}}},
        // d = 1 > 0.5 but n = round(0.33) = 0: no interpolated points.
        PointsCase{"aOnePixelMoveHasNoSteps", {0, 0}, {1, 0}, 1, {{1, 0}}},
        PointsCase{"noMoveStampsOnce", {7, 7}, {7, 7}, 0, {{7, 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Uncapped, a third of this distance would mean some 3.3e11 points. The cap shortens the list but
// keeps the exact target as its last point.
TEST(StampPointsTest, AnAbsurdJumpIsCappedRatherThanAllocatingMillions) {
    const auto points = EditViewStroke::stampPoints(QPointF(0, 0), QPointF(1e12, 0), 10);
    EXPECT_LE(points.size(), 4097u);
    EXPECT_EQ(points.back(), QPointF(1e12, 0));
}

// The scale is 0.125 + 2 × size, so the canvas's initial size 0.35 gives 0.7 + 0.125 = 0.825.
TEST(StampScaleTest, GrowsFromAnEighthToTwiceTheArtwork) {
    EXPECT_DOUBLE_EQ(EditViewStroke::stampScale(0), 0.125);
    EXPECT_DOUBLE_EQ(EditViewStroke::stampScale(1), 2.125);
    EXPECT_DOUBLE_EQ(EditViewStroke::stampScale(0.35), 0.825);
}

TEST(StampTransformTest, ScalesByArtworkStampAndZoomThenMovesToThePoint) {
    const QTransform t = EditViewStroke::stampTransform(2, 0.5, 0.825, 2, QPointF(30, 40));
    // Artwork point (10, 10): scaled (2 × 0.825 / 2, 0.5 × 0.825 / 2), then moved.
    const QPointF mapped = t.map(QPointF(10, 10));
    EXPECT_NEAR(mapped.x(), 30 + 10 * 0.825, 1e-9);
    EXPECT_NEAR(mapped.y(), 40 + 10 * 0.20625, 1e-9);
    // The artwork's origin lands exactly on the point, which holds only if the move is applied
    // after the scaling and is not scaled itself.
    EXPECT_EQ(t.map(QPointF(0, 0)), QPointF(30, 40));
}

} // namespace
