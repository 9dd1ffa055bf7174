#pragma once

#include "platform/raster/CompositeMode.h"

#include <QPainter>

namespace platform {

// The QPainter composition that puts an object's pixels onto what lies under
// it. Layer draws source-over (its grouping is the renderer's business), Alpha
// keeps the backdrop by the drawn alpha, Erase removes it by the drawn alpha.
QPainter::CompositionMode compositionModeFor(CompositeMode mode);

} // namespace platform
