#pragma once

#include "platform/events/Event.h"

namespace platform {

enum class GesturePhase { Begin, Update, End };

// One report of a two-finger zoom gesture, dispatched on the object under the
// gesture's centre; it bubbles. scaleX/scaleY are the change since the
// previous report of the same gesture (1 = no change).
class TransformGestureEvent : public Event {
public:
    static inline const QString GESTURE_ZOOM = QStringLiteral("gestureZoom");

    explicit TransformGestureEvent(QString type, GesturePhase phase = GesturePhase::Update)
        : Event(std::move(type), true, false)
        , phase(phase) {}

    GesturePhase phase = GesturePhase::Update;
    double scaleX = 1;
    double scaleY = 1;
    double stageX = 0;
    double stageY = 0;
    double localX = 0;
    double localY = 0;
};

} // namespace platform
