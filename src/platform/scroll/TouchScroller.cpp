/*
 * Scrolls by moving the content's x behind a mask drawn to the viewport's size. Changes of
 * viewport, content, fraction or finger all pass through setScrollPosition(), which clamps to the
 * range measured then and calls place(). The content must not be null, since the drag is built on
 * it.
 */
#include "platform/scroll/TouchScroller.h"

#include "platform/display/Shape.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace platform {
namespace {

DisplayObject& required(const DisplayObjectPtr& content) {
    assert(content && "a scroller needs content");
    return *content;
}

} // namespace

TouchScroller::TouchScroller(DisplayObjectPtr content)
    : _content(std::move(content))
    , _mask(std::make_shared<Shape>())
    , _drag(
          required(_content), ScrollDirection::Horizontal, [this] { _dragStart = _position; },
          [this](QPointF moved) { setScrollPosition(_dragStart - moved.x()); }) {
    _content->setMask(_mask);
    setViewport(_viewport);
}

TouchScroller::~TouchScroller() {
    // A mask that someone else has set meanwhile stays.
    if (_content->mask() == _mask) _content->setMask(nullptr);
}

void TouchScroller::setViewport(const QRectF& viewport) {
    _viewport = viewport;
    Graphics& g = _mask->graphics();
    g.clear();
    g.beginFill(0x000000);
    g.drawRect(viewport.x(), viewport.y(), viewport.width(), viewport.height());
    g.endFill();
    refresh();
}

void TouchScroller::refresh() {
    setScrollPosition(_position);
}

double TouchScroller::contentWidth() const {
    const QRectF bounds = _content->getBounds(_content.get());
    // Bounds come in the content's own units: a right edge of 400 at scale 0.5 gives 200.
    return bounds.right() * _content->scaleX();
}

double TouchScroller::maxScrollPosition() const {
    return std::max(0.0, contentWidth() - _viewport.width());
}

void TouchScroller::setScrollPosition(double position) {
    // std::clamp would let NaN through, and it would then reach the content's x.
    _position = std::isnan(position) ? 0 : std::clamp(position, 0.0, maxScrollPosition());
    place();
}

void TouchScroller::scrollToFraction(double fraction) {
    if (std::isnan(fraction)) fraction = 0;
    setScrollPosition(std::clamp(fraction, 0.0, 1.0) * maxScrollPosition());
}

void TouchScroller::place() {
    _content->setX(_viewport.left() - _position);
}

} // namespace platform
