#pragma once

#include <QPointF>
#include <QTransform>

#include <vector>

namespace app {

// The arithmetic of a brush stroke, apart from the canvas that runs it: when a
// press becomes a stroke, where the stamps of one pointer report land, and
// how large a stamp is drawn.
class EditViewStroke {
public:
    EditViewStroke() = delete;

    // The stamp scale is (kBaseScale + BRUSH_SCALE × size) × maskScale.
    static constexpr double BRUSH_SCALE = 4;
    static constexpr double maskScale = 0.5;
    static constexpr double kBaseScale = 0.25;
    // Stamps per screen pixel once a report moves more than half a brush.
    static constexpr double kStampsPerPixel = 0.33;
    // The move that starts a stroke: a tenth of an inch.
    static constexpr double kTriggerInches = 0.1;

    // Whether the pointer at `to` is more than a tenth of an inch (dpi / 10
    // screen pixels, each distance first divided by the zoom) from `from`,
    // horizontally or vertically. A move of exactly that much is not.
    static bool passesTrigger(QPointF from, QPointF to, double dpi, double zoom);

    // The points, in screen coordinates and in stamping order, for a pointer
    // report at `current` after one at `previous`. The offset is cut to whole
    // pixels; if it is longer than half the brush, round(0.33 × length)
    // evenly spaced points lead up to it, each step cut toward zero on both
    // axes. `current` itself is always the last point.
    static std::vector<QPointF> stampPoints(QPointF previous, QPointF current, int brushWidth);

    // The artwork's scale factor for a brush size from 0 to 1, before the zoom.
    static double stampScale(double brushSize);

    // Artwork coordinates to mask pixels: the artwork's own scale times the
    // stamp scale, then 1 / zoom, then the move to the point. A zoom that is
    // not a positive finite number counts as 1.
    static QTransform stampTransform(double artScaleX, double artScaleY, double stampScale, double zoom,
                                     QPointF maskPoint);
};

} // namespace app
