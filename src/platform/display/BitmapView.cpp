/*
 * Draws nothing itself: it reports the bitmap's rectangle and invalidates when the picture
 * changes. Setters invalidate directly, while syncExternalChanges() finds changes made through
 * other holders of the shared bitmap by comparing its version and size with those last seen.
 */
#include "platform/display/BitmapView.h"

namespace platform {

BitmapView::BitmapView(BitmapPtr bitmap, bool smoothing)
    : _smoothing(smoothing) {
    setBitmapData(std::move(bitmap));
}

void BitmapView::setBitmapData(BitmapPtr bitmap) {
    _bitmap = std::move(bitmap);
    // Recorded here so that the next sync does not report the new bitmap as changed again.
    _seenVersion = _bitmap ? _bitmap->version() : 0;
    _seenWidth = _bitmap ? _bitmap->width() : 0;
    _seenHeight = _bitmap ? _bitmap->height() : 0;
    invalidateContent();
}

void BitmapView::setSmoothing(bool smoothing) {
    if (smoothing == _smoothing) return;
    _smoothing = smoothing;
    invalidateContent();
}

std::optional<QRectF> BitmapView::ownBounds(bool) const {
    if (!_bitmap || _bitmap->isEmpty()) return std::nullopt;
    return QRectF(0, 0, _bitmap->width(), _bitmap->height());
}

bool BitmapView::ownHitTest(QPointF contentPoint, bool) const {
    if (!_bitmap || _bitmap->isEmpty()) return false;
    // The right and bottom edges are outside: at width 10, x = 9.5 hits and x = 10 misses.
    return contentPoint.x() >= 0 && contentPoint.y() >= 0 && contentPoint.x() < _bitmap->width() &&
           contentPoint.y() < _bitmap->height();
}

void BitmapView::syncExternalChanges() {
    const std::uint64_t version = _bitmap ? _bitmap->version() : 0;
    const int width = _bitmap ? _bitmap->width() : 0;
    const int height = _bitmap ? _bitmap->height() : 0;
    if (version == _seenVersion && width == _seenWidth && height == _seenHeight) return;
    _seenVersion = version;
    _seenWidth = width;
    _seenHeight = height;
    invalidateShownPixels();
}

} // namespace platform
