#pragma once

#include <QObject>
#include <QTimer>

#include <optional>

namespace platform {

class Scheduler;

// Drives the scheduler from Qt's event loop: one precise timer set for the
// scheduler's next due time, which runs what is due when it fires. The timer
// is set again each time the event loop is about to wait, so that timers
// added by input handlers, by answers of the device services or by the
// scheduler's own callbacks are all seen before the loop sleeps.
class SchedulerPump final : public QObject {
public:
    explicit SchedulerPump(Scheduler& scheduler);
    ~SchedulerPump() override;

    // Runs the scheduler's wait checks, then sets the timer for the next due
    // time (or stops it when nothing is due).
    void arm();

private:
    void run();

    Scheduler& _scheduler;
    QTimer _timer;
    std::optional<double> _armedFor;
};

} // namespace platform
