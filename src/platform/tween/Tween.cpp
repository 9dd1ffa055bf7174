#include "platform/tween/Tween.h"

#include "platform/core/UncaughtErrors.h"

#include <algorithm>

namespace platform {
namespace {

// Frame times come from summed intervals and carry rounding noise; a frame
// this close to the end counts as reaching it, so that a half-second motion at
// 24 frames per second ends on its twelfth frame and not its thirteenth.
constexpr double kEndToleranceMs = 1e-6;

// The tweens in motion, for taking properties over and for killTweensOf. All
// tweens live on the one user-interface thread.
std::vector<Tween*>& runningTweens() {
    static std::vector<Tween*> tweens;
    return tweens;
}

} // namespace

Tween::Tween(FrameTicker& ticker, double durationSeconds, Easing ease)
    : _ticker(ticker)
    , _durationSeconds(std::max(0.0, durationSeconds))
    , _ease(ease ? ease : Ease::linear) {}

Tween::~Tween() {
    stop();
}

void Tween::setDuration(double seconds) {
    _durationSeconds = std::max(0.0, seconds);
}

void Tween::setDelay(double seconds) {
    _delaySeconds = std::max(0.0, seconds);
}

void Tween::setEase(Easing ease) {
    _ease = ease ? ease : Ease::linear;
}

void Tween::putEnd(const TweenProperty& property, double end) {
    const auto it = std::find_if(_tracks.begin(), _tracks.end(),
                                 [&](const Track& t) { return t.property.sameAs(property); });
    if (it == _tracks.end()) {
        _tracks.push_back(Track{property, 0, end});
    } else {
        it->property = property;
        it->to = end;
    }
}

void Tween::setValue(const TweenProperty& property, double end) {
    putEnd(property, end);
    start();
}

void Tween::setValues(std::initializer_list<std::pair<TweenProperty, double>> ends) {
    for (const auto& [property, end] : ends)
        putEnd(property, end);
    start();
}

void Tween::start() {
    ++_run;
    std::erase_if(_tracks, [](const Track& t) { return !t.property.alive(); });
    takeOverFromOthers();
    for (Track& track : _tracks)
        track.from = track.property.get();
    _startMs = _ticker.scheduler().now();
    if (_listener == 0) {
        _listener = _ticker.addListener([this] { onFrame(); });
        runningTweens().push_back(this);
    }
}

void Tween::stop() {
    ++_run;
    if (_listener == 0) return;
    _ticker.removeListener(_listener);
    _listener = 0;
    std::erase(runningTweens(), this);
}

void Tween::takeOverFromOthers() {
    const std::vector<Tween*> others = runningTweens(); // a copy: tweens may stop below
    for (Tween* other : others) {
        if (other == this) continue;
        other->dropTracksWhere([this](const TweenProperty& theirs) {
            return std::any_of(_tracks.begin(), _tracks.end(),
                               [&](const Track& mine) { return mine.property.sameAs(theirs); });
        });
    }
}

void Tween::dropTracksWhere(const std::function<bool(const TweenProperty&)>& matches) {
    if (std::erase_if(_tracks, [&](const Track& t) { return matches(t.property); }) == 0) return;
    ++_run;
    if (_tracks.empty()) stop();
}

void Tween::killTweensOf(const void* target) {
    const std::vector<Tween*> tweens = runningTweens();
    for (Tween* tween : tweens)
        tween->dropTracksWhere([target](const TweenProperty& p) { return p.target() == target; });
}

void Tween::onFrame() {
    const double elapsedMs = _ticker.scheduler().now() - _startMs - _delaySeconds * 1000;
    if (elapsedMs < 0) return;
    const double durationMs = _durationSeconds * 1000;
    const bool atEnd = elapsedMs + kEndToleranceMs >= durationMs;
    const double eased = atEnd ? 1 : _ease(elapsedMs / durationMs);

    std::erase_if(_tracks, [](const Track& t) { return !t.property.alive(); });
    const std::uint64_t run = _run;
    // By index and re-checked, each setter called through a copy: a setter may
    // restart or stop this tween, or take one of its properties away.
    for (std::size_t i = 0; i < _tracks.size() && run == _run; ++i) {
        const Track track = _tracks[i];
        const double value = atEnd ? track.to : track.from + (track.to - track.from) * eased;
        UncaughtErrors::guard([&] { track.property.set(value); });
    }
    if (run != _run) return;
    if (atEnd || _tracks.empty()) finish();
}

void Tween::finish() {
    const bool completed = !_tracks.empty();
    stop();
    if (!completed || !_onComplete) return;
    // A copy, and nothing of this tween touched afterwards: the callback may
    // replace itself or destroy the tween.
    const Completion onComplete = _onComplete;
    UncaughtErrors::guard(onComplete);
}

} // namespace platform
