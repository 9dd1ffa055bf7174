#pragma once

#include "platform/events/Event.h"

namespace platform {

// What moved the pointer: a mouse (or touchpad), or a finger on a touch screen.
enum class PointerSource { Mouse, Touch };

// Pointer input on a display object. stageX/stageY are stage coordinates;
// localX/localY the same point in the coordinates of the target.
class MouseEvent : public Event {
public:
    static inline const QString MOUSE_DOWN = QStringLiteral("mouseDown");
    static inline const QString MOUSE_UP = QStringLiteral("mouseUp");
    static inline const QString MOUSE_MOVE = QStringLiteral("mouseMove");
    // A press and a release on the same interactive object.
    static inline const QString CLICK = QStringLiteral("click");
    static inline const QString MOUSE_WHEEL = QStringLiteral("mouseWheel");
    // A press of the secondary (right) mouse button, on the target under it.
    static inline const QString RIGHT_CLICK = QStringLiteral("rightClick");
    // The middle button, on the target under the pointer; the moves between
    // them are plain "mouseMove" reports with `buttonDown` false.
    static inline const QString MIDDLE_MOUSE_DOWN = QStringLiteral("middleMouseDown");
    static inline const QString MIDDLE_MOUSE_UP = QStringLiteral("middleMouseUp");
    // On the target under the pointer when it changes; these two bubble.
    static inline const QString MOUSE_OVER = QStringLiteral("mouseOver");
    static inline const QString MOUSE_OUT = QStringLiteral("mouseOut");
    // On each object that the pointer enters or leaves, itself or through a
    // descendant; these two do not bubble.
    static inline const QString ROLL_OVER = QStringLiteral("rollOver");
    static inline const QString ROLL_OUT = QStringLiteral("rollOut");

    explicit MouseEvent(QString type, bool bubbles = true, bool cancelable = false)
        : Event(std::move(type), bubbles, cancelable) {}

    double stageX = 0;
    double stageY = 0;
    double localX = 0;
    double localY = 0;
    // Whether the pointer is pressed (a finger down, or the primary button).
    bool buttonDown = false;
    // Wheel reports: positive away from the user (scroll up), negative towards.
    int delta = 0;
    // Sideways wheel reports (a touchpad): positive to the left, negative to the right.
    int deltaX = 0;
    bool ctrlKey = false;
    bool shiftKey = false;
    bool altKey = false;
    PointerSource source = PointerSource::Mouse;
};

} // namespace platform
