#pragma once

#include "platform/tween/Tween.h"

#include <memory>
#include <optional>

namespace platform {
class EventDispatcher;
}

namespace app {

class EditViewLayers;

// The canvas's two timed behaviours, both on the app's clock: the fade of a
// new photo from colour to grey (painting waits for its end), and the double
// tap, which raises EditViewEvent "toggleMenu" on the canvas.
class EditViewTiming {
public:
    static constexpr double kFadeDelaySeconds = 1;
    static constexpr double kFadeSeconds = 1;
    static constexpr double kDoubleTapMs = 285;

    EditViewTiming(EditViewLayers& layers, platform::EventDispatcher& canvas);

    // The photo shows in colour for a second and fades to grey over the next.
    void startFade();
    // From a new photo's arrival until the end of its fade.
    bool isFading() const { return _fading; }
    // A press on the canvas: the second of two less than 285 ms apart makes
    // a double tap. Every press counts, so three quick presses make two.
    void checkDoubleTap();

    // The app's clock in whole milliseconds.
    static double nowMs();

private:
    void endFade();

    EditViewLayers& _layers;
    platform::EventDispatcher& _canvas;
    bool _fading = false;
    std::unique_ptr<platform::Tween> _fade;
    // The time of the last press; none before the first.
    std::optional<double> _downTime;
};

} // namespace app
