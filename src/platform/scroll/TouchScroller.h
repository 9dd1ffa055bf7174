#pragma once

#include "platform/display/DisplayObject.h"
#include "platform/scroll/TouchDrag.h"

#include <QRectF>

#include <memory>

namespace platform {

class Shape;

// Scrolls a content object sideways under the finger, inside a viewport.
//
// The viewport is a rectangle in the coordinates of the content's parent;
// the content is shown only inside it (it is masked by it) and placed so that
// its point at the scroll position stands at the viewport's left edge. The
// owner places the content vertically; the scroller sets only its x.
//
// The scroll position runs from 0 (the content's left end at the viewport's
// left edge) to the content's width less the viewport's width (its right end
// at the right edge), or stays 0 for content that fits. Positions are always
// kept within that range.
class TouchScroller {
public:
    // Starts with a 1 × 1 viewport at the parent's origin.
    explicit TouchScroller(DisplayObjectPtr content);
    ~TouchScroller();
    TouchScroller(const TouchScroller&) = delete;
    TouchScroller& operator=(const TouchScroller&) = delete;

    const DisplayObjectPtr& content() const { return _content; }

    const QRectF& viewport() const { return _viewport; }
    void setViewport(const QRectF& viewport);
    // After the content changed: measures it again and brings the position into range.
    void refresh();

    // The content's width, from its origin to its right edge, in the parent's units.
    double contentWidth() const;
    double scrollPosition() const { return _position; }
    double maxScrollPosition() const;
    void setScrollPosition(double position);
    // Goes at once to a fraction of the range: 0 the left end, 1 the right
    // end. Fractions beyond are held to the ends; one that is not a number
    // (a zero range divided by itself) counts as 0.
    void scrollToFraction(double fraction);

    // Whether the current (or last) touch has become a scroll: a tap that
    // ends it is not a choice.
    bool isScrolling() const { return _drag.isScrolling(); }
    void setDragThreshold(double stagePixels) { _drag.setThreshold(stagePixels); }

private:
    void place();

    DisplayObjectPtr _content;
    std::shared_ptr<Shape> _mask;
    QRectF _viewport{0, 0, 1, 1};
    double _position = 0;
    double _dragStart = 0;
    TouchDrag _drag;
};

} // namespace platform
