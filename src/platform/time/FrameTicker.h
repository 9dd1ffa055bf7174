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
//
// Sleeping: a ticker that has nothing to move does not wake the program. A
// listener asks for frames (a tween while it runs); a follower only runs on
// the frames there are (the stage's frame, the window's repaint check); a
// demand is asked after every frame whether frames are still wanted (the
// stage, while something listens to "enterFrame" or a clip plays). After a
// frame in which neither asks, the ticker stops its timer; it starts again
// when a listener is added or, at the scheduler's wait check (before the
// program next waits, and between the timers a manual clock runs), when a
// demand asks again. Frames keep their times through a sleep: the next one
// comes when it would have come had the ticker run on, and frameCount()
// counts the frame times passed while asleep.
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
    // Frame times passed (those slept through included).
    std::uint64_t frameCount() const;
    // When the next frame is (or would be, for a sleeping ticker) due.
    double nextFrameTime() const;
    bool isAwake() const { return _timer != 0; }

    // Runs on every frame and keeps the frames coming while it is there.
    FrameListenerId addListener(std::function<void()> onFrame);
    // Runs on every frame there is, without asking for frames.
    FrameListenerId addFollower(std::function<void()> onFrame);
    void removeListener(FrameListenerId id);
    // `wantsFrames` is asked whether frames are wanted; one demand only (the stage's).
    void setDemand(std::function<bool()> wantsFrames);

    Scheduler& scheduler() { return _scheduler; }

private:
    struct Listener {
        std::function<void()> onFrame;
        bool asksForFrames;
    };

    FrameListenerId add(std::function<void()> onFrame, bool asksForFrames);
    bool wantsFrames() const;
    void wakeIfWanted();
    void wake();
    void sleep();
    void tick();
    // Frame times from the grid's start up to `time`.
    std::uint64_t framesSinceGridStart(double time) const;

    Scheduler& _scheduler;
    double _frameRate;
    TimerId _timer = 0;
    WaitCheckId _waitCheck = 0;
    // Frames fall on gridStart + k · interval; frameCount() was framesAtGridStart there.
    double _gridStart = 0;
    std::uint64_t _framesAtGridStart = 0;
    std::uint64_t _frameCount = 0;
    FrameListenerId _nextId = 0;
    std::map<FrameListenerId, Listener> _listeners;
    std::function<bool()> _demand;
};

} // namespace platform
