#pragma once

#include "platform/events/KeyboardEvent.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/TransformGestureEvent.h"

#include <QPointF>

#include <memory>
#include <vector>

namespace platform {

class DisplayObject;
class InteractiveObject;
class Stage;

// Turns the stage's pointer, wheel and gesture reports into events on the
// objects under the pointer: finds the target, keeps track of the press (for
// clicks) and of what the pointer is over (for the over/out and roll events).
class PointerInput {
public:
    explicit PointerInput(Stage& stage)
        : _stage(stage) {}

    // Each report carries the modifier keys held with it, which its mouse
    // events pass on, and whether a finger or the mouse made it.
    void down(QPointF stagePoint, const KeyModifiers& modifiers = {},
              PointerSource source = PointerSource::Mouse);
    void move(QPointF stagePoint, const KeyModifiers& modifiers = {},
              PointerSource source = PointerSource::Mouse);
    void up(QPointF stagePoint, const KeyModifiers& modifiers = {},
            PointerSource source = PointerSource::Mouse);
    // A middle-button report of that type (MouseEvent's MIDDLE_MOUSE_DOWN or _UP).
    void middle(const QString& type, QPointF stagePoint, const KeyModifiers& modifiers = {});
    void wheel(QPointF stagePoint, int delta, int deltaX = 0, const KeyModifiers& modifiers = {});
    // The secondary button pressed: "rightClick" on the target there. It
    // neither presses nor releases the pointer.
    void rightClick(QPointF stagePoint, const KeyModifiers& modifiers = {});
    void gestureZoom(QPointF stagePoint, GesturePhase phase, double scaleX, double scaleY);

    QPointF position() const { return _position; }
    bool isDown() const { return _down; }
    // What made the latest pointer report (a wheel report counts as the mouse).
    PointerSource source() const { return _source; }

    std::shared_ptr<InteractiveObject> targetAt(QPointF stagePoint) const;

private:
    using Chain = std::vector<std::shared_ptr<InteractiveObject>>;

    void dispatchMouse(InteractiveObject& target, const QString& type, int delta = 0, int deltaX = 0);
    void updateHover(const std::shared_ptr<InteractiveObject>& target);
    void updateFocus(const std::shared_ptr<InteractiveObject>& target);
    void setPressed(const std::shared_ptr<InteractiveObject>& target);
    static Chain chainOf(const std::shared_ptr<InteractiveObject>& target);

    Stage& _stage;
    QPointF _position;
    bool _down = false;
    KeyModifiers _modifiers; // those of the latest report
    PointerSource _source = PointerSource::Mouse;
    std::weak_ptr<InteractiveObject> _pressed;
    std::weak_ptr<InteractiveObject> _hoverTarget;
    std::vector<std::weak_ptr<InteractiveObject>> _hoverChain; // target first
};

} // namespace platform
