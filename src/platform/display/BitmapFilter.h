#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace platform {

// Descriptions of the bitmap filters an object can carry; the renderer applies
// them to the drawn object, in list order. Blur amounts are in pixels of the
// object's drawn size; quality is the number of box-blur passes.

struct BlurFilter {
    double blurX = 4;
    double blurY = 4;
    int quality = 1;
    bool operator==(const BlurFilter&) const = default;
};

struct GlowFilter {
    std::uint32_t color = 0xFF0000; // 0xRRGGBB
    double alpha = 1;
    double blurX = 6;
    double blurY = 6;
    double strength = 2;
    int quality = 1;
    // Glow inside the object's edges rather than around them.
    bool inner = false;
    // Draw the glow alone, without the object.
    bool knockout = false;
    bool operator==(const GlowFilter&) const = default;
};

struct DropShadowFilter {
    double distance = 4;
    double angle = 45; // degrees, clockwise from the x axis (y grows downwards)
    std::uint32_t color = 0x000000;
    double alpha = 1;
    double blurX = 4;
    double blurY = 4;
    double strength = 1;
    int quality = 1;
    bool inner = false;
    bool knockout = false;
    // Draw the shadow alone, without the object.
    bool hideObject = false;
    bool operator==(const DropShadowFilter&) const = default;
};

using BitmapFilter = std::variant<BlurFilter, GlowFilter, DropShadowFilter>;
using FilterList = std::vector<BitmapFilter>;

} // namespace platform
