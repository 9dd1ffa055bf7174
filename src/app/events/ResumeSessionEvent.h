#pragma once

#include "platform/events/Event.h"

#include <QString>

namespace app {

// Asks for the edit stored at the last run to be continued ("resumeSession"):
// put on the bus by the welcome view's mediator when "Continue" is pressed.
class ResumeSessionEvent : public platform::Event {
public:
    static inline const QString RESUME_SESSION = QStringLiteral("resumeSession");

    ResumeSessionEvent()
        : Event(RESUME_SESSION) {}
};

} // namespace app
