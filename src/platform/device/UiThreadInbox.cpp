/*
 * Passes work from posting threads to the scheduler through a queue guarded by one mutex.
 */
#include "platform/device/UiThreadInbox.h"

namespace platform {

void UiThreadInbox::setWakeUp(std::function<void()> wakeUp) {
    std::lock_guard lock(_mutex);
    _wakeUp = std::move(wakeUp);
}

void UiThreadInbox::post(std::function<void()> work) {
    std::function<void()> wakeUp;
    {
        std::lock_guard lock(_mutex);
        const bool wasEmpty = _posted.empty();
        _posted.push_back(std::move(work));
        // Three posts before a transfer cause one wake-up, since that transfer takes all three.
        if (wasEmpty) wakeUp = _wakeUp;
    }
    // Runs with the mutex released, so a wake-up that calls transfer() directly does not deadlock.
    if (wakeUp) wakeUp();
}

int UiThreadInbox::transfer() {
    std::deque<std::function<void()>> taken;
    {
        std::lock_guard lock(_mutex);
        taken.swap(_posted);
    }
    for (auto& work : taken)
        _scheduler.setTimeout(std::move(work), 0);
    return static_cast<int>(taken.size());
}

bool UiThreadInbox::empty() const {
    std::lock_guard lock(_mutex);
    return _posted.empty();
}

} // namespace platform
