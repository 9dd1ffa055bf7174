#include "platform/raster/CopyRegion.h"

#include <cstdlib>

namespace platform {
namespace {

// Bitmaps are far smaller than this; a point beyond it can only land outside
// every target, and refusing it early keeps the point arithmetic from overflowing.
constexpr int kFarAway = 1 << 29;

bool isFarAway(QPoint p) {
    return std::abs(p.x()) > kFarAway || std::abs(p.y()) > kFarAway;
}

} // namespace

CopyRegion CopyRegion::clip(QRect sourceBounds, QRect sourceRect, QRect targetBounds, QPoint targetPoint) {
    // A rectangle with a width or height of zero or less is empty; it is not
    // flipped round as QRect::normalized() would do.
    if (sourceRect.isEmpty() || isFarAway(targetPoint) || isFarAway(sourceRect.topLeft())) return {};
    const QRect source = sourceRect & sourceBounds;
    if (source.isEmpty()) return {};
    // Whatever was cut from the source's top-left moves the target point with it.
    const QPoint shifted = targetPoint + (source.topLeft() - sourceRect.topLeft());
    const QRect target = QRect(shifted, source.size()) & targetBounds;
    if (target.isEmpty()) return {};
    return {QRect(source.topLeft() + (target.topLeft() - shifted), target.size()), target.topLeft()};
}

} // namespace platform
