/*
 * A press records its stage point and starts listening for moves and the release on the stage.
 * Each move is measured against the threshold from the press point and, once scrolling, from the
 * point where the scroll began. The scrolling flag outlives the release, because the click filter
 * still reads it then; the next press on a stage resets it.
 */
#include "platform/scroll/TouchDrag.h"

#include "platform/display/DisplayObject.h"
#include "platform/display/Stage.h"
#include "platform/events/MouseEvent.h"

#include <cmath>

namespace platform {

TouchDrag::TouchDrag(DisplayObject& surface, ScrollDirection direction, BeginHandler onBegin,
                     MoveHandler onMove)
    : _surface(surface)
    , _direction(direction)
    , _touchDirection(direction)
    , _onBegin(std::move(onBegin))
    , _onMove(std::move(onMove)) {
    _pressListener =
        _surface.connect<MouseEvent>(MouseEvent::MOUSE_DOWN, [this](MouseEvent& e) { press(e); });
    _clickFilter = _surface.connect(
        MouseEvent::CLICK,
        [this](Event& e) {
            if (_scrolling) e.stopImmediatePropagation();
        },
        /*useCapture=*/true);
}

void TouchDrag::listenAnywhere(Stage& stage, const QString& type,
                               void (TouchDrag::*handler)(const MouseEvent&)) {
    _stageListeners.push_back(stage.connect<MouseEvent>(
        type, [this, handler](MouseEvent& e) { (this->*handler)(e); }, true));
    _stageListeners.push_back(stage.connect<MouseEvent>(type, [this, handler](MouseEvent& e) {
        if (e.eventPhase() == EventPhase::AtTarget) (this->*handler)(e);
    }));
}

void TouchDrag::press(MouseEvent& event) {
    Stage* stage = _surface.stage();
    if (!stage) return;
    _pressed = true;
    _scrolling = false;
    _touchDirection = _direction;
    _pressPoint = QPointF(event.stageX, event.stageY);
    // A press that follows another without a release starts over with a fresh set of listeners.
    _stageListeners.clear();
    listenAnywhere(*stage, MouseEvent::MOUSE_MOVE, &TouchDrag::follow);
    listenAnywhere(*stage, MouseEvent::MOUSE_UP, &TouchDrag::release);
}

QPointF TouchDrag::alongAxes(QPointF delta) const {
    switch (_touchDirection) {
    case ScrollDirection::Horizontal:
        return {delta.x(), 0};
    case ScrollDirection::Vertical:
        return {0, delta.y()};
    case ScrollDirection::Both:
        break;
    }
    return delta;
}

void TouchDrag::follow(const MouseEvent& event) {
    if (!_pressed) return;
    const QPointF point(event.stageX, event.stageY);
    if (!_scrolling) {
        const QPointF moved = alongAxes(point - _pressPoint);
        // With a threshold of 10, a vertical drag that moved (30, 10) counts as 10 and stays a
        // tap; (30, 11) begins the scroll.
        if (std::hypot(moved.x(), moved.y()) <= _threshold) return;
        _scrolling = true;
        // Movement counts from here rather than from the press, so the distance spent on the
        // threshold does not show up as a jump.
        _beginPoint = point;
        if (_onBegin) _onBegin();
        return;
    }
    // Both points through the surface's present transform, so that the
    // surface's own scrolling cancels out of the difference.
    const QPointF moved = _surface.globalToLocal(point) - _surface.globalToLocal(_beginPoint);
    if (_onMove) _onMove(alongAxes(moved));
}

void TouchDrag::release(const MouseEvent& event) {
    if (!_pressed) return;
    // Must run while _pressed is still set, since follow ignores reports without it; the release's
    // own position can even begin the scroll.
    follow(event);
    _pressed = false;
    _stageListeners.clear();
}

} // namespace platform
