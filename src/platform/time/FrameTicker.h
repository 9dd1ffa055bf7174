#pragma once

#include "platform/time/Scheduler.h"

#include <cstdint>
#include <functional>
#include <map>

namespace platform {

using FrameListenerId = std::uint64_t;

// The display's frame clock: calls its listeners once per frame at the frame
// rate, driven by a repeating timer of the scheduler. Listeners run in the
// order they were added; one added during a frame waits for the next frame,
// one removed during a frame does not run after its removal. The stage hangs
// its enter-frame dispatch and its repaint on it; tweens and drags follow it.
class FrameTicker {
public:
    static constexpr double kDefaultFrameRate = 24;

    explicit FrameTicker(Scheduler& scheduler, double frameRate = kDefaultFrameRate);
    ~FrameTicker();
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

    double frameRate() const { return _frameRate; }
    // Takes effect from the next frame. Rates below 0.01 or above 1000 are
    // clamped; one that is not a finite number is ignored (logged).
    void setFrameRate(double framesPerSecond);
    double frameIntervalMs() const { return 1000.0 / _frameRate; }
    std::uint64_t frameCount() const { return _frameCount; }

    FrameListenerId addListener(std::function<void()> onFrame);
    void removeListener(FrameListenerId id);

    Scheduler& scheduler() { return _scheduler; }

private:
    void arm();
    void tick();

    Scheduler& _scheduler;
    double _frameRate;
    TimerId _timer = 0;
    std::uint64_t _frameCount = 0;
    FrameListenerId _nextId = 0;
    std::map<FrameListenerId, std::function<void()>> _listeners;
};

} // namespace platform
