#include "platform/time/FrameTicker.h"

#include "platform/core/UncaughtErrors.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

FrameTicker::FrameTicker(Scheduler& scheduler, double frameRate)
    : _scheduler(scheduler)
    , _frameRate(0) {
    setFrameRate(frameRate);
}

FrameTicker::~FrameTicker() {
    _scheduler.clear(_timer);
}

void FrameTicker::setFrameRate(double framesPerSecond) {
    if (!std::isfinite(framesPerSecond)) {
        qWarning() << "[FrameTicker] frame rate" << framesPerSecond << "ignored; it stays" << _frameRate;
        return;
    }
    const double rate = std::clamp(framesPerSecond, 0.01, 1000.0);
    if (rate == _frameRate) return;
    _frameRate = rate;
    arm();
}

void FrameTicker::arm() {
    _scheduler.clear(_timer);
    _timer = _scheduler.setInterval([this] { tick(); }, frameIntervalMs());
}

FrameListenerId FrameTicker::addListener(std::function<void()> onFrame) {
    const FrameListenerId id = ++_nextId;
    _listeners.emplace(id, std::move(onFrame));
    return id;
}

void FrameTicker::removeListener(FrameListenerId id) {
    _listeners.erase(id);
}

void FrameTicker::tick() {
    ++_frameCount;
    // Ids grow with each addition, so walking the ids known at the start of the
    // frame, and looking each up again, gives the add/remove rules above.
    std::vector<FrameListenerId> ids;
    ids.reserve(_listeners.size());
    for (const auto& [id, listener] : _listeners)
        ids.push_back(id);
    for (const FrameListenerId id : ids) {
        const auto it = _listeners.find(id);
        if (it == _listeners.end()) continue;
        auto listener = it->second; // a copy: the listener may remove itself
        UncaughtErrors::guard(listener);
    }
}

} // namespace platform
