#pragma once

#include "platform/events/Event.h"

namespace platform {

// The pointer shapes the app can ask the host for.
enum class CursorShape { Arrow, OpenHand };

// The app asks for a pointer shape: dispatched on the stage, where the host
// listens and shows it over the whole window until the next request. Hosts
// without a pointer (touch screens) ignore it.
class CursorEvent : public Event {
public:
    static inline const QString CURSOR_REQUEST = QStringLiteral("cursorRequest");

    explicit CursorEvent(CursorShape shape)
        : Event(CURSOR_REQUEST)
        , shape(shape) {}

    CursorShape shape = CursorShape::Arrow;
};

} // namespace platform
