/*
 * Keeps timers in a map sorted by due time, so the next one is at the front, and a second map from
 * id to key lets clear() find a timer without a search; the two must change together. runDue() and
 * advance() both fire through runOneDueAtOrBefore(), which re-arms or forgets the timer, calls it,
 * then runs the wait checks.
 */
#include "platform/time/Scheduler.h"

#include "platform/core/UncaughtErrors.h"

#include <algorithm>
#include <cassert>

namespace platform {

Scheduler::Scheduler(std::shared_ptr<Clock> clock)
    : _clock(std::move(clock)) {
    assert(_clock);
}

TimerId Scheduler::add(std::function<void()> callback, double delayMs, double periodMs) {
    const TimerId id = ++_nextId;
    // A negative or NaN delay counts as 0; with the arguments of std::max swapped, NaN would get
    // into the key and break the map's order.
    const Key key{now() + std::max(0.0, delayMs), ++_sequence};
    _queue.emplace(key, Timer{id, key.first, periodMs, std::move(callback)});
    _keyOf.emplace(id, key);
    return id;
}

TimerId Scheduler::setTimeout(std::function<void()> callback, double delayMs) {
    return add(std::move(callback), delayMs, 0);
}

namespace {

// A period of zero would spin for ever within one runDue(); one that is no
// number would make the interval fire once and never again.
double usablePeriod(double periodMs) {
    return periodMs >= 1.0 ? periodMs : 1.0;
}

} // namespace

TimerId Scheduler::setInterval(std::function<void()> callback, double periodMs) {
    const double period = usablePeriod(periodMs);
    return add(std::move(callback), period, period);
}

TimerId Scheduler::setInterval(std::function<void()> callback, double periodMs, double firstDelayMs) {
    const double period = usablePeriod(periodMs);
    return add(std::move(callback), firstDelayMs >= 0 ? firstDelayMs : period, period);
}

WaitCheckId Scheduler::addWaitCheck(std::function<void()> check) {
    const WaitCheckId id = ++_nextWaitCheck;
    _waitChecks.emplace(id, std::move(check));
    return id;
}

void Scheduler::removeWaitCheck(WaitCheckId id) {
    _waitChecks.erase(id);
}

void Scheduler::runWaitChecks() {
    // A copy: a check may add or remove checks.
    const auto checks = _waitChecks;
    // A check removed by an earlier one in this pass is skipped; one added now waits for the next
    // pass.
    for (const auto& [id, check] : checks)
        if (_waitChecks.contains(id)) UncaughtErrors::guard(check);
}

bool Scheduler::clear(TimerId id) {
    const auto it = _keyOf.find(id);
    if (it == _keyOf.end()) return false;
    _queue.erase(it->second);
    _keyOf.erase(it);
    return true;
}

bool Scheduler::isPending(TimerId id) const {
    return _keyOf.contains(id);
}

std::optional<double> Scheduler::nextDue() const {
    if (_queue.empty()) return std::nullopt;
    return _queue.begin()->first.first;
}

bool Scheduler::runOneDueAtOrBefore(double time) {
    if (_queue.empty() || _queue.begin()->first.first > time) return false;
    // Taken out of the map whole, so the callback stays alive while it runs, even if it clears its
    // own timer.
    auto node = _queue.extract(_queue.begin());
    Timer& timer = node.mapped();
    if (timer.period > 0) {
        // Re-arm before running, so the callback may clear its own interval.
        const Key key{timer.due + timer.period, ++_sequence};
        _keyOf[timer.id] = key;
        _queue.emplace(key, Timer{timer.id, key.first, timer.period, timer.callback});
    } else {
        _keyOf.erase(timer.id);
    }
    UncaughtErrors::guard(timer.callback);
    runWaitChecks();
    return true;
}

void Scheduler::runDue() {
    // Read once, so slow callbacks cannot keep moving the limit of this loop.
    const double time = now();
    while (runOneDueAtOrBefore(time)) {
    }
    runWaitChecks();
}

void Scheduler::advance(double ms) {
    auto* manual = dynamic_cast<ManualClock*>(_clock.get());
    assert(manual && "Scheduler::advance needs a ManualClock");
    if (!manual) return;
    const double target = manual->now() + std::max(0.0, ms);
    // Comes before the loop because a check may set a timer that falls due within this step.
    runWaitChecks();
    while (!_queue.empty() && _queue.begin()->first.first <= target) {
        // An overdue timer must not turn the clock back: one due at 90 runs at 100 if it is
        // already 100.
        manual->set(std::max(manual->now(), _queue.begin()->first.first));
        runOneDueAtOrBefore(manual->now());
    }
    manual->set(target);
}

} // namespace platform
