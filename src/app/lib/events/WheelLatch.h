#pragma once

#include <QPointF>

#include <optional>

namespace app {

// Which of several scrolling areas a wheel gesture belongs to: the one it
// started over, for as long as the reports keep coming with the pointer
// still. Content that slides under a still pointer while it scrolls (a row
// inside a column) would otherwise take the rest of the gesture. A quiet time
// between reports, or the pointer moved, starts a new gesture; times are the
// runtime clock's milliseconds.
template <typename Area>
class WheelLatch {
public:
    static constexpr double kQuietMs = 300;
    // Stage pixels the pointer may drift between reports of one gesture.
    static constexpr double kStillPixels = 4;

    // The area that a report at `stagePoint` over `over`, at `nowMs`, scrolls.
    Area claim(Area over, QPointF stagePoint, double nowMs) {
        const bool moved = (stagePoint - _lastPoint).manhattanLength() > kStillPixels;
        if (!_lastMs || nowMs - *_lastMs > kQuietMs || moved) _area = over;
        _lastMs = nowMs;
        _lastPoint = stagePoint;
        return _area;
    }

private:
    Area _area{};
    std::optional<double> _lastMs;
    QPointF _lastPoint;
};

} // namespace app
