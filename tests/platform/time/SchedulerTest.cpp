/*
 * Checks the Scheduler's timers on a clock that moves only when told to. advance() steps the clock
 * from one due timer to the next, so a callback reads its own due time and can set or clear timers
 * that count within the same advance.
 */
#include "platform/time/Scheduler.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

struct ManualScheduler : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Scheduler scheduler{clock};
};

} // namespace

TEST_F(ManualScheduler, TimersFireInDueOrderAtTheirOwnTime) {
    std::vector<std::pair<int, double>> fired;
    scheduler.setTimeout([&] { fired.emplace_back(2, clock->now()); }, 1000);
    scheduler.setTimeout([&] { fired.emplace_back(1, clock->now()); }, 1);
    scheduler.setTimeout([&] { fired.emplace_back(3, clock->now()); }, 1000);
    scheduler.advance(999);
    ASSERT_EQ(fired.size(), 1u);
    scheduler.advance(1);
    // Timers due at the same time fire in the order they were set: 2 before 3, both at 1000.
    EXPECT_EQ(fired, (std::vector<std::pair<int, double>>{{1, 1}, {2, 1000}, {3, 1000}}));
    EXPECT_EQ(clock->now(), 1000);
}

TEST_F(ManualScheduler, IntervalRepeatsUntilItClearsItself) {
    int ticks = 0;
    TimerId id = 0;
    id = scheduler.setInterval(
        [&] {
            // id is captured by reference because setInterval() returns it after the callback is
            // made. Clearing from inside the third call, at 120, stops the repeats.
            if (++ticks == 3) scheduler.clear(id);
        },
        40);
    scheduler.advance(1000);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(scheduler.isPending(id));
}

TEST_F(ManualScheduler, TimerSetByATimerWithinTheAdvanceFiresWhenDue) {
    std::vector<double> at;
    scheduler.setTimeout([&] { scheduler.setTimeout([&] { at.push_back(clock->now()); }, 500); }, 500);
    scheduler.advance(1200);
    // The inner delay counts from the outer timer's due time, 500, not from the end of the advance
    // at 1200.
    EXPECT_EQ(at, std::vector<double>{1000});
}

TEST_F(ManualScheduler, ClearedAndScopedTimersDoNotFire) {
    int fired = 0;
    const TimerId id = scheduler.setTimeout([&] { ++fired; }, 10);
    EXPECT_TRUE(scheduler.clear(id));
    EXPECT_FALSE(scheduler.clear(id));
    {
        // Leaving the block clears this timer before its due time, while clear() reports whether
        // there was still something to clear.
        ScopedTimer scoped(scheduler, scheduler.setTimeout([&] { ++fired; }, 10));
        EXPECT_TRUE(scoped.pending());
    }
    scheduler.advance(100);
    EXPECT_EQ(fired, 0);
}
