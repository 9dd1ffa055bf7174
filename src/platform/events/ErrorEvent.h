#pragma once

#include "platform/events/Event.h"

namespace platform {

// An operation's failure, told as an event: "error" with a description that
// may be empty.
class ErrorEvent : public Event {
public:
    static inline const QString ERROR = QStringLiteral("error");

    explicit ErrorEvent(QString type = ERROR, QString text = {})
        : Event(std::move(type))
        , _text(std::move(text)) {}

    const QString& text() const { return _text; }

private:
    QString _text;
};

} // namespace platform
