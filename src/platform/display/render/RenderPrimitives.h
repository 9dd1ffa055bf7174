#pragma once

#include "platform/display/render/BandedPaint.h"
#include "platform/raster/ChannelTransform.h"

#include <QPainter>

namespace platform {

class DisplayObject;
class RenderCache;

// Whether everything `object` draws is one primitive (one bitmap, one text,
// one vector item, with no children and no background), so that a blend mode
// can be applied while drawing it instead of to a picture of it.
bool drawsOnePrimitive(const DisplayObject& object);

// Draws what `object` draws itself, without its children: its opaque
// background, then its vector drawing, bitmap or text, through `colors`.
// `painter` already maps the object's content coordinates and has the
// composition mode to draw with; the painter's opacity and render hints are
// set here. Bitmap views are smoothed when they ask for it and `smoothing`
// allows it. Recoloured bitmaps are kept in `cache`.
// Large bitmaps are drawn in `bands`.
void drawOwnContent(QPainter& painter, const DisplayObject& object, const ChannelTransform& colors,
                    bool smoothing, RenderCache& cache, const PaintBands& bands);

} // namespace platform
