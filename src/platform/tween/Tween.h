#pragma once

#include "platform/time/FrameTicker.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenProperty.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace platform {

// Moves numeric properties from where they stand to end values over a
// duration, along an easing curve, once per displayed frame.
//
// A tween is made once, with its duration and curve, and started by giving it
// end values. It keeps the end values it was given; giving one again, also in
// mid-motion, starts the whole motion afresh, every kept property from its
// current value, for the full duration.
//
// Values are computed from the clock's time at each frame, so the frame rate
// changes only how often they are written, not where they are at a given
// time; the first frame at or past the end writes exactly the end values and
// then runs the completion callback, once.
//
// Only one motion moves a property at a time: starting a tween on a property
// that another tween is moving takes the property from the other tween (it
// goes on with its remaining properties, and stops when none are left,
// without its completion). killTweensOf stops every motion on an object.
//
// An exception thrown by a property's setter or by the completion callback
// goes to the uncaught-error hook; the tween's own state stays sound.
// The frame ticker must outlive the tween; destroying a tween stops it.
class Tween {
public:
    using Completion = std::function<void()>;

    explicit Tween(FrameTicker& ticker, double durationSeconds = 1, Easing ease = Ease::linear);
    ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    double duration() const { return _durationSeconds; }
    // Takes effect at the next start. A negative duration counts as 0: the
    // end values are written at the first frame.
    void setDuration(double seconds);
    double delay() const { return _delaySeconds; }
    // The wait, in seconds, between a start and the motion; the properties are
    // not written while waiting. Takes effect at the next start.
    void setDelay(double seconds);
    Easing ease() const { return _ease; }
    // Null counts as linear. Takes effect at once.
    void setEase(Easing ease);
    // Runs after the end values are written; an empty callback clears it. It
    // may start or stop this tween, or destroy it.
    void setOnComplete(Completion onComplete) { _onComplete = std::move(onComplete); }

    // Gives `property` the end value `end` and starts the motion.
    void setValue(const TweenProperty& property, double end);
    // Gives several end values, then starts the motion once.
    void setValues(std::initializer_list<std::pair<TweenProperty, double>> ends);

    // Ends the motion where it stands; the completion does not run.
    void stop();
    // From a start until the end values are written or the tween is stopped,
    // the delay included.
    bool running() const { return _listener != 0; }
    // Stops every motion of any tween on the properties of the object with
    // that identity (TweenProperty::identityOf); tweens left without
    // properties stop without their completion.
    static void killTweensOf(const void* target);
    template <typename T>
    static void killTweensOf(const T* object) {
        killTweensOf(TweenProperty::identityOf(object));
    }

private:
    struct Track {
        TweenProperty property;
        double from = 0;
        double to = 0;
    };

    void putEnd(const TweenProperty& property, double end);
    void start();
    void onFrame();
    // Takes this tween's properties away from every other running tween.
    void takeOverFromOthers();
    // Removes the tracks whose property matches; stops when none are left.
    void dropTracksWhere(const std::function<bool(const TweenProperty&)>& matches);
    void finish();

    FrameTicker& _ticker;
    double _durationSeconds;
    double _delaySeconds = 0;
    Easing _ease;
    Completion _onComplete;

    std::vector<Track> _tracks;
    double _startMs = 0;
    FrameListenerId _listener = 0;
    // Changes with every start, stop and loss of a property, so that a frame
    // notices when a setter changed the tween under it.
    std::uint64_t _run = 0;
};

} // namespace platform
