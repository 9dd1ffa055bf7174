/*
 * Runs tweens on a clock that the tests move by hand and checks what they write, when they
 * complete and what stops them. The fixture chains clock, scheduler and frame ticker: setting a
 * value starts a motion, and advancing the scheduler fires the frames that write it. Targets are
 * either shared objects with accessors or a recorder that logs its writes, so tests can check the
 * number of frames as well as the values. Exceptions from callbacks are collected in the fixture's
 * error list. The last test repeats the main checks with a real sprite on a headless stage.
 */
#include "platform/tween/Tween.h"

#include "platform/core/UncaughtErrors.h"
#include "platform/display/Sprite.h"
#include "support/HeadlessStage.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace platform;

namespace {

// A plain object with display-style accessors.
class Box {
public:
    // Makes Box polymorphic, so that dynamic_cast to a void pointer can find the start of the
    // whole object from a Box pointer.
    virtual ~Box() = default;
    double x() const { return _x; }
    void setX(double x) { _x = x; }
    double y() const { return _y; }
    void setY(double y) { _y = y; }
    double alpha() const { return _alpha; }
    void setAlpha(double a) { _alpha = a; }

private:
    double _x = 0;
    double _y = 0;
    double _alpha = 1;
};

// Puts Box behind another polymorphic base, so that a Box* and the whole
// object have different addresses.
class Tagged {
public:
    virtual ~Tagged() = default;
    int tag = 7;
};
class TaggedBox : public Tagged, public Box {};

// A value behind a getter and setter that records every write.
struct Recorded {
    double value = 0;
    std::vector<double> writes;
    // Both lambdas capture this, so a Recorded must stay in place and outlive the tweens that use
    // it. Two calls with the same name describe the same property, which the restart tests rely
    // on.
    TweenProperty property(const QString& name = QStringLiteral("v")) {
        return TweenProperty(
            this, name, [this] { return value; },
            [this](double v) {
                value = v;
                writes.push_back(v);
            });
    }
};

class TweenTest : public testing::Test {
protected:
    // 10 frames per second: a frame every 100 ms from t = 100.
    TweenTest()
        : clock(std::make_shared<ManualClock>())
        , scheduler(clock)
        , ticker(scheduler, 10) {
        UncaughtErrors::setHandler([this](const UncaughtError& e) { errors.push_back(e.message); });
    }
    // The handler captures this fixture and must be removed before the error list is destroyed.
    ~TweenTest() override { UncaughtErrors::setHandler({}); }

    // Declared in order of dependence: the scheduler is built on the clock and the ticker on the
    // scheduler, and destruction runs the other way round.
    std::shared_ptr<ManualClock> clock;
    Scheduler scheduler;
    FrameTicker ticker;
    std::vector<QString> errors;
};

} // namespace

TEST_F(TweenTest, EachCurveGivesItsValueAtEveryFrame) {
    for (Easing curve : {Ease::linear, Ease::quadIn, Ease::quadOut, Ease::quadInOut, Ease::cubicOut,
                         Ease::quartIn, Ease::quartOut, Ease::strongInOut}) {
        // The clock is not reset between curves. Each round takes exactly 1000 ms, so the next
        // tween again starts on a frame boundary and gets ten full steps.
        Recorded v;
        v.value = 20;
        Tween tween(ticker, 1, curve);
        tween.setValue(v.property(), 220);
        scheduler.advance(1000);
        // Must be an ASSERT, because the loop below indexes the writes.
        ASSERT_EQ(v.writes.size(), 10u);
        for (int frame = 1; frame <= 10; ++frame)
            EXPECT_NEAR(v.writes[frame - 1], 20 + 200 * curve(frame / 10.0), 1e-9) << "frame " << frame;
        EXPECT_EQ(v.value, 220.0);
        EXPECT_FALSE(tween.running());
    }
}

TEST_F(TweenTest, TheBarsHalfSecondQuadraticEaseOut) {
    auto box = std::make_shared<Box>();
    box->setY(-60);
    Tween tween(ticker, 0.5, Ease::quadOut);
    tween.setValue(TweenProperty::y(box), 0);
    scheduler.advance(100); // p = 0.2: 1 − 0.8² = 0.36 of the way
    EXPECT_NEAR(box->y(), -60 + 60 * 0.36, 1e-9);
    scheduler.advance(150); // frame at 200: p = 0.4, 0.64 of the way
    EXPECT_NEAR(box->y(), -60 + 60 * 0.64, 1e-9);
    EXPECT_TRUE(tween.running());
    scheduler.advance(250);
    EXPECT_EQ(box->y(), 0.0);
    EXPECT_FALSE(tween.running());
}

TEST_F(TweenTest, TheLastFrameWritesTheEndValueExactlyAndCompletesOnce) {
    Recorded v;
    v.value = 0.1;
    int completions = 0;
    Tween tween(ticker, 0.3, Ease::quadInOut);
    tween.setOnComplete([&] { ++completions; });
    tween.setValue(v.property(), 0.3);
    // The frames at 100 and 200 have fired; the one at 300 is the last and has not.
    scheduler.advance(250);
    EXPECT_EQ(completions, 0);
    scheduler.advance(50);
    EXPECT_EQ(v.value, 0.3);
    EXPECT_EQ(completions, 1);
    scheduler.advance(2000);
    EXPECT_EQ(completions, 1);
    // One write for each of the frames at 100, 200 and 300, and none in the two seconds after the
    // end.
    EXPECT_EQ(v.writes.size(), 3u);
}

TEST_F(TweenTest, EndsOnTheFrameThatReachesTheEndAtTwentyFourFramesPerSecond) {
    // Summed frame intervals of 1000/24 ms land a hair away from 500 ms; the
    // twelfth frame still ends the motion.
    ticker.setFrameRate(24);
    Recorded v;
    Tween tween(ticker, 0.5, Ease::quadOut);
    tween.setValue(v.property(), 1);
    // The extra 0.001 ms lets the twelfth frame fire even if its summed time lies just above 500
    // ms. The thirteenth, near 541.7 ms, stays well out of reach.
    scheduler.advance(500.001);
    EXPECT_EQ(v.writes.size(), 12u);
    EXPECT_EQ(v.value, 1.0);
    EXPECT_FALSE(tween.running());
}

TEST_F(TweenTest, GivingANewEndRestartsFromWhereThePropertyStandsForTheFullDuration) {
    Recorded v;
    int completions = 0;
    Tween tween(ticker, 1, Ease::linear);
    tween.setOnComplete([&] { ++completions; });
    tween.setValue(v.property(), 100);
    scheduler.advance(500);
    EXPECT_DOUBLE_EQ(v.value, 50);
    // The new motion runs from 50 to 0 over a full second, from 500 to 1500. It therefore stands
    // at 25 at 1000, where the replaced motion would have ended and completed.
    tween.setValue(v.property(), 0);
    scheduler.advance(500);
    EXPECT_DOUBLE_EQ(v.value, 25);
    EXPECT_EQ(completions, 0);
    scheduler.advance(500);
    EXPECT_EQ(v.value, 0.0);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, SeveralPropertiesMoveTogether) {
    auto group = std::make_shared<Box>();
    group->setX(300);
    Tween tween(ticker, 0.5, Ease::quadOut);
    tween.setValues({{TweenProperty::x(group), 0}, {TweenProperty::y(group), 80}});
    // One frame is p = 0.2, so both properties are 0.36 of the way: x at 192 and y at 28.8.
    scheduler.advance(100);
    EXPECT_NEAR(group->x(), 300 - 300 * 0.36, 1e-9);
    EXPECT_NEAR(group->y(), 80 * 0.36, 1e-9);
    scheduler.advance(400);
    EXPECT_EQ(group->x(), 0.0);
    EXPECT_EQ(group->y(), 80.0);
}

TEST_F(TweenTest, ANewTweenOnTheSamePropertyTakesItOverFromWhereItStands) {
    auto box = std::make_shared<Box>();
    int firstCompletions = 0;
    int secondCompletions = 0;
    // No curve is given here, and the halfway values below are those of a linear motion.
    Tween first(ticker, 1);
    first.setOnComplete([&] { ++firstCompletions; });
    Tween second(ticker, 1);
    second.setOnComplete([&] { ++secondCompletions; });

    first.setValues({{TweenProperty::x(box), 100}, {TweenProperty::y(box), 10}});
    scheduler.advance(500);
    // x stands at 50 now, so the second tween covers -150 and has reached -25 after half its time.
    second.setValue(TweenProperty::x(box), -100);
    scheduler.advance(500);
    // The first tween lost x but goes on with y and completes with it.
    EXPECT_DOUBLE_EQ(box->x(), 50 - 150 * 0.5);
    EXPECT_EQ(box->y(), 10.0);
    EXPECT_EQ(firstCompletions, 1);
    EXPECT_TRUE(second.running());
    scheduler.advance(500);
    EXPECT_EQ(box->x(), -100.0);
    EXPECT_EQ(secondCompletions, 1);

    // A tween whose only property is taken stops without its completion.
    auto toast = std::make_shared<Box>();
    int fadeCompletions = 0;
    Tween fade(ticker, 1);
    fade.setOnComplete([&] { ++fadeCompletions; });
    fade.setValue(TweenProperty::alpha(toast), 0);
    scheduler.advance(200);
    // Reuses the tween that has already completed. Alpha stands at 0.8 after two frames of the
    // fade, and the takeover stops the fade at once, without waiting for a frame.
    second.setValue(TweenProperty::alpha(toast), 1);
    EXPECT_FALSE(fade.running());
    // Runs well past the time when the fade would have ended, so a late completion would be
    // counted.
    scheduler.advance(2000);
    EXPECT_EQ(fadeCompletions, 0);
    EXPECT_EQ(toast->alpha(), 1.0);
}

TEST_F(TweenTest, StopLeavesThePropertyWhereItIsWithoutCompletion) {
    Recorded v;
    int completions = 0;
    Tween tween(ticker, 1);
    tween.setOnComplete([&] { ++completions; });
    tween.setValue(v.property(), 10);
    scheduler.advance(300);
    tween.stop();
    EXPECT_FALSE(tween.running());
    scheduler.advance(2000);
    // Three frames of ten on the way from 0 to 10. Stopping neither jumps to the end nor adds a
    // write.
    EXPECT_DOUBLE_EQ(v.value, 3);
    EXPECT_EQ(v.writes.size(), 3u);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, KillTweensOfStopsEveryMotionOnThatObjectOnly) {
    auto a = std::make_shared<TaggedBox>();
    auto b = std::make_shared<Box>();
    Tween ax(ticker, 1);
    Tween mixed(ticker, 1);
    ax.setValue(TweenProperty::x(a), 100);
    mixed.setValues({{TweenProperty::y(a), 100}, {TweenProperty::y(b), 100}});
    scheduler.advance(200);
    // Named through a pointer to another base than the one the properties used.
    const Tagged* asTagged = a.get();
    // The match has to be on the whole object: this pointer and the Box pointer inside the
    // properties hold different addresses.
    Tween::killTweensOf(asTagged);
    EXPECT_FALSE(ax.running());
    // The mixed tween loses only its property on a and goes on for b.
    EXPECT_TRUE(mixed.running());
    scheduler.advance(1000);
    EXPECT_DOUBLE_EQ(a->x(), 20);
    EXPECT_DOUBLE_EQ(a->y(), 20);
    EXPECT_EQ(b->y(), 100.0);
}

TEST_F(TweenTest, DelayWaitsBeforeTheMotionWithoutWriting) {
    Recorded v;
    v.value = 1;
    Tween tween(ticker, 1);
    tween.setDelay(1);
    tween.setValue(v.property(), 0);
    // The last frame so far was at 900, still inside the delay. A waiting tween already counts as
    // running.
    scheduler.advance(950);
    EXPECT_TRUE(v.writes.empty());
    EXPECT_TRUE(tween.running());
    // The motion lasts from 1000 to 2000, so 1500 is its middle.
    scheduler.advance(550);
    EXPECT_DOUBLE_EQ(v.value, 0.5);
    scheduler.advance(500);
    EXPECT_EQ(v.value, 0.0);
    EXPECT_FALSE(tween.running());
}

TEST_F(TweenTest, AFrameRateChangeChangesHowOftenNotWhere) {
    Recorded v;
    Tween tween(ticker, 1);
    tween.setValue(v.property(), 100);
    scheduler.advance(300);
    ticker.setFrameRate(4); // frames at 550, 800, 1050
    scheduler.advance(300);
    // Writes at 100, 200, 300 and 550. Progress comes from elapsed time, not from a count of
    // frames, so the fourth value is 55.
    ASSERT_EQ(v.writes.size(), 4u);
    EXPECT_DOUBLE_EQ(v.writes[3], 55);
    // Fires the frames at 800 and 1050. The second lies past the end of the motion, so progress
    // has to stop at 1: the value is 100, not 105.
    scheduler.advance(500);
    EXPECT_DOUBLE_EQ(v.writes[4], 80);
    EXPECT_EQ(v.value, 100.0);
    EXPECT_EQ(v.writes.size(), 6u);
}

TEST_F(TweenTest, AZeroDurationWritesTheEndAtTheNextFrame) {
    Recorded v;
    int completions = 0;
    // With no duration, elapsed time divided by duration gives no usable progress. The end value
    // still waits for a frame instead of being written inside setValue.
    Tween tween(ticker, 0);
    tween.setOnComplete([&] { ++completions; });
    tween.setValue(v.property(), 85);
    EXPECT_TRUE(v.writes.empty());
    scheduler.advance(100);
    EXPECT_EQ(v.writes, (std::vector<double>{85}));
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, ThrowingSettersAndCompletionsGoToTheHookAndTheMotionGoesOn) {
    int writes = 0;
    TweenProperty flaky(
        this, QStringLiteral("flaky"), [] { return 0.0; },
        [&](double) {
            // Counts before throwing, so the failed call is included in the five writes.
            if (++writes == 2) throw std::runtime_error("setter failed");
        });
    Recorded v;
    Tween tween(ticker, 0.5);
    tween.setOnComplete([] { throw std::runtime_error("completion failed"); });
    tween.setValues({{flaky, 1}, {v.property(), 5}});
    scheduler.advance(1000);
    EXPECT_EQ(writes, 5);
    // The throwing property comes first in the list, yet this one is still written in that same
    // frame.
    EXPECT_EQ(v.writes.size(), 5u);
    EXPECT_EQ(v.value, 5.0);
    // In order of time: the setter fails on the second frame, the completion after the fifth.
    EXPECT_EQ(errors, (std::vector<QString>{"setter failed", "completion failed"}));
    EXPECT_FALSE(tween.running());
}

TEST_F(TweenTest, APropertyOfADestroyedObjectIsDroppedNotWritten) {
    auto doomed = std::make_shared<Box>();
    auto kept = std::make_shared<Box>();
    int completions = 0;
    Tween both(ticker, 1);
    both.setOnComplete([&] { ++completions; });
    both.setValues({{TweenProperty::x(doomed), 10}, {TweenProperty::x(kept), 10}});
    Tween alone(ticker, 1);
    alone.setOnComplete([&] { ++completions; });
    alone.setValue(TweenProperty::y(doomed), 10);
    scheduler.advance(200);
    // Releases the test's only reference. If the properties kept the box alive, the second tween
    // would run to its end and completions would reach 2.
    doomed.reset();
    scheduler.advance(1000);
    EXPECT_EQ(kept->x(), 10.0);
    EXPECT_FALSE(alone.running());
    EXPECT_EQ(completions, 1); // only the tween that still had a property
}

TEST_F(TweenTest, ACompletionMayRestartOrDestroyItsTween) {
    Recorded v;
    Tween pingPong(ticker, 0.2);
    int legs = 0;
    pingPong.setOnComplete([&] {
        // Restarts the tween from inside its own completion. The first leg ends at 1, the second
        // is sent to 0 and the third back to 1; then legs is 3 and nothing restarts.
        if (++legs < 3) pingPong.setValue(v.property(), legs % 2 == 0 ? 1 : 0);
    });
    pingPong.setValue(v.property(), 1);
    scheduler.advance(1000);
    EXPECT_EQ(legs, 3);
    EXPECT_EQ(v.value, 1.0);
    // Each leg takes two frames, the middle and the end. A restart adds no write of its own.
    EXPECT_EQ(v.writes, (std::vector<double>{0.5, 1, 0.5, 0, 0.5, 1}));

    Recorded w;
    auto owned = std::make_unique<Tween>(ticker, 0.1);
    // Destroys the tween while its last frame is still being handled, so the tween must not touch
    // its own members after the completion returns.
    owned->setOnComplete([&] { owned.reset(); });
    owned->setValue(w.property(), 3);
    scheduler.advance(500);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(w.value, 3.0);
}

TEST_F(TweenTest, DestroyingARunningTweenStopsIt) {
    Recorded v;
    {
        Tween tween(ticker, 1);
        tween.setValue(v.property(), 10);
        // One frame of ten fires before the scope destroys the tween. The recorder lives outside
        // the scope so that later writes would still show.
        scheduler.advance(100);
    }
    scheduler.advance(1000);
    EXPECT_EQ(v.writes.size(), 1u);
}

TEST(TweenOnTheDisplayTree, MovesDisplayObjectsOnTheStagesFrames) {
    support::HeadlessStage stage; // 24 frames per second
    auto toolBar = std::make_shared<Sprite>();
    toolBar->graphics().beginFill(0x000000);
    // Gives the sprite a width of 200, the value from which the width tween starts.
    toolBar->graphics().drawRect(0, 0, 200, 50);
    toolBar->graphics().endFill();
    toolBar->setY(-60);
    toolBar->setAlpha(0);
    stage.stage().addChild(toolBar);

    Tween slide(stage.ticker(), 0.5, Ease::quadOut);
    Tween fade(stage.ticker(), 0.5);
    slide.setValues({{TweenProperty::y(toolBar), 0}, {TweenProperty::width(toolBar), 400}});
    fade.setValue(TweenProperty::alpha(toolBar), 1);
    // Six frames at 24 per second are 250 ms, half of both motions. The quadratic curve is then at
    // 0.75, so y is -15 and the width 350, while the fade is at 0.5.
    stage.frames(6);
    EXPECT_NEAR(toolBar->y(), -60 + 60 * Ease::quadOut(0.5), 1e-9);
    EXPECT_NEAR(toolBar->width(), 200 + 200 * Ease::quadOut(0.5), 1e-9);
    EXPECT_NEAR(toolBar->alpha(), 0.5, 1e-9);

    // Named as the display object it is, not as the Sprite the properties saw.
    const DisplayObject* asDisplayObject = toolBar.get();
    Tween::killTweensOf(asDisplayObject);
    EXPECT_FALSE(slide.running());
    EXPECT_FALSE(fade.running());
    // Only six more frames were needed to finish, so a fade still running would have brought alpha
    // to 1.
    stage.frames(20);
    EXPECT_NEAR(toolBar->alpha(), 0.5, 1e-9);
}
