/*
 * Scrolls by shifting a clip window over content that stays where it is: each change of position
 * or size ends in showViewport(), which sets the window as the scroll rect. Positions written
 * directly are stored unclamped, while update(), scrollBy() and drags clamp to bounds measured at
 * that moment. A drag starts in beginDrag(), whose record dragTo() works from.
 */
#include "platform/scroll/TouchScrollPane.h"

#include <algorithm>
#include <cmath>

namespace platform {

TouchScrollPane::TouchScrollPane(ScrollDirection direction)
    : _drag(
          *this, direction, [this] { beginDrag(); }, [this](QPointF moved) { dragTo(moved); }) {
    showViewport();
}

// Leaves the scroll positions alone, so content of another size needs an update() afterwards.
void TouchScrollPane::setContent(DisplayObjectPtr content) {
    if (content == _content) return;
    // Content that has since moved to another parent is left there.
    if (_content && _content->parent() == this) removeChild(_content.get());
    _content = std::move(content);
    if (_content) addChild(_content);
}

void TouchScrollPane::setSize(double width, double height) {
    _viewportWidth = std::max(0.0, width);
    _viewportHeight = std::max(0.0, height);
    showViewport();
}

void TouchScrollPane::setHorizontalScrollPosition(double position) {
    // A position that is no number would stick: every later drag and update
    // would keep it.
    if (!std::isfinite(position)) return;
    _scrollX = position;
    showViewport();
}

void TouchScrollPane::setVerticalScrollPosition(double position) {
    if (!std::isfinite(position)) return;
    _scrollY = position;
    showViewport();
}

QPointF TouchScrollPane::contentExtent() const {
    if (!_content) return {};
    return _content->getBounds(this).bottomRight();
}

// The floor of 0 also keeps std::clamp valid, which needs an upper end not below the lower. An
// extent of 500 in a viewport of 300 gives 200; an extent of 200 gives 0.
double TouchScrollPane::maxHorizontalScrollPosition() const {
    return std::max(0.0, contentExtent().x() - _viewportWidth);
}

double TouchScrollPane::maxVerticalScrollPosition() const {
    return std::max(0.0, contentExtent().y() - _viewportHeight);
}

void TouchScrollPane::update() {
    _scrollX = std::clamp(_scrollX, 0.0, maxHorizontalScrollPosition());
    _scrollY = std::clamp(_scrollY, 0.0, maxVerticalScrollPosition());
    showViewport();
}

void TouchScrollPane::scrollBy(QPointF distance) {
    const ScrollDirection direction = scrollDirection();
    // Each axis is tested by itself, so a bad x still lets a good y through.
    if (direction != ScrollDirection::Vertical && std::isfinite(distance.x()))
        _scrollX = std::clamp(_scrollX + distance.x(), 0.0, maxHorizontalScrollPosition());
    if (direction != ScrollDirection::Horizontal && std::isfinite(distance.y()))
        _scrollY = std::clamp(_scrollY + distance.y(), 0.0, maxVerticalScrollPosition());
    showViewport();
}

void TouchScrollPane::beginDrag() {
    _dragStart = QPointF(_scrollX, _scrollY);
}

void TouchScrollPane::dragTo(QPointF movedSinceBegin) {
    // The content follows the finger: moving it right shows what lies left.
    const ScrollDirection direction = _drag.touchDirection();
    // Counted from the drag's start, so overshoot leaves no offset: from 10, a move of 40 gives 0,
    // and coming back to 5 gives 5.
    if (direction != ScrollDirection::Vertical)
        _scrollX = std::clamp(_dragStart.x() - movedSinceBegin.x(), 0.0, maxHorizontalScrollPosition());
    if (direction != ScrollDirection::Horizontal)
        _scrollY = std::clamp(_dragStart.y() - movedSinceBegin.y(), 0.0, maxVerticalScrollPosition());
    showViewport();
}

void TouchScrollPane::showViewport() {
    setScrollRect(QRectF(_scrollX, _scrollY, _viewportWidth, _viewportHeight));
}

} // namespace platform
