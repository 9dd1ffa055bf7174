/*
 * Drives a host window over a headless stage in both directions: Qt events sent to the window must
 * come out as stage events and sizes, and changes on the stage must come out as paints or a new
 * title. Tests move stage time by hand through the headless stage, then call settle() to let Qt
 * deliver what that caused. Those that depend on exposure, stage size or paint counts show the
 * window first.
 */
#include "support/HeadlessStage.h"

#include "platform/display/Sprite.h"
#include "platform/events/EventTypes.h"
#include "platform/events/Keyboard.h"
#include "platform/events/KeyboardEvent.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/TransformGestureEvent.h"
#include "platform/events/WindowTitleEvent.h"
#include "platform/host/HostWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

// GoogleTest builds a new fixture for each test, so the stage, the window and its paint count
// start afresh every time.
struct HostWindowTest : ::testing::Test {
    // Runs once, before the first fixture object exists, so the variable is set ahead of the
    // suite's first window.
    static void SetUpTestSuite() {
        // Window updates come at once rather than after Qt's idle pause, so
        // that processing the pending events paints.
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    }

    // Must stay above the window, which is built on this stage's runtime; members are destroyed in
    // reverse order, so the window goes first.
    support::HeadlessStage headless;
    HostWindow window{headless.runtime(), QStringLiteral("Huvela")};

    // Handling one event can post another, such as a paint request after an expose, so a single
    // round may not be enough. processEvents() does not wait for events still to come, so this
    // stays short.
    static void settle() {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    // A failed ASSERT leaves only this helper, not the test that called it. Afterwards the window
    // has its size and its first paint is done, so counts taken later start from there.
    void showWindow() {
        window.show();
        settle();
        ASSERT_TRUE(window.isExposed());
    }
    // Window positions and sizes are in Qt's device-independent units and the stage's are in
    // device pixels, so expected stage values are multiplied by this: at a ratio of 2, (30, 40) in
    // the window is (60, 80) on the stage.
    double ratio() const { return window.devicePixelRatio(); }

    void send(QEvent& event) { QCoreApplication::sendEvent(&window, &event); }
    // Qt's list of held buttons describes the state after the event, so a release carries none
    // while a press or a move still carries its button.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent event(type, at, window.mapToGlobal(at), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                          Qt::NoModifier);
        send(event);
    }
};

// Draws from the sprite's own origin and places it with setPosition(), so a later setX() moves the
// whole square.
std::shared_ptr<Sprite> square(double x, double y, double side) {
    auto sprite = std::make_shared<Sprite>();
    sprite->graphics().beginFill(0xFF0000);
    sprite->graphics().drawRect(0, 0, side, side);
    sprite->graphics().endFill();
    sprite->setPosition(x, y);
    return sprite;
}

} // namespace

TEST_F(HostWindowTest, OpensTitledAtTheSizeThatFitsAndTheStageTakesIt) {
    EXPECT_EQ(window.title(), QStringLiteral("Huvela"));
    // boundedTo() takes the smaller width and the smaller height separately: with 1280 x 700
    // available, 1024 x 768 becomes 1024 x 700.
    const QSize expected = QSize(1024, 768).boundedTo(window.screen()->availableSize());
    EXPECT_EQ(window.size(), expected);
    showWindow();
    EXPECT_EQ(headless.stage().stageWidth(), qRound(expected.width() * ratio()));
    EXPECT_EQ(headless.stage().stageHeight(), qRound(expected.height() * ratio()));
}

TEST_F(HostWindowTest, ResizingTheWindowResizesTheStage) {
    showWindow();
    int resizes = 0;
    // Added after the window is shown, so the resize that opening may cause is not counted.
    headless.stage().addEventListener(EventTypes::RESIZE, [&](Event&) { ++resizes; });
    window.resize(640, 360);
    settle();
    EXPECT_EQ(headless.stage().stageWidth(), qRound(640 * ratio()));
    EXPECT_EQ(headless.stage().stageHeight(), qRound(360 * ratio()));
    // Width and height change together and must give one event, not one for each.
    EXPECT_EQ(resizes, 1);
}

TEST_F(HostWindowTest, MouseButtonsBecomePointerInputAtStageCoordinates) {
    showWindow();
    auto target = square(10, 10, 100);
    headless.stage().addChild(target);
    std::vector<QString> seen;
    QPointF downAt;
    target->addEventListener<MouseEvent>(MouseEvent::MOUSE_DOWN, [&](MouseEvent& e) {
        seen.push_back(e.type());
        downAt = QPointF(e.stageX, e.stageY);
    });
    target->addEventListener<MouseEvent>(MouseEvent::CLICK, [&](MouseEvent& e) { seen.push_back(e.type()); });

    // Both right button reports land inside the square, so the empty list comes from the button
    // and not from a missed target.
    mouse(QEvent::MouseButtonPress, QPointF(30, 40), Qt::RightButton); // not the pointer
    mouse(QEvent::MouseButtonRelease, QPointF(30, 40), Qt::RightButton);
    EXPECT_TRUE(seen.empty());
    mouse(QEvent::MouseButtonPress, QPointF(30, 40));
    mouse(QEvent::MouseMove, QPointF(35, 45));
    mouse(QEvent::MouseButtonRelease, QPointF(35, 45));
    // The pointer moved 5 units between press and release, yet it is still a click because both
    // fall on the same square.
    EXPECT_EQ(seen, (std::vector<QString>{MouseEvent::MOUSE_DOWN, MouseEvent::CLICK}));
    EXPECT_EQ(downAt, QPointF(30, 40) * ratio());
    EXPECT_EQ(headless.stage().pointerPosition(), QPointF(35, 45) * ratio());
}

TEST_F(HostWindowTest, PaintsOnlyWhenSomethingVisibleChanged) {
    showWindow();
    EXPECT_EQ(window.stagePaints(), 1);
    // Thirty frames with nothing changed must leave the count at the one paint that showing the
    // window gave.
    headless.frames(30);
    settle();
    EXPECT_EQ(window.stagePaints(), 1);

    auto sprite = square(5, 5, 20);
    headless.stage().addChild(sprite);
    // Both steps are needed: the frame takes up the change, and settle() lets Qt carry out the
    // paint that follows.
    headless.frames(1);
    settle();
    EXPECT_EQ(window.stagePaints(), 2);
    headless.frames(30);
    settle();
    EXPECT_EQ(window.stagePaints(), 2);

    sprite->setX(50); // moved between frames: painted after the next frame
    headless.frames(1);
    settle();
    EXPECT_EQ(window.stagePaints(), 3);
}

TEST_F(HostWindowTest, AChangeATimerMakesWhileTheTickerSleepsIsPainted) {
    showWindow();
    headless.frames(30);
    settle();
    // A precondition: with the ticker awake, an ordinary frame could paint the change and the test
    // would prove nothing.
    ASSERT_FALSE(headless.ticker().isAwake()) << "nothing moves: no frames";
    const int paints = window.stagePaints();
    auto sprite = square(5, 5, 20);
    headless.scheduler().setTimeout([&] { headless.stage().addChild(sprite); }, 100);
    // Goes past the 100 of the timeout, so the callback has run and added the sprite before the
    // events are settled.
    headless.advance(150);
    settle();
    EXPECT_EQ(window.stagePaints(), paints + 1) << "painted without a frame";
    EXPECT_FALSE(headless.ticker().isAwake());
}

TEST_F(HostWindowTest, PaintsOnlyThePartThatChanged) {
    showWindow();
    auto sprite = square(5, 5, 20);
    headless.stage().addChild(sprite);
    headless.frames(1);
    settle();
    sprite->setX(40);
    headless.frames(1);
    settle();
    // The old place must be repainted too, or the square would leave a copy behind. At a ratio of
    // 1 it goes from 5..25 to 40..60, so the bounds must hold 5..60, which is 55 x 20.
    const QRect painted = window.renderer().paintedRegion().boundingRect();
    EXPECT_TRUE(
        painted.contains(QRect(QPointF(5 * ratio(), 5 * ratio()).toPoint(), QSize(55, 20) * ratio())));
    // Leaves some room around the 55 x 20, 1100 pixels against a limit of 3200, but far less than
    // a repaint of the whole window would take.
    EXPECT_LT(painted.width() * painted.height(), 80 * 40 * ratio() * ratio());
}

TEST_F(HostWindowTest, AChangeThatShowsNowhereIsTakenAsPaintedWithoutAPaint) {
    showWindow();
    auto hidden = square(5, 5, 20);
    hidden->setVisible(false);
    headless.stage().addChild(hidden);
    headless.frames(1);
    settle();
    // Read after the hidden square was added and settled, so only the move below is judged.
    const int paints = window.stagePaints();
    hidden->setX(30); // moves while hidden: nothing on screen changes
    headless.frames(1);
    settle();
    EXPECT_EQ(window.stagePaints(), paints);
    // The change must also be ticked off: if it stayed outstanding, the renderer would go on
    // asking for a paint that shows nothing.
    EXPECT_FALSE(window.renderer().needsPaint(headless.stage()));
}

TEST_F(HostWindowTest, TheWheelReportsWholeLines) {
    showWindow();
    std::vector<int> deltas;
    headless.stage().addEventListener<MouseEvent>(MouseEvent::MOUSE_WHEEL,
                                                  [&](MouseEvent& e) { deltas.push_back(e.delta); });
    const auto wheel = [&](int angle) {
        // The empty point is the pixel delta, so only the angle delta carries the scroll.
        QWheelEvent event(QPointF(20, 20), window.mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, angle),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        send(event);
    };
    // At 40 units a line, 120 makes 3 lines and the sign gives the direction.
    wheel(120);
    wheel(-120);
    wheel(30); // a fine wheel: a line only once 40 units are together
    EXPECT_EQ(deltas, (std::vector<int>{3, -3}));
    // 30 + 30 = 60 passes 40 and reports one line; the -15 after it is too little for a line back.
    wheel(30);
    wheel(-15);
    EXPECT_EQ(deltas, (std::vector<int>{3, -3, 1}));
}

TEST_F(HostWindowTest, ATouchpadsSidewaysScrollReportsSidewaysLines) {
    showWindow();
    // Pairs of delta and deltaX, vertical first, while the QPoint passed to scroll() has the
    // sideways part first.
    std::vector<std::pair<int, int>> reports;
    headless.stage().addEventListener<MouseEvent>(
        MouseEvent::MOUSE_WHEEL, [&](MouseEvent& e) { reports.emplace_back(e.delta, e.deltaX); });
    const auto scroll = [&](QPoint angle) {
        QWheelEvent event(QPointF(20, 20), window.mapToGlobal(QPointF(20, 20)), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        send(event);
    };
    scroll(QPoint(-80, 0));
    scroll(QPoint(30, 10)); // under a line each way: nothing yet
    // Each axis gathers its own rest: vertically 10 + 40 = 50 gives one line, while the 30 left
    // sideways stays under 40 and reports 0. The first scroll gave -80 / 40 = -2 sideways.
    scroll(QPoint(0, 40));
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{0, -2}, {1, 0}}));
}

TEST_F(HostWindowTest, KeysGoToTheStage) {
    showWindow();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> downs;
    int ups = 0;
    headless.stage().addEventListener<KeyboardEvent>(
        KeyboardEvent::KEY_DOWN, [&](KeyboardEvent& e) { downs.emplace_back(e.keyCode, e.charCode); });
    headless.stage().addEventListener<KeyboardEvent>(KeyboardEvent::KEY_UP, [&](KeyboardEvent&) { ++ups; });
    const auto press = [&](int key, const QString& text = {}) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        send(down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        send(up);
    };
    press(Qt::Key_A, QStringLiteral("a"));
    press(Qt::Key_Shift); // a modifier alone is no key of the stage
    press(Qt::Key_Return, QStringLiteral("\r"));
    press(Qt::Key_Left);
    press(Qt::Key_Back);
    // The key code belongs to the key and the character code to its text: A with the text "a"
    // gives 65 and 97, and Left, which has no text, gives 37 and 0.
    EXPECT_EQ(downs, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                         {65, 97}, {13, 13}, {37, 0}, {Keyboard::BACK, 0}}));
    // Five keys were pressed and released; Shift alone gives neither a down nor an up.
    EXPECT_EQ(ups, 4);
}

TEST_F(HostWindowTest, TouchesArePointerInputAndTwoFingersZoom) {
    showWindow();
    std::vector<QString> pointer;
    std::vector<std::pair<GesturePhase, double>> zoom;
    Stage& stage = headless.stage();
    for (const QString& type : {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_MOVE, MouseEvent::MOUSE_UP})
        stage.addEventListener<MouseEvent>(type, [&](MouseEvent& e) { pointer.push_back(e.type()); });
    stage.addEventListener<TransformGestureEvent>(
        TransformGestureEvent::GESTURE_ZOOM,
        [&](TransformGestureEvent& e) { zoom.emplace_back(e.phase, e.scaleX); });

    // Must outlive the events below, which keep only a pointer to their device.
    QPointingDevice screen(QStringLiteral("test touch screen"), 4242, QInputDevice::DeviceType::TouchScreen,
                           QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 5, 0);
    const auto touch = [&](QEvent::Type type, const QList<QEventPoint>& points) {
        QTouchEvent event(type, &screen, Qt::NoModifier, points);
        send(event);
    };
    const auto point = [&](int id, QEventPoint::State state, QPointF at) {
        return QEventPoint(id, state, at, window.mapToGlobal(at));
    };
    touch(QEvent::TouchBegin, {point(1, QEventPoint::Pressed, {100, 100})});
    touch(QEvent::TouchUpdate, {point(1, QEventPoint::Updated, {110, 100})});
    // A touch event lists every finger on the screen, so the resting one is sent along as
    // stationary. The second finger lands 100 units away, which begins the gesture and ends the
    // pointer's press.
    touch(QEvent::TouchUpdate,
          {point(1, QEventPoint::Stationary, {110, 100}), point(2, QEventPoint::Pressed, {210, 100})});
    // The fingers are now 260 - 110 = 150 apart, so the scale is 150 / 100 = 1.5.
    touch(QEvent::TouchUpdate,
          {point(1, QEventPoint::Stationary, {110, 100}), point(2, QEventPoint::Updated, {260, 100})});
    // Each scale is measured against the report before it, not against the start: 260 - 185 = 75,
    // and 75 / 150 = 0.5.
    touch(QEvent::TouchUpdate,
          {point(1, QEventPoint::Updated, {185, 100}), point(2, QEventPoint::Updated, {260, 100})});
    touch(QEvent::TouchUpdate,
          {point(1, QEventPoint::Stationary, {185, 100}), point(2, QEventPoint::Released, {260, 100})});
    touch(QEvent::TouchUpdate, {point(1, QEventPoint::Updated, {150, 150})}); // no move after a gesture
    // The pointer was already let go for the gesture, so lifting the last finger must not add a
    // second MOUSE_UP.
    touch(QEvent::TouchEnd, {point(1, QEventPoint::Released, {150, 150})});

    EXPECT_EQ(pointer,
              (std::vector<QString>{MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_MOVE, MouseEvent::MOUSE_UP}));
    // Stops the test here on a wrong count, since the lines below index all four entries.
    ASSERT_EQ(zoom.size(), 4u);
    EXPECT_EQ(zoom[0], std::make_pair(GesturePhase::Begin, 1.0));
    EXPECT_EQ(zoom[1].first, GesturePhase::Update);
    EXPECT_DOUBLE_EQ(zoom[1].second, 150.0 / 100.0);
    EXPECT_DOUBLE_EQ(zoom[2].second, 75.0 / 150.0);
    EXPECT_EQ(zoom[3], std::make_pair(GesturePhase::End, 1.0));
    // The pointer let go where it was before the gesture.
    EXPECT_EQ(stage.pointerPosition(), QPointF(110, 100) * ratio());
}

TEST_F(HostWindowTest, TouchpadPinchesAreZoomReports) {
    showWindow();
    std::vector<std::pair<GesturePhase, double>> zoom;
    headless.stage().addEventListener<TransformGestureEvent>(
        TransformGestureEvent::GESTURE_ZOOM,
        [&](TransformGestureEvent& e) { zoom.emplace_back(e.phase, e.scaleX); });
    QPointingDevice pad(QStringLiteral("test touchpad"), 4243, QInputDevice::DeviceType::TouchPad,
                        QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 5, 0);
    const auto gesture = [&](Qt::NativeGestureType type, double value) {
        const QPointF at(50, 60);
        QNativeGestureEvent event(type, &pad, 2, at, at, window.mapToGlobal(at), value, QPointF());
        send(event);
    };
    gesture(Qt::BeginNativeGesture, 0);
    // Qt gives a pinch step as a change around zero and the stage wants a factor: 0.25 becomes
    // 1.25 and -0.5 becomes 0.5. The steps are not multiplied together, which would make the
    // second 0.625.
    gesture(Qt::ZoomNativeGesture, 0.25);
    gesture(Qt::ZoomNativeGesture, -0.5);
    gesture(Qt::EndNativeGesture, 0);
    ASSERT_EQ(zoom.size(), 4u);
    EXPECT_EQ(zoom[0].first, GesturePhase::Begin);
    EXPECT_DOUBLE_EQ(zoom[1].second, 1.25);
    EXPECT_DOUBLE_EQ(zoom[2].second, 0.5);
    EXPECT_EQ(zoom[3].first, GesturePhase::End);
}

TEST_F(HostWindowTest, ClosingTheWindowEndsTheEventLoop) {
    showWindow();
    int closedLast = 0;
    QObject::connect(qGuiApp, &QGuiApplication::lastWindowClosed, &window, [&] { ++closedLast; });
    // A zero timer fires only once the loop runs, so the close happens inside exec() and it is the
    // loop's reaction to it that gets tested.
    QTimer::singleShot(0, &window, [&] { window.close(); });
    // Only a guard against a hang: the loop is meant to end at the close.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qGuiApp, &QCoreApplication::quit);
    guard.start(10000);
    QGuiApplication::exec();
    // A single-shot timer is inactive once it has fired, so this tells a loop ended by the close
    // from one ended by the guard.
    EXPECT_TRUE(guard.isActive()) << "the event loop ran until the guard ended it";
    EXPECT_EQ(closedLast, 1);
    EXPECT_FALSE(window.isVisible());
}

namespace {

TEST_F(HostWindowTest, ATitleRequestOnTheStageBecomesTheWindowsTitle) {
    EXPECT_EQ(window.title(), QStringLiteral("Huvela"));
    WindowTitleEvent request(QStringLiteral("• coffee.jpg — Huvela"));
    // The request is handled before dispatchEvent() returns, so neither settle() nor a shown
    // window is needed.
    headless.stage().dispatchEvent(request);
    EXPECT_EQ(window.title(), QStringLiteral("• coffee.jpg — Huvela"));
}

} // namespace
