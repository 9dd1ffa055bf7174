/*
 * Checks how drawing calls on a shape's Graphics become a list of painted items, and how that list
 * answers hit tests and bounds. Styles are set before the geometry they apply to, and the result
 * is then read through items(), hitTest() or bounds(). The flag of hitTest() chooses between the
 * exact outline (true) and the bounding box (false). The gradient test needs no shape and looks at
 * the fill's matrix and brush directly.
 */
#include "platform/display/Shape.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

TEST(Graphics, RecordsFillsAndTheirOutlinesInPaintOrder) {
    Shape shape;
    auto& g = shape.graphics();
    g.lineStyle(2, 0x00FF00);
    g.beginFill(0xFF0000, 0.5);
    g.drawRect(0, 0, 10, 10);
    g.endFill();
    g.beginFill(0x0000FF);
    g.drawCircle(20, 20, 5);
    g.endFill();
    const auto& items = g.items();
    // Two figures give a fill and a line each, so 2 x 2 = 4 items. The line style outlasts
    // endFill(), which is why the circle is outlined too.
    ASSERT_EQ(items.size(), 4u);
    ASSERT_TRUE(items[0].fill);
    EXPECT_EQ(std::get<SolidFill>(*items[0].fill).color, 0xFF0000u);
    EXPECT_DOUBLE_EQ(std::get<SolidFill>(*items[0].fill).alpha, 0.5);
    ASSERT_TRUE(items[1].line); // the rectangle's outline, over its fill
    EXPECT_DOUBLE_EQ(items[1].line->thickness, 2);
    EXPECT_TRUE(items[2].fill);
    EXPECT_TRUE(items[3].line);
    EXPECT_EQ(items[0].brush().color(), QColor::fromRgbF(1, 0, 0, 0.5));
}

TEST(Graphics, SegmentsMakeAFillClosedByEndFill) {
    Shape shape;
    auto& g = shape.graphics();
    g.beginFill(0);
    g.moveTo(0, 0);
    g.lineTo(10, 0);
    g.lineTo(10, 10);
    g.endFill();
    ASSERT_EQ(g.items().size(), 1u);
    // The path stops at (10,10), and the closing edge runs back along y = x. So (8,2) is inside
    // the triangle and (2,8) is not.
    EXPECT_TRUE(g.hitTest({8, 2}, true));
    EXPECT_FALSE(g.hitTest({2, 8}, true)); // the other half of the square
    EXPECT_TRUE(g.hitTest({2, 8}, false)); // but inside the bounds
}

TEST(Graphics, LinesWithoutFillAreHitOnTheStroke) {
    Shape shape;
    auto& g = shape.graphics();
    g.lineStyle(4, 0);
    g.moveTo(0, 0);
    g.lineTo(100, 0);
    // A stroke 4 thick reaches 2 to each side of y = 0, so 1.5 away hits and 3 away misses.
    EXPECT_TRUE(g.hitTest({50, 1.5}, true));
    EXPECT_FALSE(g.hitTest({50, 3}, true));
    g.lineStyle(); // lines off: what follows is not drawn
    g.lineTo(100, 100);
    EXPECT_EQ(g.items().size(), 1u);
}

TEST(Graphics, RoundRectAndEllipseBounds) {
    Shape shape;
    auto& g = shape.graphics();
    g.beginFill(0);
    g.drawRoundRect(5, 5, 40, 20, 10);
    // The fill is still open here, yet its geometry already counts for bounds and hits.
    EXPECT_EQ(*g.bounds(), QRectF(5, 5, 40, 20));
    EXPECT_FALSE(g.hitTest({5.5, 5.5}, true)); // the rounded corner
    EXPECT_TRUE(g.hitTest({25, 15}, true));
    g.clear();
    EXPECT_FALSE(g.bounds());
    g.beginFill(0);
    g.drawEllipse(0, 0, 30, 10);
    EXPECT_EQ(*g.bounds(), QRectF(0, 0, 30, 10));
}

TEST(Graphics, DrawnPathKeepsItsFillRule) {
    Shape shape;
    auto& g = shape.graphics();
    QPainterPath ring;
    ring.setFillRule(Qt::WindingFill);
    ring.addRect(0, 0, 20, 20);
    ring.addRect(5, 5, 10, 10); // same direction: winding fills the centre
    g.beginFill(0);
    g.drawPath(ring);
    EXPECT_TRUE(g.hitTest({10, 10}, true));
    g.clear();
    g.beginFill(0);
    g.drawRect(0, 0, 20, 20);
    g.drawRect(5, 5, 10, 10); // even-odd: a hole
    // Both rectangles belong to one fill, so the centre is covered twice, and an even count is
    // outside.
    EXPECT_FALSE(g.hitTest({10, 10}, true));
    EXPECT_TRUE(g.hitTest({2, 2}, true));
}

TEST(Graphics, GradientBoxMapsTheGradientSquareOntoTheBox) {
    const QTransform m = GradientFill::box(200, 100, 0, 10, 20);
    // The square runs from -819.2 to 819.2, so x is scaled by 200 / 1638.4: -819.2 becomes -100,
    // and adding half the width and the offset 10 gives 10.
    const QPointF left = m.map(QPointF(-819.2, -819.2));
    const QPointF right = m.map(QPointF(819.2, 819.2));
    EXPECT_NEAR(left.x(), 10, 1e-9);
    EXPECT_NEAR(left.y(), 20, 1e-9);
    EXPECT_NEAR(right.x(), 210, 1e-9);
    EXPECT_NEAR(right.y(), 120, 1e-9);

    GradientFill radial;
    radial.type = GradientFill::Type::Radial;
    radial.colors = {0xFFFFFF, 0x000000};
    radial.alphas = {1, 0};
    radial.ratios = {0, 255};
    radial.matrix = m;
    const QBrush brush = radial.brush();
    ASSERT_EQ(brush.style(), Qt::RadialGradientPattern);
    const auto stops = brush.gradient()->stops();
    ASSERT_EQ(stops.size(), 2);
    EXPECT_EQ(stops[1].second.alpha(), 0);
    EXPECT_EQ(brush.transform(), m);
}
