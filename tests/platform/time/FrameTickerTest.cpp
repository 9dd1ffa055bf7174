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
    FrameListenerId second = 0;
    ticker.addListener([&] {
        calls.push_back(1);
        ticker.removeListener(second);
        ticker.addListener([&] { calls.push_back(3); });
    });
    second = ticker.addListener([&] { calls.push_back(2); });
    scheduler.advance(100);
    EXPECT_EQ(calls, (std::vector<int>{1}));
    scheduler.advance(100);
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 3}));
}
