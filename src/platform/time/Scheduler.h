#pragma once

#include "platform/time/Clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

using TimerId = std::uint64_t;
using WaitCheckId = std::uint64_t;

// One-shot and repeating timers on one clock, run on the UI thread.
//
// The host asks for nextDue() and calls runDue() when that time has come; a
// test on a ManualClock calls advance(), which walks time forward timer by
// timer so that everything fires in order at its own due time. Timers due at
// the same time fire in the order they were set. An exception thrown by a
// timer goes to the uncaught-error hook.
class Scheduler {
public:
    explicit Scheduler(std::shared_ptr<Clock> clock);

    const Clock& clock() const { return *_clock; }
    double now() const { return _clock->now(); }

    TimerId setTimeout(std::function<void()> callback, double delayMs);
    // Periods below 1 ms (or no number) count as 1 ms. The first call comes
    // after `firstDelayMs` (one period when not given), the others a period apart.
    TimerId setInterval(std::function<void()> callback, double periodMs);
    TimerId setInterval(std::function<void()> callback, double periodMs, double firstDelayMs);
    // Returns false when the timer had already fired (one-shot) or was cleared.
    bool clear(TimerId id);
    bool isPending(TimerId id) const;

    WaitCheckId addWaitCheck(std::function<void()> check);
    void removeWaitCheck(WaitCheckId id);
    void runWaitChecks();

    // Runs every timer due at or before now(), then the wait checks.
    void runDue();
    std::optional<double> nextDue() const;

    // Manual clock only: moves time forward by `ms`, firing each timer at its
    // due time, then leaves the clock at the target.
    void advance(double ms);

private:
    struct Timer {
        TimerId id;
        double due;
        double period; // 0 for one-shot
        std::function<void()> callback;
    };
    // Keyed by (due time, sequence) so that ties keep their creation order.
    using Key = std::pair<double, std::uint64_t>;

    TimerId add(std::function<void()> callback, double delayMs, double periodMs);
    bool runOneDueAtOrBefore(double time);

    std::shared_ptr<Clock> _clock;
    std::map<Key, Timer> _queue;
    std::map<TimerId, Key> _keyOf;
    std::uint64_t _sequence = 0;
    TimerId _nextId = 0;
    std::map<WaitCheckId, std::function<void()>> _waitChecks;
    WaitCheckId _nextWaitCheck = 0;
};

// Keeps one timer pending and clears it when destroyed or reset.
class ScopedTimer {
public:
    ScopedTimer() = default;
    ScopedTimer(Scheduler& scheduler, TimerId id)
        : _scheduler(&scheduler)
        , _id(id) {}
    ScopedTimer(ScopedTimer&& other) noexcept
        : _scheduler(std::exchange(other._scheduler, nullptr))
        , _id(std::exchange(other._id, 0)) {}
    ScopedTimer& operator=(ScopedTimer&& other) noexcept {
        if (this != &other) {
            reset();
            _scheduler = std::exchange(other._scheduler, nullptr);
            _id = std::exchange(other._id, 0);
        }
        return *this;
    }
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;
    ~ScopedTimer() { reset(); }

    void reset() {
        if (_scheduler) _scheduler->clear(_id);
        _scheduler = nullptr;
        _id = 0;
    }
    bool pending() const { return _scheduler && _scheduler->isPending(_id); }

private:
    Scheduler* _scheduler = nullptr;
    TimerId _id = 0;
};

} // namespace platform
