#pragma once

#include "platform/display/Clip.h"
#include "platform/display/Sprite.h"
#include "platform/events/EventDispatcher.h"

#include <memory>

namespace app {

// The short burst played where the user tapped. It plays its frames once,
// then takes itself off its parent.
class ClickAnimation : public platform::Sprite {
public:
    static inline const QString kAsset = QStringLiteral("ui/ClickAnimationAssets");
    // The animation ends once it has gone past this frame.
    static constexpr int kLastFrame = 14;

    ClickAnimation();

    const std::shared_ptr<platform::Clip>& animation() const { return _animation; }

private:
    void checkFrame();

    std::shared_ptr<platform::Clip> _animation;
    platform::ListenerConnection _frameListener;
};

} // namespace app
