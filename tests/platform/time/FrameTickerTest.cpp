/*
 * Runs a FrameTicker on a manual clock and records the times at which its callbacks run.
 * Listeners, or a demand function that returns true, keep frames coming; followers run on the
 * frames there are but do not keep the ticker awake. Asleep, it leaves no timer in the scheduler,
 * yet its frame times and frame count go on as if it had run. The scheduler's wait check is where
 * a new demand is noticed.
 */
#include "platform/time/FrameTicker.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

TEST(FrameTicker, TicksAtTheFrameRateAndFollowsARateChange) {
    auto clock = std::make_shared<ManualClock>();
    Scheduler scheduler(clock);
    FrameTicker ticker(scheduler, 25);
    std::vector<double> at;
    ticker.addListener([&] { at.push_back(clock->now()); });
    scheduler.advance(100);
    EXPECT_EQ(at, (std::vector<double>{40, 80}));
    // The new period counts from the change at 100, not from the last frame at 80: the next frames
    // are at 200 and 300, not 180 and 280.
    ticker.setFrameRate(10);
    scheduler.advance(250);
    EXPECT_EQ(at, (std::vector<double>{40, 80, 200, 300}));
    EXPECT_EQ(ticker.frameCount(), 4u);
}

TEST(FrameTicker, ListenersAddedOrRemovedDuringAFrame) {
    auto clock = std::make_shared<ManualClock>();
    Scheduler scheduler(clock);
    FrameTicker ticker(scheduler, 10);
    std::vector<int> calls;
    // Captured by reference, since the id is known only after the first listener has been added;
    // it is set before any frame runs.
    FrameListenerId second = 0;
    ticker.addListener([&] {
        calls.push_back(1);
        ticker.removeListener(second);
        ticker.addListener([&] { calls.push_back(3); });
    });
    second = ticker.addListener([&] { calls.push_back(2); });
    scheduler.advance(100);
    // A listener removed during a frame is skipped in that same frame, and one added during it
    // waits for the next.
    EXPECT_EQ(calls, (std::vector<int>{1}));
    scheduler.advance(100);
    // The second frame removes an id that is already gone, without effect, and adds another
    // listener that would first run in the third frame.
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 3}));
}

// ---- Sleeping while nothing moves -------------------------------------------------

namespace {

// The members build on each other in this order: clock, scheduler, ticker. The follower captures
// this, so a rig has to stay where it was constructed.
struct SleepRig {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Scheduler scheduler{clock};
    FrameTicker ticker{scheduler, 25}; // a frame every 40 ms
    std::vector<double> followed;

    SleepRig() {
        ticker.addFollower([this] { followed.push_back(clock->now()); });
    }
};

} // namespace

TEST(FrameTickerSleep, WithOnlyFollowersItSleepsAfterOneFrameAndSetsNoTimer) {
    SleepRig rig;
    rig.scheduler.advance(1000);
    EXPECT_EQ(rig.followed, (std::vector<double>{40})) << "the first frame comes, then no more";
    EXPECT_FALSE(rig.ticker.isAwake());
    EXPECT_FALSE(rig.scheduler.nextDue()) << "nothing left to wake the program";
    // 1000 / 40 = 25 frame times have passed though one frame ran; the next is the 26th, at 1040.
    EXPECT_EQ(rig.ticker.frameCount(), 25u) << "frame times slept through still count";
    EXPECT_DOUBLE_EQ(rig.ticker.nextFrameTime(), 1040);
}

TEST(FrameTickerSleep, AListenerWakesItOnTheFrameTimesItWouldHaveKeptAndItSleepsAgainWhenRemoved) {
    SleepRig rig;
    rig.scheduler.advance(130);
    ASSERT_FALSE(rig.ticker.isAwake());
    std::vector<double> listened;
    const FrameListenerId id = rig.ticker.addListener([&] { listened.push_back(rig.clock->now()); });
    EXPECT_TRUE(rig.ticker.isAwake());
    rig.scheduler.advance(100);
    // Woken at 130, it keeps to multiples of 40, so the first frame is at 160 and not at 170.
    EXPECT_EQ(listened, (std::vector<double>{160, 200}));
    EXPECT_EQ(rig.followed, (std::vector<double>{40, 160, 200})) << "followers run on every frame there is";
    EXPECT_EQ(rig.ticker.frameCount(), 5u);
    rig.ticker.removeListener(id);
    rig.scheduler.advance(200);
    // The listener goes at 230, but the frame at 240 is already set; it runs, finds nothing to
    // keep it awake and sets no other.
    EXPECT_EQ(rig.followed, (std::vector<double>{40, 160, 200, 240})) << "one more frame, then sleep";
    EXPECT_FALSE(rig.scheduler.nextDue());
    EXPECT_EQ(rig.ticker.frameCount(), 10u);
}

TEST(FrameTickerSleep, ADemandKeepsItAwakeAndWakesItAtTheNextWaitCheck) {
    SleepRig rig;
    bool wanted = true;
    rig.ticker.setDemand([&] { return wanted; });
    rig.scheduler.advance(120);
    EXPECT_EQ(rig.followed, (std::vector<double>{40, 80, 120}));
    wanted = false;
    rig.scheduler.advance(200);
    EXPECT_EQ(rig.followed, (std::vector<double>{40, 80, 120, 160}))
        << "asleep after the frame that found no demand";
    EXPECT_FALSE(rig.ticker.isAwake());

    // Wanted again, say by a listener that input added: nothing runs until the
    // scheduler's wait check, which a manual clock's advance runs first.
    wanted = true;
    EXPECT_FALSE(rig.ticker.isAwake());
    rig.scheduler.advance(50);
    // The check at 320 wakes it, and the next frame time after that is 360.
    EXPECT_EQ(rig.followed, (std::vector<double>{40, 80, 120, 160, 360}));
    EXPECT_TRUE(rig.ticker.isAwake());
}

TEST(FrameTickerSleep, ATimerThatMakesFramesWantedWakesItOnTheWay) {
    SleepRig rig;
    bool wanted = false;
    rig.ticker.setDemand([&] { return wanted; });
    rig.scheduler.advance(100);
    ASSERT_FALSE(rig.ticker.isAwake());
    rig.scheduler.setTimeout([&] { wanted = true; }, 30); // at 130
    rig.scheduler.advance(100);
    // The demand is looked at again after the timer at 130, within the same advance; otherwise the
    // frames at 160 and 200 would be missed.
    EXPECT_EQ(rig.followed, (std::vector<double>{40, 160, 200}));
}

TEST(FrameTickerSleep, ARateChangeWhileAsleepStartsTheNewRatesFramesFromThen) {
    SleepRig rig;
    rig.scheduler.advance(100);
    ASSERT_FALSE(rig.ticker.isAwake());
    rig.ticker.setFrameRate(10);
    rig.scheduler.advance(250);
    // The change at 100 wakes the ticker for a frame at 200. The one at 300 is slept through but
    // counted, after those at 40 and 80.
    EXPECT_EQ(rig.followed, (std::vector<double>{40, 200})) << "one frame at the new rate, then sleep";
    EXPECT_EQ(rig.ticker.frameCount(), 4u) << "two at 25 per second, then two at 10";
}
