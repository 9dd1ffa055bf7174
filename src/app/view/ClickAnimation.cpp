#include "app/view/ClickAnimation.h"

#include "platform/assets/SvgAsset.h"
#include "platform/events/EventTypes.h"

namespace app {

ClickAnimation::ClickAnimation()
    : _animation(platform::SvgAsset::load(kAsset)->instantiate().rootClip()) {
    addChild(_animation);
    _frameListener = connect(platform::EventTypes::ENTER_FRAME, [this](platform::Event&) { checkFrame(); });
}

void ClickAnimation::checkFrame() {
    // An animation too short to get past the last frame (a missing asset)
    // would otherwise stay forever; it ends at once.
    const bool tooShort = _animation->totalFrames() <= kLastFrame;
    if (_animation->currentFrame() <= kLastFrame && !tooShort) return;
    _animation->stop();
    _frameListener.disconnect();
    if (parent()) parent()->removeChild(this);
}

} // namespace app
