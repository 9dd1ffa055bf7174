/*
 * Checks how position, scale and rotation combine into coordinates, bounds and sizes. Most tests
 * build a small tree without a stage, place its objects, and compare the mapped points or
 * rectangles with values worked out by hand. Only the pointer test needs a headless stage, as
 * mouse coordinates come from there.
 */
#include "support/HeadlessStage.h"

#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Filled without a line style, so the bounds are exactly the rectangle given, with no stroke
// around it.
std::shared_ptr<Shape> rect(double x, double y, double w, double h) {
    auto shape = std::make_shared<Shape>();
    shape->graphics().beginFill(0xFF0000);
    shape->graphics().drawRect(x, y, w, h);
    shape->graphics().endFill();
    return shape;
}

// Compares with a small tolerance, because rotations and inverted matrices do not give exact
// floating-point results.
void expectRect(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

void expectPoint(QPointF actual, QPointF expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

} // namespace

TEST(Geometry, NestedScaleAndTranslationMapBothWays) {
    auto outer = std::make_shared<Sprite>();
    auto inner = std::make_shared<Sprite>();
    outer->setPosition(100, 50);
    outer->setScale(2);
    inner->setPosition(10, 20);
    inner->setScaleX(0.5);
    inner->setScaleY(3);
    outer->addChild(inner);

    // inner (1, 1) -> outer (10.5, 23) -> root (121, 96)
    expectPoint(inner->localToGlobal({1, 1}), {121, 96});
    expectPoint(inner->globalToLocal({121, 96}), {1, 1});
    expectPoint(outer->globalToLocal({100, 50}), {0, 0});
}

TEST(Geometry, RotationIsClockwiseInDegrees) {
    auto turned = std::make_shared<Sprite>();
    turned->setRotation(90);
    // The y axis points down, so a quarter turn clockwise carries a point on the x axis to
    // positive y.
    expectPoint(turned->localToGlobal({10, 0}), {0, 10});
    turned->setRotation(450);
    // Angles are brought into one turn: 450 - 360 and -270 + 360 both read back as 90.
    EXPECT_DOUBLE_EQ(turned->rotation(), 90);
    turned->setRotation(-270);
    EXPECT_DOUBLE_EQ(turned->rotation(), 90);
}

TEST(Geometry, SetMatrixTakesPlacementApart) {
    auto source = std::make_shared<Sprite>();
    source->setPosition(5, -7);
    source->setScaleX(2);
    source->setScaleY(-0.5);
    source->setRotation(30);
    auto copy = std::make_shared<Sprite>();
    // A matrix does not name its parts uniquely: scales of -2 and 0.5 turned by -150 degrees give
    // the same one. The mirroring must be assigned to the y axis for the values below to come
    // back.
    copy->setMatrix(source->matrix());
    EXPECT_NEAR(copy->x(), 5, 1e-9);
    EXPECT_NEAR(copy->y(), -7, 1e-9);
    EXPECT_NEAR(copy->scaleX(), 2, 1e-9);
    EXPECT_NEAR(copy->scaleY(), -0.5, 1e-9);
    EXPECT_NEAR(copy->rotation(), 30, 1e-9);
}

TEST(Geometry, BoundsUniteChildrenInTheRequestedSpace) {
    auto stageLike = std::make_shared<Sprite>();
    auto group = std::make_shared<Sprite>();
    group->setPosition(100, 100);
    group->setScale(2);
    stageLike->addChild(group);
    auto a = rect(0, 0, 10, 10);
    auto b = rect(0, 0, 5, 5);
    b->setPosition(20, 30);
    group->addChild(a);
    group->addChild(b);

    // Child b reaches from (20, 30) to (25, 35), which sets the far corner. In the outer space the
    // group's scale doubles this to 50 by 70, starting at its position.
    expectRect(group->getBounds(group.get()), {0, 0, 25, 35});
    expectRect(group->getBounds(stageLike.get()), {100, 100, 50, 70});
    // The two are siblings, so the path goes up to their group and down again. The group's own
    // scale cancels out.
    expectRect(b->getBounds(a.get()), {20, 30, 5, 5});
    EXPECT_DOUBLE_EQ(group->width(), 50);
    EXPECT_DOUBLE_EQ(group->height(), 70);
}

TEST(Geometry, InvisibleChildrenAndMasksAreLeftOutOfBounds) {
    auto group = std::make_shared<Sprite>();
    auto shown = rect(0, 0, 10, 10);
    auto hidden = rect(0, 0, 100, 100);
    hidden->setVisible(false);
    group->addChild(shown);
    group->addChild(hidden);
    EXPECT_DOUBLE_EQ(group->width(), 10);
    // Made visible again so that only its role as a mask can keep it out of the width.
    hidden->setVisible(true);
    group->setMask(hidden);
    EXPECT_DOUBLE_EQ(group->width(), 10);
}

TEST(Geometry, LinesCountInBoundsButNotInRect) {
    auto outline = std::make_shared<Shape>();
    outline->graphics().lineStyle(4, 0x000000);
    outline->graphics().drawRect(0, 0, 10, 10);
    expectRect(outline->getBounds(outline.get()), {-2, -2, 14, 14});
    expectRect(outline->getRect(outline.get()), {0, 0, 10, 10});
}

TEST(Geometry, EmptyObjectHasAnEmptyRectAtItsOrigin) {
    auto parent = std::make_shared<Sprite>();
    auto empty = std::make_shared<Sprite>();
    empty->setPosition(30, 40);
    parent->addChild(empty);
    expectRect(empty->getBounds(parent.get()), {30, 40, 0, 0});
    EXPECT_EQ(empty->width(), 0);
    // The current width is 0, so no factor leads to 100. The scale must stay at 1 rather than
    // become infinite or undefined.
    empty->setWidth(100); // nothing drawn: no scale to find
    EXPECT_EQ(empty->scaleX(), 1);
}

struct WidthCase {
    double drawnWidth;
    double initialScaleX;
    double requestedWidth;
    double expectedScaleX;
};

class WidthSetter : public ::testing::TestWithParam<WidthCase> {};

TEST_P(WidthSetter, ChangesTheScaleSoTheWidthIsAsAsked) {
    const auto c = GetParam();
    auto shape = rect(0, 0, c.drawnWidth, 10);
    shape->setScaleX(c.initialScaleX);
    shape->setWidth(c.requestedWidth);
    // The new scale is the old one times requested over current width. For a drawn 50 at scale 0.5
    // the current width is 25, so 100 / 25 * 0.5 gives 2. At scale -1 the width is still 50, so
    // the result is -2.
    EXPECT_NEAR(shape->scaleX(), c.expectedScaleX, 1e-9);
    EXPECT_NEAR(shape->width(), c.requestedWidth, 1e-9);
    EXPECT_DOUBLE_EQ(shape->scaleY(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, WidthSetter,
                         ::testing::Values(WidthCase{50, 1, 100, 2}, WidthCase{200, 1, 50, 0.25},
                                           WidthCase{50, 0.5, 100, 2}, WidthCase{40, 1, 0, 0},
                                           // A mirrored object stays mirrored.
                                           WidthCase{50, -1, 100, -2}));

TEST(Geometry, HeightSetterScalesTheYAxis) {
    auto shape = rect(0, 0, 10, 40);
    shape->setHeight(10);
    EXPECT_DOUBLE_EQ(shape->scaleY(), 0.25);
    EXPECT_DOUBLE_EQ(shape->height(), 10);
}

TEST(Geometry, ScrollRectOffsetsAndClipsTheContent) {
    auto parent = std::make_shared<Sprite>();
    auto view = std::make_shared<Sprite>();
    view->setPosition(10, 10);
    view->addChild(rect(0, 0, 200, 200));
    view->setScrollRect(QRectF(50, 50, 100, 80));
    parent->addChild(view);
    // The size comes from the scroll rectangle, not from the 200 by 200 child, and the view stays
    // at its own position.
    expectRect(view->getBounds(parent.get()), {10, 10, 100, 80});
    // Content point (50, 50) is shown at the view's origin.
    expectPoint(view->localToGlobal({50, 50}), {10, 10});
    // The point 15 maps to 15 - 10 + 50 = 55 in the content, inside the window from 50 to 150. The
    // point 115 maps to 155, where there is content but the window has ended.
    EXPECT_TRUE(view->hitTestPoint(15, 15, true));
    EXPECT_FALSE(view->hitTestPoint(115, 15, true)); // clipped away
}

TEST(Geometry, MouseCoordinatesFollowThePointer) {
    support::HeadlessStage headless;
    auto child = std::make_shared<Sprite>();
    child->setPosition(100, 200);
    child->setScale(2);
    headless.stage().addChild(child);
    headless.move(140, 260);
    // The pointer is mapped into the child's own space: (140 - 100) / 2 is 20 and (260 - 200) / 2
    // is 30.
    EXPECT_DOUBLE_EQ(child->mouseX(), 20);
    EXPECT_DOUBLE_EQ(child->mouseY(), 30);
    auto offStage = std::make_shared<Sprite>();
    // Without a stage there is no pointer to follow, and the coordinate reads 0.
    EXPECT_EQ(offStage->mouseX(), 0);
}
