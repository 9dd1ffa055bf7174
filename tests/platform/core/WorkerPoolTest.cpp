#include "platform/core/WorkerPool.h"
#include "platform/core/ParallelBands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Counts the threads that ever ran a band: each thread's first band makes its
// own instance.
std::atomic<int> threadsSeen{0};
struct SeenOnce {
    SeenOnce() { ++threadsSeen; }
};
thread_local SeenOnce seenOnThisThread;

// A hundred parallel runs start no thread of their own: the bands run on the
// same few threads each time.
TEST(WorkerPool, RunsReuseTheSameThreads) {
    std::atomic<int> bandsRun{0};
    const auto band = [&](int, std::int64_t, std::int64_t) {
        (void)seenOnThisThread;
        ++bandsRun;
    };
    ParallelBands::run(4, 4, band);
    const int before = threadsSeen.load();
    for (int i = 0; i < 100; ++i)
        ParallelBands::run(4, 4, band);
    EXPECT_EQ(bandsRun.load(), 404);
    // The calling thread and at most one worker per other core, whatever ran the first run.
    EXPECT_LE(threadsSeen.load(), std::max(before, ParallelBands::cores()));
}

// A band that runs parallel work of its own (a filter inside a save band)
// finishes, with every inner band run once, instead of waiting on workers
// that are busy with its own caller.
TEST(WorkerPool, NestedRunsFinish) {
    constexpr int kOuter = 6, kInner = 5;
    std::vector<std::atomic<int>> hits(kOuter * kInner);
    ParallelBands::run(kOuter, kOuter, [&](int outer, std::int64_t, std::int64_t) {
        ParallelBands::run(kInner, kInner, [&](int inner, std::int64_t first, std::int64_t last) {
            EXPECT_EQ(first, inner);
            EXPECT_EQ(last, inner + 1);
            ++hits[static_cast<std::size_t>(outer * kInner + inner)];
        });
    });
    for (const auto& hit : hits)
        EXPECT_EQ(hit.load(), 1);
}

// Two threads asking for parallel work at once both get every band run once.
TEST(WorkerPool, CallersOnSeveralThreadsEachGetTheirBands) {
    constexpr int kRounds = 200, kBands = 7;
    const auto caller = [&](std::vector<int>& sums) {
        for (int round = 0; round < kRounds; ++round) {
            std::vector<std::atomic<int>> hits(kBands);
            ParallelBands::run(kBands, kBands, [&](int band, std::int64_t, std::int64_t) {
                ++hits[static_cast<std::size_t>(band)];
            });
            int sum = 0;
            for (const auto& hit : hits)
                sum += hit.load() == 1 ? 1 : 100;
            sums.push_back(sum);
        }
    };
    std::vector<int> first, second;
    {
        std::jthread other([&] { caller(second); });
        caller(first);
    }
    EXPECT_EQ(first, std::vector<int>(kRounds, kBands));
    EXPECT_EQ(second, std::vector<int>(kRounds, kBands));
}

// A pool of its own runs every task once on at most its workers and the
// caller, and its destruction joins the workers (the test ends).
TEST(WorkerPool, OwnPoolRunsEachTaskOnceAndStopsCleanly) {
    for (const int workers : {0, 1, 3}) {
        std::vector<int> ran(16, 0);
        std::set<std::thread::id> threads;
        std::mutex lock;
        struct Context {
            std::vector<int>& ran;
            std::set<std::thread::id>& threads;
            std::mutex& lock;
        } context{ran, threads, lock};
        {
            WorkerPool pool(workers);
            for (int round = 0; round < 3; ++round)
                pool.run(
                    16,
                    [](void* c, int index) {
                        auto& ctx = *static_cast<Context*>(c);
                        const std::scoped_lock locked(ctx.lock);
                        ++ctx.ran[static_cast<std::size_t>(index)];
                        ctx.threads.insert(std::this_thread::get_id());
                    },
                    &context);
        }
        EXPECT_EQ(ran, std::vector<int>(16, 3)) << workers;
        EXPECT_LE(threads.size(), static_cast<std::size_t>(workers + 1)) << workers;
        if (workers == 0) {
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}

} // namespace
