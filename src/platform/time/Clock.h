#pragma once

#include <QElapsedTimer>

namespace platform {

// The one source of time: milliseconds since an arbitrary start.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

class RealClock final : public Clock {
public:
    RealClock() { _elapsed.start(); }
    double now() const override { return static_cast<double>(_elapsed.nsecsElapsed()) / 1e6; }

private:
    QElapsedTimer _elapsed;
};

// Time that moves only when a test moves it (through Scheduler::advance).
class ManualClock final : public Clock {
public:
    double now() const override { return _now; }
    void set(double ms) { _now = ms; }

private:
    double _now = 0;
};

} // namespace platform
