#pragma once

#include "platform/raster/Shadow.h"

#include <cstdint>
#include <variant>
#include <vector>

namespace platform {

// Descriptions of the bitmap filters an object can carry; the renderer applies
// them to the drawn object, in list order. Blur amounts are in pixels of the
// object's drawn size; quality is how smooth a blur is: the number of
// box-blur passes it runs (a shadow spreads as far in one, see Shadow).

struct BlurFilter {
    double blurX = 4;
    double blurY = 4;
    int quality = 1;
    bool operator==(const BlurFilter&) const = default;
};

// Glows and drop shadows: the raster's Shadow (Shadow::glow() gives a glow's
// defaults), its amounts in pixels of the object's drawn size.

using BitmapFilter = std::variant<BlurFilter, Shadow>;
using FilterList = std::vector<BitmapFilter>;

} // namespace platform
