#pragma once

#include "platform/raster/ChannelTransform.h"

#include <QBrush>
#include <QColor>
#include <QPen>

namespace platform {

// A colour transform taken apart for drawing: `colors` goes into the drawn
// colours or pixels, `opacity` is left to the painter. Splitting the alpha
// multiplier off keeps a fading object from recolouring its pixels every frame;
// it is only possible while the alpha offset is 0.
struct SplitColorTransform {
    ChannelTransform colors;
    double opacity = 1;

    // Whether `colors` changes nothing, so the drawing needs only the opacity.
    bool opacityOnly() const { return colors.isIdentity(); }
};

SplitColorTransform splitOpacity(const ChannelTransform& transform);

// Whether anything drawn through `transform` is certain to be fully transparent.
bool hidesEverything(const ChannelTransform& transform);

// `color` (any colour model, read as unpremultiplied 0..255 channels) through `transform`.
QColor transformColor(const QColor& color, const ChannelTransform& transform);
// A solid or gradient brush with each of its colours transformed; its
// transform is kept. Other brushes are returned unchanged.
QBrush transformBrush(const QBrush& brush, const ChannelTransform& transform);
QPen transformPen(const QPen& pen, const ChannelTransform& transform);

} // namespace platform
