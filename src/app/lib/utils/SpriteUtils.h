#pragma once

#include "platform/display/Sprite.h"

#include <cstdint>
#include <memory>

namespace app {

// Small helpers for building display trees.
class SpriteUtils {
public:
    // The side of the square that getUnderlay draws.
    static constexpr double kUnderlaySize = 10;

    // A new container holding a 10 × 10 rectangle of `color` (0xRRGGBB) at
    // opacity `alpha`; stretched by its owner to cover what it should.
    static std::shared_ptr<platform::Sprite> getUnderlay(std::uint32_t color = 0, double alpha = 0);
    // Moves every child of `source` into `target`, keeping their order.
    static void reparent(platform::DisplayObjectContainer& source, platform::DisplayObjectContainer& target);
    // Stretches an underlay to width × height by its scale, which (unlike
    // setting its size) also recovers from a size of 0.
    static void stretchUnderlay(platform::DisplayObject& underlay, double width, double height);
    // Replaces what `graphics` draws with a fully transparent filled
    // rectangle, which gives a container its extent and takes pointer hits
    // without drawing anything.
    static void drawTransparentBox(platform::Graphics& graphics, double width, double height);
};

} // namespace app
