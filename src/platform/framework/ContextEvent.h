#pragma once

#include "platform/events/Event.h"

#include <QString>

namespace platform {

// The context's own announcements on its bus.
class ContextEvent : public Event {
public:
    // The context has finished its start-up: maps and shared instances are in place.
    static inline const QString STARTUP_COMPLETE = QStringLiteral("startupComplete");

    using Event::Event;
};

} // namespace platform
