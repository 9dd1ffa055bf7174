/*
 * Checks which object a pointer position hits and which mouse, roll, wheel and gesture events
 * follow from it. Target tests build a small tree of named sprites and ask the stage for the name
 * of the object at a point. Event tests register listeners, inject input through the headless
 * stage and compare what was logged. Listeners often sit on the stage and hear events that bubble
 * up from the object hit, so the event's target tells where it began.
 */
#include "support/HeadlessStage.h"

#include "platform/display/BitmapView.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/TransformGestureEvent.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace platform;

namespace {

// Draws the rectangle at the sprite's own origin and then moves the sprite, so local coordinates
// start at its top left corner while x and y place it in its parent. Tests tell objects apart by
// name, so names should differ within a test.
std::shared_ptr<Sprite> box(const char* name, double x, double y, double w, double h) {
    auto sprite = std::make_shared<Sprite>();
    sprite->setName(QString::fromLatin1(name));
    sprite->graphics().beginFill(0x336699);
    sprite->graphics().drawRect(0, 0, w, h);
    sprite->graphics().endFill();
    sprite->setPosition(x, y);
    return sprite;
}

// Turns a null target into readable text, so a failed comparison prints a name instead of
// dereferencing null.
QString nameOf(const std::shared_ptr<InteractiveObject>& object) {
    return object ? object->name() : QStringLiteral("<none>");
}

// The stage gets a name as well, so a point that hits no other object compares as "stage".
struct Pointer : ::testing::Test {
    support::HeadlessStage headless;
    Stage& stage = headless.stage();
    Pointer() { stage.setName("stage"); }

    QString targetAt(double x, double y) { return nameOf(stage.targetAt(x, y)); }
};

} // namespace

TEST_F(Pointer, TopmostDrawnObjectIsTheTargetAndTheStageElsewhere) {
    stage.addChild(box("bottom", 0, 0, 100, 100));
    stage.addChild(box("top", 50, 50, 100, 100));
    EXPECT_EQ(targetAt(10, 10), "bottom");
    // Both boxes cover (60,60), and the child added later lies on top.
    EXPECT_EQ(targetAt(60, 60), "top");
    EXPECT_EQ(targetAt(500, 500), "stage");
    // Right and bottom edges belong to what lies beyond.
    EXPECT_EQ(targetAt(150, 60), "stage");
}

TEST_F(Pointer, ShapesAreHitByTheirOutlineNotTheirBounds) {
    auto disc = std::make_shared<Sprite>();
    disc->setName("disc");
    disc->graphics().beginFill(0);
    disc->graphics().drawCircle(50, 50, 50);
    stage.addChild(disc);
    EXPECT_EQ(targetAt(50, 50), "disc");
    // The point is about 64 from the centre (50,50), beyond the radius of 50.
    EXPECT_EQ(targetAt(5, 5), "stage"); // inside the bounds, outside the circle
}

TEST_F(Pointer, TransparentFillStillTakesHits) {
    auto underlay = std::make_shared<Sprite>();
    underlay->setName("underlay");
    underlay->graphics().beginFill(0x000000, 0);
    underlay->graphics().drawRect(0, 0, 10, 10);
    underlay->setScale(10);
    stage.addChild(underlay);
    // The 10 by 10 square scaled by 10 covers 100 by 100, so this is local (9.5, 9.5). Hits go by
    // the geometry, so an alpha of 0 makes no difference.
    EXPECT_EQ(targetAt(95, 95), "underlay");
}

// One row of the table: the flags to set on the group and its child, and the name expected at each
// of two points. The name also becomes the test's suffix, so it must be unique and made of
// letters, digits or underscores.
struct FlagCase {
    const char* name;
    bool groupMouseEnabled;
    bool groupMouseChildren;
    bool childMouseEnabled;
    bool childVisible;
    const char* expectedOverChild; // target at a point on the child
    const char* expectedOverShape; // target at a point on the group's plain shape child
};

class MouseFlags : public Pointer, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(MouseFlags, DecideWhoIsTheTarget) {
    // stage > below (0,0 200x200)
    //       > group > child (sprite at 0,0 50x50) + shape (100,0 50x50)
    const auto c = GetParam();
    // Lies under both probe points, so a pointer that passes through the group gives "below" and
    // can't be confused with a hit on the bare stage.
    stage.addChild(box("below", 0, 0, 200, 200));
    auto group = std::make_shared<Sprite>();
    group->setName("group");
    auto child = box("child", 0, 0, 50, 50);
    // A plain Shape is never the target itself. A hit on it counts for the group, and only while
    // the group accepts the mouse.
    auto shape = std::make_shared<Shape>();
    shape->graphics().beginFill(0);
    shape->graphics().drawRect(100, 0, 50, 50);
    group->addChild(child);
    group->addChild(shape);
    stage.addChild(group);

    group->setMouseEnabled(c.groupMouseEnabled);
    group->setMouseChildren(c.groupMouseChildren);
    child->setMouseEnabled(c.childMouseEnabled);
    child->setVisible(c.childVisible);

    // (25,25) lies on the child, which covers x 0 to 50, and (125,25) on the shape, which covers x
    // 100 to 150. The two don't overlap, so each point tests one path.
    EXPECT_EQ(targetAt(25, 25), c.expectedOverChild);
    EXPECT_EQ(targetAt(125, 25), c.expectedOverShape);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MouseFlags,
    ::testing::Values(FlagCase{"AllOn", true, true, true, true, "child", "group"},
                      // Not a target itself: what lies below gets it.
                      FlagCase{"ChildDisabled", true, true, false, true, "below", "group"},
                      // Children are not targets: the container is.
                      FlagCase{"NoMouseChildren", true, false, true, true, "group", "group"},
                      // The container is not a target either: the pointer goes through.
                      FlagCase{"GroupInsensitive", false, false, true, true, "below", "below"},
                      // Its children still are, and its plain drawing lets the pointer through.
                      FlagCase{"GroupDisabledChildrenOn", false, true, true, true, "child", "below"},
                      FlagCase{"ChildHidden", true, true, true, false, "below", "group"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pointer, BitmapsMakeTheirContainerTheTarget) {
    auto holder = std::make_shared<Sprite>();
    holder->setName("holder");
    auto bitmap = Bitmap::createShared(40, 30);
    // Creating a bitmap can fail, and the result is dereferenced next, so the test has to stop
    // here if it did.
    ASSERT_TRUE(bitmap.ok());
    auto view = std::make_shared<BitmapView>(*bitmap);
    view->setPosition(10, 10);
    holder->addChild(view);
    stage.addChild(holder);
    // The 40 by 30 bitmap at (10,10) covers x 10 to 50 and y 10 to 40. So (49,39) is just inside
    // and x = 51 is just outside. The holder draws nothing itself and is hit only through the
    // view.
    EXPECT_EQ(targetAt(49, 39), "holder");
    EXPECT_EQ(targetAt(51, 39), "stage");
}

TEST_F(Pointer, MaskLimitsWhereTheMaskedObjectIsHit) {
    auto masked = box("masked", 0, 0, 100, 100);
    auto mask = std::make_shared<Shape>();
    mask->graphics().beginFill(0);
    mask->graphics().drawRect(0, 0, 30, 30);
    stage.addChild(masked);
    stage.addChild(mask);
    masked->setMask(mask);
    // The mask was added last and covers this point, yet the masked box is the target. At (50,50)
    // the box is still there but the 30 by 30 mask is not, so the hit falls to the stage.
    EXPECT_EQ(targetAt(10, 10), "masked");
    EXPECT_EQ(targetAt(50, 50), "stage");
    // A mask takes no hits itself.
    EXPECT_FALSE(mask->hitTestPoint(500, 500, true));
    // Removing the mask gives the box its full hit area back.
    masked->setMask(nullptr);
    EXPECT_EQ(targetAt(50, 50), "masked");
}

TEST_F(Pointer, MaskWithoutParentSitsInTheMaskedObjectsParent) {
    auto group = std::make_shared<Sprite>();
    group->setPosition(100, 0);
    stage.addChild(group);
    auto masked = box("masked", 0, 0, 100, 100);
    group->addChild(masked);
    auto mask = std::make_shared<Shape>();
    mask->graphics().beginFill(0);
    mask->graphics().drawRect(50, 0, 50, 100);
    // The mask is never added to a parent, so its coordinates are read in the group's space. Its x
    // range 50 to 100 becomes 150 to 200 on the stage, as the group sits at x = 100. So x = 120 is
    // on the box but cut off by the mask, and x = 170 is inside both.
    masked->setMask(mask);
    EXPECT_EQ(targetAt(120, 10), "stage");
    EXPECT_EQ(targetAt(170, 10), "masked");
}

// Records entries as "listener:type@target", such as "stage:click@b" for a click on b heard by the
// stage. The listeners keep references to the log and to the watched object, so both must outlive
// the last event sent.
struct ClickLog {
    QStringList entries;
    void watch(DisplayObject& object) {
        for (const QString& type : {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::CLICK})
            object.addEventListener<MouseEvent>(type, [this, &object](MouseEvent& e) {
                entries << object.name() + ":" + e.type() + "@" +
                               static_cast<DisplayObject*>(e.target())->name();
            });
    }
};

TEST_F(Pointer, ClickNeedsPressAndReleaseOnTheSameObject) {
    auto a = box("a", 0, 0, 50, 50);
    auto b = box("b", 100, 0, 50, 50);
    stage.addChild(a);
    stage.addChild(b);
    ClickLog log;
    log.watch(stage);

    headless.press(10, 10);
    headless.release(110, 10);
    // The release goes to whatever is under the pointer at that moment, here b. Neither box gets a
    // click, as the press was on a.
    EXPECT_EQ(log.entries, (QStringList{"stage:mouseDown@a", "stage:mouseUp@b"}));

    log.entries.clear();
    headless.tap(110, 10);
    EXPECT_EQ(log.entries, (QStringList{"stage:mouseDown@b", "stage:mouseUp@b", "stage:click@b"}));

    // Leaving and coming back before the release still clicks.
    log.entries.clear();
    headless.press(10, 10);
    headless.move(300, 300);
    headless.release(20, 20);
    EXPECT_TRUE(log.entries.contains("stage:click@a"));
}

TEST_F(Pointer, ClickOnTheEmptyStageTargetsTheStage) {
    ClickLog log;
    log.watch(stage);
    headless.tap(5, 5);
    EXPECT_EQ(log.entries,
              (QStringList{"stage:mouseDown@stage", "stage:mouseUp@stage", "stage:click@stage"}));
}

TEST_F(Pointer, EventsCarryStageAndLocalCoordinates) {
    auto scaled = box("scaled", 100, 100, 50, 50);
    scaled->setScale(2);
    stage.addChild(scaled);
    // Holds a copy of the event, so its fields can be read after the dispatch has ended.
    MouseEvent seen(QString{});
    stage.addEventListener<MouseEvent>(MouseEvent::MOUSE_DOWN, [&](MouseEvent& e) { seen = e; });
    headless.press(120, 140);
    EXPECT_DOUBLE_EQ(seen.stageX, 120);
    EXPECT_DOUBLE_EQ(seen.stageY, 140);
    // Local coordinates undo position and scale: (120 - 100) / 2 = 10 and (140 - 100) / 2 = 20.
    // Stage coordinates stay as injected.
    EXPECT_DOUBLE_EQ(seen.localX, 10);
    EXPECT_DOUBLE_EQ(seen.localY, 20);
    EXPECT_TRUE(seen.buttonDown);
    bool downOnMove = false;
    stage.addEventListener<MouseEvent>(MouseEvent::MOUSE_MOVE,
                                       [&](MouseEvent& e) { downOnMove = e.buttonDown; });
    headless.release(120, 140);
    headless.move(121, 141);
    EXPECT_FALSE(downOnMove);
}

TEST_F(Pointer, MovesAndReleasesOffTheObjectStillReachTheStage) {
    auto canvas = box("canvas", 0, 0, 100, 100);
    stage.addChild(canvas);
    QStringList seen;
    // The usual way to follow a drag: the press on the object adds move and release listeners to
    // the stage, which keeps hearing the pointer after it has left the object. Listeners added
    // during the press are in place for the moves that follow.
    canvas->addEventListener(MouseEvent::MOUSE_DOWN, [&](Event&) {
        stage.addEventListener<MouseEvent>(
            MouseEvent::MOUSE_MOVE, [&](MouseEvent& e) { seen << QStringLiteral("move %1").arg(e.stageX); });
        stage.addEventListener<MouseEvent>(
            MouseEvent::MOUSE_UP, [&](MouseEvent& e) { seen << QStringLiteral("up %1").arg(e.stageX); });
    });
    headless.drag({50, 50}, {400, 50}, 2);
    // Two steps over 350 are 175 each, so the moves land on 225 and 400, both beyond the canvas,
    // which ends at 100.
    EXPECT_EQ(seen, (QStringList{"move 225", "move 400", "up 400"}));
}

TEST_F(Pointer, StopPropagationAtAnObjectKeepsThePressFromTheStage) {
    auto bar = box("bar", 0, 0, 100, 100);
    auto button = box("button", 10, 10, 20, 20);
    bar->addChild(button);
    stage.addChild(bar);
    // The stop takes effect while the press bubbles, after the button has had its turn. So the
    // first tap reaches the button and the bar, the second only the bar, and neither gets to the
    // stage.
    bar->addEventListener(MouseEvent::MOUSE_DOWN, [](Event& e) { e.stopPropagation(); });
    int stagePresses = 0;
    int buttonPresses = 0;
    stage.addEventListener(MouseEvent::MOUSE_DOWN, [&](Event&) { ++stagePresses; });
    button->addEventListener(MouseEvent::MOUSE_DOWN, [&](Event&) { ++buttonPresses; });
    headless.tap(15, 15);
    headless.tap(50, 50);
    EXPECT_EQ(buttonPresses, 1);
    EXPECT_EQ(stagePresses, 0);
}

TEST_F(Pointer, HighPriorityStageCaptureListenerStopsEveryPress) {
    auto button = box("button", 0, 0, 20, 20);
    stage.addChild(button);
    // The last two arguments ask for the capture phase and a priority of 100. Capture runs from
    // the stage down to the target, so stopping here keeps the press from the button altogether.
    stage.addEventListener(
        MouseEvent::MOUSE_DOWN, [](Event& e) { e.stopPropagation(); }, true, 100);
    int reached = 0;
    button->addEventListener(MouseEvent::MOUSE_DOWN, [&](Event&) { ++reached; });
    headless.tap(5, 5);
    EXPECT_EQ(reached, 0);
}

TEST_F(Pointer, RollEventsFollowThePointerAcrossNestedObjects) {
    auto outer = box("outer", 0, 0, 100, 100);
    auto inner = box("inner", 10, 10, 20, 20);
    outer->addChild(inner);
    stage.addChild(outer);
    stage.addChild(box("other", 200, 0, 50, 50));
    QStringList log;
    // Each lambda copies the raw pointer, since the loop variable changes. The shared pointers
    // above keep both objects alive for the whole test.
    for (DisplayObject* o : std::initializer_list<DisplayObject*>{outer.get(), inner.get()})
        for (const QString& type : {MouseEvent::ROLL_OVER, MouseEvent::ROLL_OUT})
            o->addEventListener(type, [&log, o](Event& e) { log << o->name() + ":" + e.type(); });

    headless.move(50, 50);
    headless.move(15, 15);
    headless.move(50, 50);
    headless.move(210, 10);
    // Moving from outer to inner sends no rollOut to outer, because inner is inside it, and coming
    // back sends no second rollOver. Outer rolls out only when the pointer reaches "other", which
    // is not its descendant.
    EXPECT_EQ(log, (QStringList{"outer:rollOver", "inner:rollOver", "inner:rollOut", "outer:rollOut"}));
}

TEST_F(Pointer, MouseOverAndOutBubble) {
    auto a = box("a", 0, 0, 50, 50);
    stage.addChild(a);
    QStringList log;
    stage.addEventListener(MouseEvent::MOUSE_OVER, [&](Event& e) {
        log << "over " + static_cast<DisplayObject*>(e.target())->name();
    });
    stage.addEventListener(MouseEvent::MOUSE_OUT, [&](Event& e) {
        log << "out " + static_cast<DisplayObject*>(e.target())->name();
    });
    headless.move(10, 10);
    headless.move(100, 100);
    // The first move has no "out" before it, as no object was under the pointer yet. Leaving a
    // reports "out" for the old target before "over" for the new one.
    EXPECT_EQ(log, (QStringList{"over a", "out a", "over stage"}));
}

TEST_F(Pointer, WheelGoesToTheObjectUnderThePointerWithItsDelta) {
    auto pane = box("pane", 0, 0, 100, 100);
    stage.addChild(pane);
    std::vector<int> deltas;
    pane->addEventListener<MouseEvent>(MouseEvent::MOUSE_WHEEL,
                                       [&](MouseEvent& e) { deltas.push_back(e.delta); });
    headless.wheel(50, 50, 3);
    headless.wheel(50, 50, -1);
    headless.wheel(500, 500, 3); // over the stage, not the pane
    EXPECT_EQ(deltas, (std::vector<int>{3, -1}));
}

TEST_F(Pointer, PinchReportsEachChangeWithItsPhase) {
    auto canvas = box("canvas", 0, 0, 400, 400);
    // Replaces the position (0,0) given to box(), so stage x = 150 becomes local x = 150 - 100 =
    // 50.
    canvas->setPosition(100, 100);
    stage.addChild(canvas);
    struct Report {
        GesturePhase phase;
        double scaleX;
        double localX;
    };
    std::vector<Report> reports;
    stage.addEventListener<TransformGestureEvent>(TransformGestureEvent::GESTURE_ZOOM,
                                                  [&](TransformGestureEvent& e) {
                                                      // The listener is on the stage, but the target must
                                                      // be the canvas under the pinch point in every
                                                      // report, the closing End included.
                                                      EXPECT_EQ(e.target(), canvas.get());
                                                      reports.push_back({e.phase, e.scaleX, e.localX});
                                                  });
    headless.pinch(150, 150, {1.0, 1.1, 0.9});
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].phase, GesturePhase::Begin);
    EXPECT_EQ(reports[1].phase, GesturePhase::Update);
    EXPECT_DOUBLE_EQ(reports[1].scaleX, 1.1);
    EXPECT_DOUBLE_EQ(reports[2].scaleX, 0.9);
    EXPECT_EQ(reports[3].phase, GesturePhase::End);
    EXPECT_DOUBLE_EQ(reports[0].localX, 50);
}

TEST_F(Pointer, TargetRemovedByItsOwnPressListenerGetsNoClick) {
    auto a = box("a", 0, 0, 50, 50);
    stage.addChild(a);
    int clicks = 0;
    // The object leaves the tree in the middle of its own press dispatch. The local shared pointer
    // keeps it alive, so its parent can still be checked at the end. The release then finds only
    // the stage at that point, so the press has no matching release on a.
    a->addEventListener(MouseEvent::MOUSE_DOWN, [&](Event&) { stage.removeChild(a.get()); });
    a->addEventListener(MouseEvent::CLICK, [&](Event&) { ++clicks; });
    headless.tap(10, 10);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(a->parent(), nullptr);
}

TEST_F(Pointer, InsensitiveOverlayLetsClicksThroughToTheButtonBelow) {
    // An icon over a button, made insensitive itself and in its children.
    auto button = box("button", 0, 0, 50, 50);
    auto icon = box("icon", 0, 0, 50, 50);
    icon->addChild(box("iconPart", 0, 0, 10, 10));
    // Both flags are needed. This one takes out only the icon's own drawing, while iconPart also
    // covers (5,5) and would still take the click if mouseChildren stayed on.
    icon->setMouseEnabled(false);
    icon->setMouseChildren(false);
    stage.addChild(button);
    stage.addChild(icon);
    int clicks = 0;
    button->addEventListener(MouseEvent::CLICK, [&](Event& e) {
        EXPECT_EQ(e.target(), button.get());
        ++clicks;
    });
    headless.tap(5, 5);
    EXPECT_EQ(clicks, 1);
}
