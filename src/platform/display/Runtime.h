#pragma once

#include "platform/display/Stage.h"
#include "platform/time/Clock.h"
#include "platform/time/FrameTicker.h"
#include "platform/time/Scheduler.h"

#include <memory>

namespace platform {

// The shared pieces of the runtime in one place: the clock, the timers, the
// frame ticker and the stage. Whoever starts the program (the host window,
// a test's headless stage) makes one and installs it as current; app code
// reaches timers and the stage through Runtime::current().
class Runtime {
public:
    explicit Runtime(std::shared_ptr<Clock> clock, int stageWidth = 1024, int stageHeight = 768,
                     double frameRate = FrameTicker::kDefaultFrameRate);
    ~Runtime(); // uninstalls itself if current
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The installed runtime, or null.
    static Runtime* current();
    void makeCurrent();

    Clock& clock() { return *_clock; }
    double now() const { return _clock->now(); }
    Scheduler& scheduler() { return _scheduler; }
    FrameTicker& frameTicker() { return _ticker; }
    Stage& stage() { return *_stage; }
    const std::shared_ptr<Stage>& stagePtr() const { return _stage; }

private:
    std::shared_ptr<Clock> _clock;
    Scheduler _scheduler;
    FrameTicker _ticker;
    std::shared_ptr<Stage> _stage;
};

} // namespace platform
