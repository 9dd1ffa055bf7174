/*
 * Works on the arguments alone and keeps nothing between calls, so a caller supplies the previous
 * pointer position itself. A press is first measured with passesTrigger; after that stampPoints
 * spreads one report into stamp positions, and stampScale feeds stampTransform, which places the
 * artwork at one such point of the mask.
 */
#include "app/view/EditViewStroke.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// No screen is this wide; a report that far off is broken input, and the
// cap keeps it from asking for millions of stamps.
constexpr double kMaxSteps = 4096;

double usableZoom(double zoom) {
    return std::isfinite(zoom) && zoom > 0 ? zoom : 1;
}

} // namespace

bool EditViewStroke::passesTrigger(QPointF from, QPointF to, double dpi, double zoom) {
    const double threshold = dpi * kTriggerInches;
    const double z = usableZoom(zoom);
    return std::abs(to.x() - from.x()) / z > threshold || std::abs(to.y() - from.y()) / z > threshold;
}

std::vector<QPointF> EditViewStroke::stampPoints(QPointF previous, QPointF current, int brushWidth) {
    std::vector<QPointF> points;
    const double vx = std::trunc(current.x() - previous.x());
    const double vy = std::trunc(current.y() - previous.y());
    const double length = std::hypot(vx, vy);
    if (length > brushWidth / 2.0) {
        // Math-style rounding: halves go up.
        const int n = static_cast<int>(std::min(std::floor(length * kStampsPerPixel + 0.5), kMaxSteps));
        // A short move can round to no steps: a length of 1 with a brush width of 0 gives
        // floor(0.83), which is 0. The test keeps the divisions below from dividing by zero.
        if (n > 0) {
            // A move of 10 pixels to the right with a brush 8 wide has n = 3 and a step of 3, so
            // the stamps lie at 3, 6 and 9 before the last one at 10.
            const double stepX = std::trunc(vx / n);
            const double stepY = std::trunc(vy / n);
            points.reserve(static_cast<std::size_t>(n) + 1);
            for (int k = 1; k <= n; ++k)
                points.emplace_back(previous.x() + k * stepX, previous.y() + k * stepY);
        }
    }
    points.push_back(current);
    return points;
}

double EditViewStroke::stampScale(double brushSize) {
    return (kBaseScale + BRUSH_SCALE * brushSize) * maskScale;
}

QTransform EditViewStroke::stampTransform(double artScaleX, double artScaleY, double stampScale, double zoom,
                                          QPointF maskPoint) {
    const double z = usableZoom(zoom);
    // QTransform applies the left factor first, so the move to the point is not scaled.
    return QTransform::fromScale(artScaleX * stampScale / z, artScaleY * stampScale / z) *
           QTransform::fromTranslate(maskPoint.x(), maskPoint.y());
}

} // namespace app
