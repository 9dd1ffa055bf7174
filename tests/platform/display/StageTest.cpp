/*
 * Drives a stage with no window through a headless harness that also owns the runtime, clock,
 * ticker, scheduler and renderer. Tests change the stage or move simulated time forward, then
 * compare the counters and logs that their listeners filled in. Those listeners capture locals by
 * reference, so a local changed later in a test also changes what a registered listener sees or
 * does. Frames and timers run only while the harness is told to advance.
 */
#include "support/HeadlessStage.h"

#include "platform/display/Sprite.h"
#include "platform/events/EventTypes.h"
#include "platform/events/StageOrientationEvent.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace platform;

TEST(Stage, HeadlessStageInstallsItsRuntime) {
    EXPECT_EQ(Runtime::current(), nullptr);
    {
        support::HeadlessStage headless;
        // This has to be an ASSERT, because the next line dereferences the current runtime.
        ASSERT_EQ(Runtime::current(), &headless.runtime());
        EXPECT_EQ(&Runtime::current()->stage(), &headless.stage());
        EXPECT_EQ(headless.stage().stageWidth(), 1024);
        EXPECT_EQ(headless.stage().stageHeight(), 768);
        EXPECT_EQ(headless.stage().stage(), &headless.stage());
    }
    // Leaving the inner scope destroys the harness, which must also uninstall its runtime, or the
    // next test would start with a stale one.
    EXPECT_EQ(Runtime::current(), nullptr);
}

TEST(Stage, ResizeIsAnnouncedOnlyOnChange) {
    support::HeadlessStage headless(800, 600);
    int resizes = 0;
    headless.stage().addEventListener(EventTypes::RESIZE, [&](Event&) { ++resizes; });
    headless.stage().setSize(800, 600);
    EXPECT_EQ(resizes, 0);
    // Swapping the sides keeps the area the same but still counts as a change, and changing both
    // dimensions in one call gives one event, not two.
    headless.stage().setSize(600, 800);
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(headless.stage().stageWidth(), 600);
}

TEST(Stage, FrameRateIsTheTickersRate) {
    support::HeadlessStage headless;
    headless.stage().setFrameRate(12);
    EXPECT_EQ(headless.ticker().frameRate(), 12);
    int frames = 0;
    headless.stage().addEventListener(EventTypes::ENTER_FRAME, [&](Event&) { ++frames; });
    // Half a millisecond of slack for the sums of fractional frame intervals.
    headless.advance(1000.5);
    EXPECT_EQ(frames, 12);
    // The counter is not reset: 12 frames from the first second plus 24 at the new rate make 36.
    headless.stage().setFrameRate(24);
    headless.advance(1000.5);
    EXPECT_EQ(frames, 36);
}

TEST(Stage, EnterFrameReachesListenersOnAndOffTheStage) {
    support::HeadlessStage headless;
    auto onStage = std::make_shared<Sprite>();
    auto offStage = std::make_shared<Sprite>();
    auto silent = std::make_shared<Sprite>();
    headless.stage().addChild(onStage);
    // This sprite has no listener, so it shows that being on the stage adds nothing to the log by
    // itself.
    headless.stage().addChild(silent);
    QStringList log;
    onStage->addEventListener(EventTypes::ENTER_FRAME, [&](Event&) { log << "on"; });
    offStage->addEventListener(EventTypes::ENTER_FRAME, [&](Event&) { log << "off"; });
    // A broadcast: no capture through the ancestors of each listener's object.
    int stageCaptures = 0;
    headless.stage().addEventListener(
        EventTypes::ENTER_FRAME, [&](Event&) { ++stageCaptures; }, true);
    headless.frames(2);
    EXPECT_EQ(log, (QStringList{"on", "off", "on", "off"}));
    EXPECT_EQ(stageCaptures, 0);
}

TEST(Stage, EnterFrameListenerCanDestroyAnotherListenersObject) {
    support::HeadlessStage headless;
    auto first = std::make_shared<Sprite>();
    auto second = std::make_shared<Sprite>();
    int secondFrames = 0;
    // The lambda holds the variable by reference, so the reset drops the test's only owner in the
    // middle of the frame. The dispatch must keep the object alive itself until its listener has
    // run.
    first->addEventListener(EventTypes::ENTER_FRAME, [&](Event&) { second.reset(); });
    second->addEventListener(EventTypes::ENTER_FRAME, [&](Event&) { ++secondFrames; });
    headless.frames(2);
    // It had been taken into the frame before it was dropped, so it ran once.
    EXPECT_EQ(secondFrames, 1);
}

TEST(Stage, OrientationChangingCanBeRefused) {
    support::HeadlessStage headless;
    Stage& stage = headless.stage();
    bool locked = true;
    QStringList log;
    stage.addEventListener<StageOrientationEvent>(
        StageOrientationEvent::ORIENTATION_CHANGING, [&](StageOrientationEvent& e) {
            log << "changing";
            // This holds in both attempts, since the refused one leaves the stage at Default.
            EXPECT_EQ(e.beforeOrientation, StageOrientation::Default);
            EXPECT_EQ(e.afterOrientation, StageOrientation::RotatedLeft);
            if (locked) e.preventDefault();
        });
    stage.addEventListener<StageOrientationEvent>(StageOrientationEvent::ORIENTATION_CHANGE,
                                                  [&](StageOrientationEvent& e) {
                                                      log << "change";
                                                      // The stage must already have its new orientation
                                                      // when the change is announced, so that listeners
                                                      // can lay out from it.
                                                      EXPECT_EQ(e.afterOrientation, stage.orientation());
                                                  });
    EXPECT_FALSE(stage.deviceRotated(StageOrientation::RotatedLeft));
    EXPECT_EQ(stage.orientation(), StageOrientation::Default);
    locked = false;
    EXPECT_TRUE(stage.deviceRotated(StageOrientation::RotatedLeft));
    EXPECT_EQ(stage.orientation(), StageOrientation::RotatedLeft);
    // The refused attempt leaves a lone "changing"; the accepted one adds "changing" and then
    // "change".
    EXPECT_EQ(log, (QStringList{"changing", "changing", "change"}));
}

TEST(Stage, SetOrientationAnnouncesWithoutAsking) {
    support::HeadlessStage headless;
    Stage& stage = headless.stage();
    int changing = 0;
    std::vector<StageOrientation> changes;
    stage.addEventListener(StageOrientationEvent::ORIENTATION_CHANGING, [&](Event&) { ++changing; });
    stage.addEventListener<StageOrientationEvent>(
        StageOrientationEvent::ORIENTATION_CHANGE,
        [&](StageOrientationEvent& e) { changes.push_back(e.afterOrientation); });
    stage.setOrientation(StageOrientation::UpsideDown);
    // Setting the orientation directly skips the cancellable event, so a listener has no chance to
    // refuse it.
    EXPECT_EQ(changing, 0);
    EXPECT_EQ(changes, std::vector<StageOrientation>{StageOrientation::UpsideDown});
}

TEST(Stage, KeepsTheRuntimesTimersAndFramesInOneClock) {
    support::HeadlessStage headless;
    QStringList log;
    // The timer logs the clock's own reading. It must read 50, not the time of the next frame, so
    // the clock has to stop at each due moment instead of jumping from frame to frame.
    headless.scheduler().setTimeout([&] { log << QStringLiteral("timer %1").arg(headless.clock().now()); },
                                    50);
    headless.stage().addEventListener(EventTypes::ENTER_FRAME, [&](Event&) {
        log << QStringLiteral("frame %1").arg(headless.ticker().frameCount());
    });
    headless.frames(2); // frames at 41.67 and 83.33 ms
    EXPECT_EQ(log, (QStringList{"frame 1", "timer 50", "frame 2"}));
}

TEST(Stage, HeadlessStageRendersAtTheStageSize) {
    support::HeadlessStage headless(64, 48);
    const QImage& picture = headless.render();
    EXPECT_EQ(picture.size(), QSize(64, 48));
    // Unchanged: the renderer leaves the picture alone.
    const int paints = headless.renderer().stats().stagePaints;
    headless.render();
    EXPECT_EQ(headless.renderer().stats().stagePaints, paints);
    // A new size makes the kept picture out of date, so the next render has to produce one of the
    // new size.
    headless.stage().setSize(32, 32);
    EXPECT_EQ(headless.render().size(), QSize(32, 32));
}
