#include "platform/time/FrameTicker.h"

#include "platform/core/UncaughtErrors.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {
namespace {

// Frame times are sums and products of one interval; they may differ from
// each other in the last bits.
constexpr double kTimeSlack = 1e-6;

} // namespace

FrameTicker::FrameTicker(Scheduler& scheduler, double frameRate)
    : _scheduler(scheduler)
    , _frameRate(0) {
    _gridStart = _scheduler.now();
    setFrameRate(frameRate);
    _waitCheck = _scheduler.addWaitCheck([this] { wakeIfWanted(); });
}

FrameTicker::~FrameTicker() {
    _scheduler.removeWaitCheck(_waitCheck);
    _scheduler.clear(_timer);
}

void FrameTicker::setFrameRate(double framesPerSecond) {
    if (!std::isfinite(framesPerSecond)) {
        qWarning() << "[FrameTicker] frame rate" << framesPerSecond << "ignored; it stays" << _frameRate;
        return;
    }
    const double rate = std::clamp(framesPerSecond, 0.01, 1000.0);
    if (rate == _frameRate) return;
    // The new rate's frames count from now.
    _framesAtGridStart = frameCount();
    _frameCount = _framesAtGridStart;
    _gridStart = _scheduler.now();
    _frameRate = rate;
    _scheduler.clear(_timer);
    _timer = 0;
    wake();
}

std::uint64_t FrameTicker::framesSinceGridStart(double time) const {
    const double frames = std::floor((time - _gridStart) / frameIntervalMs() + kTimeSlack);
    return frames > 0 ? static_cast<std::uint64_t>(frames) : 0;
}

std::uint64_t FrameTicker::frameCount() const {
    if (isAwake()) return _frameCount;
    return std::max(_frameCount, _framesAtGridStart + framesSinceGridStart(_scheduler.now()));
}

double FrameTicker::nextFrameTime() const {
    const auto passed = static_cast<double>(framesSinceGridStart(_scheduler.now()));
    return _gridStart + (passed + 1) * frameIntervalMs();
}

FrameListenerId FrameTicker::add(std::function<void()> onFrame, bool asksForFrames) {
    const FrameListenerId id = ++_nextId;
    _listeners.emplace(id, Listener{std::move(onFrame), asksForFrames});
    if (asksForFrames) wake();
    return id;
}

FrameListenerId FrameTicker::addListener(std::function<void()> onFrame) {
    return add(std::move(onFrame), true);
}

FrameListenerId FrameTicker::addFollower(std::function<void()> onFrame) {
    return add(std::move(onFrame), false);
}

void FrameTicker::removeListener(FrameListenerId id) {
    _listeners.erase(id);
}

void FrameTicker::setDemand(std::function<bool()> wantsFrames) {
    _demand = std::move(wantsFrames);
}

bool FrameTicker::wantsFrames() const {
    if (std::any_of(_listeners.begin(), _listeners.end(),
                    [](const auto& entry) { return entry.second.asksForFrames; }))
        return true;
    return _demand && _demand();
}

void FrameTicker::wakeIfWanted() {
    if (!isAwake() && wantsFrames()) wake();
}

void FrameTicker::wake() {
    if (isAwake()) return;
    // The frames slept through count as passed; the next comes at its time on the grid.
    _frameCount = frameCount();
    const double first = std::max(0.0, nextFrameTime() - _scheduler.now());
    _timer = _scheduler.setInterval([this] { tick(); }, frameIntervalMs(), first);
}

void FrameTicker::sleep() {
    _scheduler.clear(_timer);
    _timer = 0;
    _gridStart = _scheduler.now();
    _framesAtGridStart = _frameCount;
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
        auto onFrame = it->second.onFrame; // a copy: the listener may remove itself
        UncaughtErrors::guard(onFrame);
    }
    if (isAwake() && !wantsFrames()) sleep();
}

} // namespace platform
