/*
 * Synthetic input and simulated time drive a small stage, and the order and values of what its
 * listeners hear are compared with exact lists. Listeners go on before a helper is called, and the
 * log is read straight after it returns, so the helpers must deliver their events before
 * returning. Time tests read the harness's own clock and frame counter instead of waiting, and the
 * picture test samples single pixels.
 */
#include "support/HeadlessStage.h"

#include "platform/display/Sprite.h"
#include "platform/events/EventTypes.h"
#include "platform/events/KeyboardEvent.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/TransformGestureEvent.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

// The test harness itself: what each injection helper sends to the stage, how
// time moves, and what the rendered picture shows.

namespace {

// GoogleTest builds a new fixture for each test, so no listener, log entry or clock time carries
// over. The order of the members matters: the stage reference is taken from headless, which must
// be constructed first.
struct Harness : ::testing::Test {
    support::HeadlessStage headless{200, 100};
    Stage& stage = headless.stage();
    QStringList log;

    void recordPointer() {
        for (const QString& type : {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_MOVE, MouseEvent::MOUSE_UP,
                                    MouseEvent::CLICK, MouseEvent::MOUSE_WHEEL, MouseEvent::RIGHT_CLICK})
            stage.addEventListener<MouseEvent>(type, [this](MouseEvent& e) {
                // The delta is appended only when it is not zero, so a press reads "mouseDown
                // 12,34" and a wheel turn "mouseWheel 5,6 -3".
                log << QStringLiteral("%1 %2,%3%4")
                           .arg(e.type())
                           .arg(e.stageX)
                           .arg(e.stageY)
                           .arg(e.delta ? QStringLiteral(" ") + QString::number(e.delta) : QString());
            });
    }
};

} // namespace

TEST_F(Harness, TapIsAPressAndAReleaseAtOnePoint) {
    recordPointer();
    headless.tap(12, 34);
    EXPECT_EQ(log, (QStringList{"mouseDown 12,34", "mouseUp 12,34", "click 12,34"}));
}

TEST_F(Harness, DragMovesInEvenStepsAndReleasesAtTheEnd) {
    recordPointer();
    // Four steps over (40, 20) move by (10, 5) each, and the last move lands on the end point
    // before the release. A click still follows, because the press and the release both fall on
    // the stage.
    headless.drag({0, 0}, {40, 20}, 4);
    EXPECT_EQ(log, (QStringList{"mouseDown 0,0", "mouseMove 10,5", "mouseMove 20,10", "mouseMove 30,15",
                                "mouseMove 40,20", "mouseUp 40,20", "click 40,20"}));
}

TEST_F(Harness, ARightClickIsItsOwnEventOnTheTargetThereAndPressesNothing) {
    auto box = std::make_shared<Sprite>();
    box->graphics().beginFill(0xFF0000);
    box->graphics().drawRect(0, 0, 50, 50);
    box->graphics().endFill();
    stage.addChild(box);
    QStringList onBox;
    // The box stays at the origin, so its local coordinates equal the stage's.
    box->addEventListener<MouseEvent>(MouseEvent::RIGHT_CLICK, [&](MouseEvent& e) {
        onBox << QStringLiteral("%1,%2").arg(e.localX).arg(e.localY);
    });
    recordPointer();
    headless.rightClick(10, 20);
    // x = 150 lies beyond the box's 50 pixels, so only the stage hears this one.
    headless.rightClick(150, 20);
    EXPECT_EQ(onBox, QStringList{"10,20"});
    EXPECT_EQ(log,
              (QStringList{"rightClick 10,20", "rightClick 150,20"})); // bubbled up, and on the stage itself
    EXPECT_FALSE(stage.isPointerDown());
}

TEST_F(Harness, WheelReportsItsDeltaAtThePoint) {
    recordPointer();
    headless.wheel(5, 6, -3);
    EXPECT_EQ(log, QStringList{"mouseWheel 5,6 -3"});
}

TEST_F(Harness, PinchBeginsWithTheFirstFactorAndEndsWithOne) {
    std::vector<std::pair<GesturePhase, double>> reports;
    stage.addEventListener<TransformGestureEvent>(TransformGestureEvent::GESTURE_ZOOM,
                                                  [&](TransformGestureEvent& e) {
                                                      EXPECT_EQ(e.scaleX, e.scaleY);
                                                      EXPECT_EQ(QPointF(e.stageX, e.stageY), QPointF(50, 60));
                                                      reports.emplace_back(e.phase, e.scaleX);
                                                  });
    // Three factors give four reports: the first carries Begin, the others Update, and the closing
    // End with factor 1 is added by the helper.
    headless.pinch(50, 60, {1.0, 1.5, 0.5});
    EXPECT_EQ(reports, (std::vector<std::pair<GesturePhase, double>>{{GesturePhase::Begin, 1.0},
                                                                     {GesturePhase::Update, 1.5},
                                                                     {GesturePhase::Update, 0.5},
                                                                     {GesturePhase::End, 1.0}}));
}

TEST_F(Harness, TypeSendsKeyDownAndUpWithKeyAndCharacterCodes) {
    stage.addEventListener<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [&](KeyboardEvent& e) {
        log << QStringLiteral("down %1 %2").arg(e.keyCode).arg(e.charCode);
    });
    stage.addEventListener<KeyboardEvent>(
        KeyboardEvent::KEY_UP, [&](KeyboardEvent& e) { log << QStringLiteral("up %1").arg(e.keyCode); });
    // The letter shows the two codes apart: "a" has key code 65, that of the capital, and
    // character code 97. The hyphen arrives with key code 0, so only its character code identifies
    // it.
    headless.type("a7 -");
    EXPECT_EQ(log, (QStringList{"down 65 97", "up 65", "down 55 55", "up 55", "down 32 32", "up 32",
                                "down 0 45", "up 0"}));
}

TEST_F(Harness, FramesLandTheClockOnFrameTimesAndFireTimersOnTheWay) {
    // At 24 frames a second the frames fall at about 41.7, 83.3 and 125 ms, so a 60 ms timer must
    // fire between the first and the second, with the clock reading 60 and not a frame time.
    headless.scheduler().setTimeout([&] { log << QStringLiteral("timer %1").arg(headless.clock().now()); },
                                    60);
    stage.addEventListener(EventTypes::ENTER_FRAME, [&](Event&) { log << "frame"; });
    headless.frames(3);
    EXPECT_EQ(log, (QStringList{"frame", "timer 60", "frame", "frame"}));
    EXPECT_NEAR(headless.clock().now(), 3 * 1000.0 / 24, 1e-9);
    EXPECT_EQ(headless.ticker().frameCount(), 3u);
    // Asking for no frames must leave the count as it was.
    headless.frames(0);
    EXPECT_EQ(headless.ticker().frameCount(), 3u);
}

TEST_F(Harness, AdvanceMovesTheClockExactly) {
    headless.advance(1234.5);
    EXPECT_EQ(headless.clock().now(), 1234.5);
    // 1234.5 ms holds 29.6 frame times, so 29 frames have run and the clock rests between two of
    // them.
    EXPECT_EQ(headless.ticker().frameCount(), static_cast<std::uint64_t>(std::floor(1234.5 / (1000.0 / 24))));
}

TEST_F(Harness, RenderShowsTheStageOverBlack) {
    auto square = std::make_shared<Sprite>();
    square->graphics().beginFill(0xFF0000);
    square->graphics().drawRect(0, 0, 10, 10);
    square->graphics().endFill();
    square->setPosition(100, 50);
    stage.addChild(square);
    const QImage& picture = headless.render();
    ASSERT_EQ(picture.size(), QSize(200, 100));
    EXPECT_EQ(picture.pixel(105, 55), 0xFFFF0000u);
    EXPECT_EQ(picture.pixel(5, 5), 0xFF000000u);
    // Moving the square checks both ends: its new place turns red, and its old one must return to
    // black in the next picture.
    square->setX(0);
    EXPECT_EQ(headless.render().pixel(5, 55), 0xFFFF0000u);
    EXPECT_EQ(headless.render().pixel(105, 55), 0xFF000000u);
}
