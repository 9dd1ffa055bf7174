#pragma once

#include "platform/raster/Bitmap.h"
#include "platform/raster/CompositeMode.h"

#include <QPointF>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <vector>

namespace platform {

struct GradientStop {
    std::uint32_t rgb = 0; // 0xRRGGBB
    double alpha = 1;      // 0..1
    double ratio = 0;      // position, 0..255
};

// A radial gradient in the runtime's gradient space: ratio 0 at the origin,
// ratio 255 on the circle of radius kRadius, so a point at distance d has the
// ratio 255·d / kRadius. `matrix` maps gradient space to bitmap pixels (with the
// identity the gradient is centred on pixel corner (0, 0) and reaches 819.2 px).
//
// Between two stops colour and alpha are interpolated linearly in ratio, each
// on its own (unpremultiplied); before the first stop the first stop's values
// hold and after the last the last's (pad spread), so every point outside the
// circle has the last stop's values. Stops are used in ratio order; ratios are
// cut to 0..255. No stops: nothing is drawn.
struct RadialGradient {
    static constexpr double kRadius = 819.2;

    std::vector<GradientStop> stops;
    QTransform matrix;

    // Centred on `centre` with ratio 255 at `radius` pixels.
    static RadialGradient circle(QPointF centre, double radius, std::vector<GradientStop> stops);
};

// Fills `area` (clipped to the bitmap) with `gradient`, composited over the
// pixels there by `mode` (source over by default; a mode other than Normal
// blends the gradient like a drawn picture). Each pixel takes the gradient's
// value at its centre, from a table of 1024 steps over the ratio range (so
// within about ±0.5 of a level of the exact interpolation for 8-bit stops).
// A singular matrix draws nothing.
void drawRadialGradient(Bitmap& target, QRect area, const RadialGradient& gradient,
                        CompositeMode mode = CompositeMode::Normal);

} // namespace platform
