/*
 * Puts Qt colours, brushes and pens through a channel transform before they are drawn with. A pen
 * goes through its brush, a brush through its colours, and a colour through one formula per
 * channel, value × multiplier + offset. Two further functions look at alpha alone, to leave fading
 * to the painter or to find that nothing would show.
 */
#include "platform/display/render/RenderColor.h"

#include <QGradient>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

int transformChannel(int value, double multiplier, double offset) {
    const double result = value * multiplier + offset;
    if (!(result > 0)) return 0; // NaN too
    return std::min(255, static_cast<int>(std::lround(result)));
}

} // namespace

SplitColorTransform splitOpacity(const ChannelTransform& transform) {
    if (transform.alphaOffset != 0) return {transform, 1};
    SplitColorTransform split{transform, std::clamp(transform.alphaMultiplier, 0.0, 1.0)};
    split.colors.alphaMultiplier = 1;
    return split;
}

// Alpha is linear in its input, so checking both ends is enough. Below 0.5 a channel rounds to 0:
// a multiplier of 0.001 with no offset gives 0.255 at most, so nothing shows.
bool hidesEverything(const ChannelTransform& transform) {
    // The largest alpha the transform can produce is at input 255 or 0.
    const double atOpaque = 255 * transform.alphaMultiplier + transform.alphaOffset;
    const double atClear = transform.alphaOffset;
    return std::max(atOpaque, atClear) < 0.5;
}

QColor transformColor(const QColor& color, const ChannelTransform& t) {
    if (t.isIdentity()) return color;
    const QRgb rgba = color.rgba();
    return QColor(transformChannel(qRed(rgba), t.redMultiplier, t.redOffset),
                  transformChannel(qGreen(rgba), t.greenMultiplier, t.greenOffset),
                  transformChannel(qBlue(rgba), t.blueMultiplier, t.blueOffset),
                  transformChannel(qAlpha(rgba), t.alphaMultiplier, t.alphaOffset));
}

QBrush transformBrush(const QBrush& brush, const ChannelTransform& t) {
    if (t.isIdentity()) return brush;
    if (brush.style() == Qt::SolidPattern) {
        QBrush result(brush);
        result.setColor(transformColor(brush.color(), t));
        return result;
    }
    const QGradient* gradient = brush.gradient();
    if (!gradient) return brush;
    QGradient recoloured(*gradient);
    QGradientStops stops = gradient->stops();
    for (auto& stop : stops)
        stop.second = transformColor(stop.second, t);
    recoloured.setStops(stops);
    QBrush result(recoloured);
    // A brush built from a gradient starts with an identity transform; without this the gradient
    // would lose its placement.
    result.setTransform(brush.transform());
    return result;
}

QPen transformPen(const QPen& pen, const ChannelTransform& t) {
    if (t.isIdentity()) return pen;
    QPen result(pen);
    result.setBrush(transformBrush(pen.brush(), t));
    return result;
}

} // namespace platform
