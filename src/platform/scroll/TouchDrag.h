#pragma once

#include "platform/events/EventDispatcher.h"
#include "platform/scroll/ScrollDirection.h"

#include <QPointF>

#include <functional>
#include <vector>

namespace platform {

class DisplayObject;
class MouseEvent;
class Stage;

// Tells a scroll gesture from a tap on a surface, and follows the gesture.
//
// A press on the surface (or anything inside it) starts a touch. The touch
// becomes a scroll once the pointer has moved more than the threshold, in
// stage pixels, along the allowed axes; from then on every pointer report
// until the release, wherever it happens on the stage, tells the owner how
// far the pointer has moved since the scroll began, in the surface's own
// units. A click that ends a scroll is stopped on its way down to the object
// under the finger, so a drag is never taken as a tap.
class TouchDrag {
public:
    static constexpr double kDefaultThreshold = 10;

    using BeginHandler = std::function<void()>;
    // The pointer's movement since the scroll began, zero on disallowed axes.
    using MoveHandler = std::function<void(QPointF movedSinceBegin)>;

    // The surface must outlive this object.
    TouchDrag(DisplayObject& surface, ScrollDirection direction, BeginHandler onBegin, MoveHandler onMove);
    TouchDrag(const TouchDrag&) = delete;
    TouchDrag& operator=(const TouchDrag&) = delete;

    ScrollDirection direction() const { return _direction; }
    // Takes effect at the next press.
    void setDirection(ScrollDirection direction) { _direction = direction; }
    // The direction in force for the current (or last) touch.
    ScrollDirection touchDirection() const { return _touchDirection; }
    double threshold() const { return _threshold; }
    void setThreshold(double stagePixels) { _threshold = stagePixels < 0 ? 0 : stagePixels; }

    // Whether the current touch (or, after its release, the last one) has
    // become a scroll. The next press clears it.
    bool isScrolling() const { return _scrolling; }

private:
    void press(MouseEvent& event);
    void follow(const MouseEvent& event);
    void release(const MouseEvent& event);
    // Listens on the whole stage: in the capture phase for reports aimed at
    // anything on it, at the target for reports aimed at the stage itself.
    void listenAnywhere(Stage& stage, const QString& type, void (TouchDrag::*handler)(const MouseEvent&));
    QPointF alongAxes(QPointF delta) const;

    DisplayObject& _surface;
    ScrollDirection _direction;
    ScrollDirection _touchDirection;
    BeginHandler _onBegin;
    MoveHandler _onMove;
    double _threshold = kDefaultThreshold;

    bool _pressed = false;
    bool _scrolling = false;
    QPointF _pressPoint; // stage coordinates
    QPointF _beginPoint; // stage coordinates

    ListenerConnection _pressListener;
    ListenerConnection _clickFilter;
    std::vector<ListenerConnection> _stageListeners; // from a press to its release
};

} // namespace platform
