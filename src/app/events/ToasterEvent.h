/*
 * Defines the event that carries a toast's text from whoever wants it shown to whoever listens,
 * with the text kept in a public field.
 */
#pragma once

#include "platform/events/Event.h"

#include <QString>

namespace app {

// Asks for a toast with `message`.
class ToasterEvent : public platform::Event {
public:
    static inline const QString SHOW_TOAST = QStringLiteral("showToast");

    explicit ToasterEvent(QString type, QString message = {}, bool bubbles = false, bool cancelable = false)
        : Event(std::move(type), bubbles, cancelable)
        , message(std::move(message)) {}

    QString message;
};

} // namespace app
