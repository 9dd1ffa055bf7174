/*
 * Covers what must not stop timers and frames: callbacks that throw, a host that calls late, and
 * periods or rates that are no usable numbers. The fixture collects the messages given to the
 * uncaught-error hook while a manual clock drives the scheduler. The later tests need no hook and
 * also try runDue() and the real clock.
 */
#include "support/LogCapture.h"

#include "platform/core/UncaughtErrors.h"
#include "platform/time/FrameTicker.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <limits>

#include <stdexcept>
#include <vector>

using namespace platform;

// What a timer or a frame callback throws goes to the uncaught-error hook; the
// other callbacks due at the same time run, and so does everything after.

namespace {

struct TimeWithHook : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Scheduler scheduler{clock};
    QStringList reported;
    TimeWithHook() {
        UncaughtErrors::setHandler([this](const UncaughtError& e) { reported << e.message; });
    }
    // The handler is shared by the whole process and captures this, so it is taken out before the
    // fixture goes; a later error would otherwise reach a destroyed object.
    ~TimeWithHook() override { UncaughtErrors::setHandler({}); }
};

} // namespace

TEST_F(TimeWithHook, AThrowingTimeoutIsReportedAndTheNextTimerRuns) {
    std::vector<int> ran;
    scheduler.setTimeout([] { throw std::runtime_error("timeout broke"); }, 10);
    scheduler.setTimeout([&] { ran.push_back(1); }, 10);
    scheduler.setTimeout([&] { ran.push_back(2); }, 20);
    scheduler.advance(30);
    EXPECT_EQ(reported, QStringList{"timeout broke"});
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(TimeWithHook, AThrowingIntervalKeepsItsBeat) {
    int calls = 0;
    scheduler.setInterval(
        [&] {
            ++calls;
            throw std::runtime_error("tick broke");
        },
        100);
    scheduler.advance(350);
    // Calls at 100, 200 and 300: the next repeat is kept even though the callback never returns
    // normally.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(reported.size(), 3);
}

TEST_F(TimeWithHook, AThrowingFrameCallbackIsReportedAndTheOthersAndLaterFramesRun) {
    FrameTicker ticker(scheduler, 10);
    std::vector<int> ran;
    ticker.addListener([&] {
        ran.push_back(1);
        throw std::runtime_error("frame broke");
    });
    ticker.addListener([&] { ran.push_back(2); });
    scheduler.advance(200);
    // Both frames, at 100 and 200, reach the second listener after the first has thrown, and the
    // first stays registered.
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(reported, (QStringList{"frame broke", "frame broke"}));
}

TEST(SchedulerRunDue, FiresWhatIsDueAtTheClocksTimeAsTheHostCallsIt) {
    auto clock = std::make_shared<ManualClock>();
    Scheduler scheduler(clock);
    std::vector<double> firedAt;
    scheduler.setTimeout([&] { firedAt.push_back(clock->now()); }, 50);
    scheduler.setTimeout([&] { firedAt.push_back(clock->now()); }, 150);
    EXPECT_EQ(scheduler.nextDue(), 50);
    clock->set(40);
    // Unlike advance(), runDue() leaves the clock alone and fires what is due at the time it
    // reads; at 40 the timer for 50 has to wait.
    scheduler.runDue();
    EXPECT_TRUE(firedAt.empty());
    // Late: both are due; they run in order, at the time the host got round to it.
    clock->set(200);
    scheduler.runDue();
    EXPECT_EQ(firedAt, (std::vector<double>{200, 200}));
    EXPECT_EQ(scheduler.nextDue(), std::nullopt);
}

TEST(SchedulerRealClock, MovesForwardOnItsOwn) {
    Scheduler scheduler(std::make_shared<RealClock>());
    const double first = scheduler.now();
    EXPECT_GE(first, 0);
    double later = first;
    // No sleeping: the clock is read until it has moved.
    for (int i = 0; i < 100000000 && later == first; ++i)
        later = scheduler.now();
    EXPECT_GT(later, first);
}

TEST(SchedulerBadPeriods, AnIntervalOfNoNumberOrNoLengthStillRepeats) {
    auto clock = std::make_shared<ManualClock>();
    Scheduler scheduler(clock);
    for (const double period : {std::numeric_limits<double>::quiet_NaN(), 0.0, -5.0}) {
        int calls = 0;
        const TimerId id = scheduler.setInterval([&] { ++calls; }, period);
        scheduler.advance(10);
        // Each of these periods acts as 1 ms, giving 10 calls in 10 ms; a repeat of no length
        // would keep the advance from ever getting past the current time.
        EXPECT_EQ(calls, 10) << period;
        EXPECT_TRUE(scheduler.isPending(id)) << period;
        // The callback refers to this round's calls, so the interval must be cleared before the
        // variable goes out of scope and the next round advances the clock.
        scheduler.clear(id);
    }
}

TEST(FrameTickerBadRates, ARateThatIsNoNumberIsIgnoredAndFramesGoOn) {
    auto clock = std::make_shared<ManualClock>();
    Scheduler scheduler(clock);
    FrameTicker ticker(scheduler, 10);
    int frames = 0;
    ticker.addListener([&] { ++frames; });
    for (const double rate :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        // A fresh capture for each rate, so the single expected line belongs to this rate alone.
        support::LogCapture log;
        ticker.setFrameRate(rate);
        EXPECT_EQ(ticker.frameRate(), 10) << rate;
        EXPECT_EQ(log.linesContaining(QStringLiteral("[FrameTicker] frame rate")).size(), 1) << rate;
    }
    scheduler.advance(1000);
    // The rate of 10 survived all three attempts: 1000 ms at 100 ms a frame.
    EXPECT_EQ(frames, 10);
    // Finite rates out of range are clamped.
    ticker.setFrameRate(1e9);
    EXPECT_EQ(ticker.frameRate(), 1000);
    ticker.setFrameRate(0);
    // A rate of 0 would have no finite period; the lowest rate gives a frame every 100 seconds,
    // and the highest one every millisecond.
    EXPECT_EQ(ticker.frameRate(), 0.01);
}
