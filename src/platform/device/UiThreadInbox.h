#pragma once

#include "platform/time/Scheduler.h"

#include <deque>
#include <functional>
#include <mutex>

namespace platform {

// Where worker threads leave work for the UI thread. Posted work waits here
// until the UI thread transfers it onto the scheduler, where it runs as timers
// due at once, in the order it was posted, with the scheduler's guard against
// exceptions.
//
// The program sets a wake-up that makes the UI thread transfer soon (a queued
// call into its event loop); a test transfers itself, after waiting for the
// workers, and then steps the scheduler.
class UiThreadInbox {
public:
    explicit UiThreadInbox(Scheduler& scheduler)
        : _scheduler(scheduler) {}
    UiThreadInbox(const UiThreadInbox&) = delete;
    UiThreadInbox& operator=(const UiThreadInbox&) = delete;

    // Called on the posting thread after a post that found the inbox empty.
    void setWakeUp(std::function<void()> wakeUp);

    // Any thread.
    void post(std::function<void()> work);
    // UI thread only. Returns how many pieces of work were moved.
    int transfer();
    bool empty() const;

private:
    Scheduler& _scheduler;
    mutable std::mutex _mutex;
    std::deque<std::function<void()>> _posted;
    std::function<void()> _wakeUp;
};

} // namespace platform
