#include "app/view/EditViewTiming.h"

#include "app/events/EditViewEvent.h"
#include "app/view/EditViewLayers.h"
#include "platform/display/Runtime.h"

#include <QDebug>

#include <cmath>

namespace app {

EditViewTiming::EditViewTiming(EditViewLayers& layers, platform::EventDispatcher& canvas)
    : _layers(layers)
    , _canvas(canvas) {}

void EditViewTiming::startFade() {
    platform::Runtime* runtime = platform::Runtime::current();
    if (!runtime) {
        // Without a frame clock nothing could ever end the fade: go straight to its end.
        qWarning() << "[EditView] No runtime to fade the photo in";
        endFade();
        return;
    }
    if (!_fade) {
        _fade = std::make_unique<platform::Tween>(runtime->frameTicker(), kFadeSeconds);
        _fade->setDelay(kFadeDelaySeconds);
        _fade->setOnComplete([this] { endFade(); });
    }
    _fading = true;
    _fade->setValue(platform::TweenProperty::alpha(_layers.image()), 0);
}

void EditViewTiming::endFade() {
    _layers.showNormalComposition();
    _layers.maskBitmap()->setVisible(true);
    _fading = false;
    // The tool bar may be showing red mode already; the canvas follows it
    // rather than leave the two disagreeing.
    if (_layers.editMode()) _layers.showRedMode();
}

void EditViewTiming::checkDoubleTap() {
    const double now = nowMs();
    const bool doubleTap = _downTime && now - *_downTime < kDoubleTapMs;
    _downTime = now;
    if (!doubleTap) return;
    EditViewEvent toggle(EditViewEvent::TOGGLE_MENU);
    _canvas.dispatchEvent(toggle);
}

double EditViewTiming::nowMs() {
    const platform::Runtime* runtime = platform::Runtime::current();
    return runtime ? std::floor(runtime->now()) : 0;
}

} // namespace app
