#include "app/lib/utils/SpriteUtils.h"

namespace app {

std::shared_ptr<platform::Sprite> SpriteUtils::getUnderlay(std::uint32_t color, double alpha) {
    auto underlay = std::make_shared<platform::Sprite>();
    underlay->graphics().beginFill(color, alpha);
    underlay->graphics().drawRect(0, 0, kUnderlaySize, kUnderlaySize);
    underlay->graphics().endFill();
    return underlay;
}

void SpriteUtils::reparent(platform::DisplayObjectContainer& source,
                           platform::DisplayObjectContainer& target) {
    // Taking the first child as many times as there were children keeps the
    // order, and stops even if a listener of "added" moves children around.
    const int count = source.numChildren();
    for (int i = 0; i < count && source.numChildren() > 0; ++i)
        target.addChild(source.getChildAt(0));
}

void SpriteUtils::stretchUnderlay(platform::DisplayObject& underlay, double width, double height) {
    underlay.setScaleX(width / kUnderlaySize);
    underlay.setScaleY(height / kUnderlaySize);
}

void SpriteUtils::drawTransparentBox(platform::Graphics& graphics, double width, double height) {
    graphics.clear();
    graphics.beginFill(0x000000, 0);
    graphics.drawRect(0, 0, width, height);
    graphics.endFill();
}

} // namespace app
