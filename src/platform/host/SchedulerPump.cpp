/*
 * Keeps one single-shot timer matched to the scheduler's next due time: the dispatcher's
 * aboutToBlock and the end of each run both lead to arm(), which restarts the timer unless it is
 * already running for that same time.
 */
#include "platform/host/SchedulerPump.h"

#include "platform/time/Scheduler.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace platform {

SchedulerPump::SchedulerPump(Scheduler& scheduler)
    : _scheduler(scheduler) {
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &SchedulerPump::run);
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &SchedulerPump::arm);
    arm();
}

SchedulerPump::~SchedulerPump() = default;

void SchedulerPump::arm() {
    _scheduler.runWaitChecks();
    const std::optional<double> due = _scheduler.nextDue();
    if (!due) {
        _timer.stop();
        _armedFor.reset();
        return;
    }
    if (_timer.isActive() && _armedFor == due) return;
    // Rounded up, so that the timer never fires before the scheduler's time has come.
    const double wait = std::ceil(*due - _scheduler.now());
    // A due time already past gives a negative wait, raised to 0. One beyond a day is cut to
    // 86,400,000 ms, which fits an int; run() then arms again.
    _timer.start(static_cast<int>(std::clamp(wait, 0.0, 24.0 * 3600 * 1000)));
    _armedFor = due;
}

void SchedulerPump::run() {
    _armedFor.reset();
    _scheduler.runDue();
    arm();
}

} // namespace platform
