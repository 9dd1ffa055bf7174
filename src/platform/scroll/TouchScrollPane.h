#pragma once

#include "platform/display/Sprite.h"
#include "platform/scroll/ScrollDirection.h"
#include "platform/scroll/TouchDrag.h"

namespace platform {

// Shows one content object through a viewport and lets the finger drag it.
//
// The scroll positions are the point of the pane's own coordinates that stands
// at the viewport's top-left corner: for content at the pane's origin, the
// content's displayed units, its scale included. Dragging moves them along
// the allowed direction and keeps them within the range: from 0 to the
// content's far edge less the viewport's size, or 0 for content that fits.
//
// Written positions are taken as given, also outside the range, and in any
// direction (a value that is not a finite number is ignored): an owner that is about to change the content's
// size (a zoom) may write the positions that the new size calls for first, then update(). update() measures
// the content afresh and brings the positions into range.
//
// The pane draws only inside its viewport and takes pointer input there; its
// bounds are the viewport's.
class TouchScrollPane : public Sprite {
public:
    explicit TouchScrollPane(ScrollDirection direction = ScrollDirection::Vertical);

    // Makes `content` the pane's one child, in place of the previous content.
    void setContent(DisplayObjectPtr content);
    const DisplayObjectPtr& content() const { return _content; }

    // The viewport's size in the pane's units. Both are 0 until set: nothing
    // shows until the owner sizes the pane.
    void setSize(double width, double height);
    double viewportWidth() const { return _viewportWidth; }
    double viewportHeight() const { return _viewportHeight; }

    ScrollDirection scrollDirection() const { return _drag.direction(); }
    // Governs dragging only; takes effect at the next press.
    void setScrollDirection(ScrollDirection direction) { _drag.setDirection(direction); }
    // Stage pixels the finger moves before a touch becomes a scroll.
    void setDragThreshold(double stagePixels) { _drag.setThreshold(stagePixels); }

    double horizontalScrollPosition() const { return _scrollX; }
    double verticalScrollPosition() const { return _scrollY; }
    void setHorizontalScrollPosition(double position);
    void setVerticalScrollPosition(double position);
    // The ends of the range for the content as it is now.
    double maxHorizontalScrollPosition() const;
    double maxVerticalScrollPosition() const;

    // Moves the positions by `distance` along the allowed direction, held
    // within the range a drag keeps to (the wheel's way of scrolling).
    void scrollBy(QPointF distance);

    // After the content changed its size: brings the positions into range.
    void update();

    // Whether the current (or last) touch on the pane has become a scroll.
    bool isScrolling() const { return _drag.isScrolling(); }

private:
    // The content's right and bottom edges in the pane's coordinates.
    QPointF contentExtent() const;
    void beginDrag();
    void dragTo(QPointF movedSinceBegin);
    void showViewport();

    DisplayObjectPtr _content;
    double _viewportWidth = 0;
    double _viewportHeight = 0;
    double _scrollX = 0;
    double _scrollY = 0;
    QPointF _dragStart; // scroll positions when the drag began
    TouchDrag _drag;
};

} // namespace platform
