#pragma once

#include "platform/events/Event.h"

namespace platform {

// The app asks for a title for its window: dispatched on the stage, where the
// host listens and shows it until the next request. Hosts without a title bar
// ignore it.
class WindowTitleEvent : public Event {
public:
    static inline const QString TITLE_REQUEST = QStringLiteral("windowTitleRequest");

    explicit WindowTitleEvent(QString title)
        : Event(TITLE_REQUEST)
        , title(std::move(title)) {}

    QString title;
};

} // namespace platform
