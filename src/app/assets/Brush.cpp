/*
 * Measures a sprite once, at construction, and turns its size into whole pixels.
 */
#include "app/assets/Brush.h"

#include <cmath>
#include <limits>

namespace app {
namespace {

int wholePixels(double size) {
    if (!std::isfinite(size) || size <= 0) return 0;
    // Clamped first, because converting a double beyond int's range is undefined; 12.9 gives 12.
    return size >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(size);
}

} // namespace

Brush::Brush(platform::DisplayObjectPtr sprite)
    : _sprite(std::move(sprite)) {
    if (!_sprite) return;
    _width = wholePixels(_sprite->width());
    _height = wholePixels(_sprite->height());
}

} // namespace app
