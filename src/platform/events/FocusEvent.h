#pragma once

#include "platform/events/Event.h"

namespace platform {

// Focus moving between interactive objects: focus-out on the object that had
// it, then focus-in on the one that gets it. Both bubble.
class FocusEvent : public Event {
public:
    static inline const QString FOCUS_IN = QStringLiteral("focusIn");
    static inline const QString FOCUS_OUT = QStringLiteral("focusOut");

    explicit FocusEvent(QString type)
        : Event(std::move(type), true, false) {}
};

} // namespace platform
