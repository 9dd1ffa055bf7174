#pragma once

#include "platform/display/render/BandedPaint.h"
#include "platform/raster/ChannelTransform.h"

#include <QPainter>

#include <optional>

namespace platform {

class DisplayObject;
class RenderCache;

// Whether everything `object` draws is one primitive (one bitmap, one text,
// one vector item, with no children and no background), so that a blend mode
// can be applied while drawing it instead of to a picture of it.
bool drawsOnePrimitive(const DisplayObject& object);

// Whether `object` draws any pixels itself through `colors` (leaving its
// children aside), and whether all it draws itself is its opaque background.
bool drawsOwnPixels(const DisplayObject& object, const ChannelTransform& colors);
bool drawsOnlyBackground(const DisplayObject& object);

// The device pixels within `clip` where what `object` draws itself through
// `toDevice` and `colors`, source over, leaves nothing under it showing:
// those of an opaque bitmap drawn without translucency that it covers whole
// (whether a bitmap is opaque is kept in `cache`). None when there are no
// such pixels.
std::optional<QRect> opaqueCover(const DisplayObject& object, const QTransform& toDevice,
                                 const ChannelTransform& colors, const QRect& clip, RenderCache& cache);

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
