#pragma once

#include <QPoint>
#include <QRect>

namespace platform {

// Where a "source rectangle → target point" operation actually reads and writes,
// after clipping against both bitmaps.
//
// The source rectangle is first cut to the source bitmap; the target rectangle
// (the same size, at the target point shifted by whatever was cut off the
// source's top-left) is then cut to the target bitmap, and the source rectangle
// shrinks with it. Every raster operation that takes (sourceRect, targetPoint)
// uses this one rule, so they agree on which pixels they touch. Nothing outside
// both bitmaps is ever read or written; an empty result means "do nothing".
struct CopyRegion {
    QRect source;  // inside the source bitmap
    QPoint target; // top-left of the same-sized rectangle inside the target bitmap

    bool isEmpty() const { return source.isEmpty(); }
    int width() const { return source.width(); }
    int height() const { return source.height(); }
    QRect targetRect() const { return {target, source.size()}; }

    static CopyRegion clip(QRect sourceBounds, QRect sourceRect, QRect targetBounds, QPoint targetPoint);
};

} // namespace platform
