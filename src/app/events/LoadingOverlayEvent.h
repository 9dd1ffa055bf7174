#pragma once

#include "platform/events/Event.h"

#include <QString>

namespace app {

// Asks for the loading overlay with a line of `text` ("show"), or for it to go ("hide").
class LoadingOverlayEvent : public platform::Event {
public:
    static inline const QString SHOW = QStringLiteral("show");
    static inline const QString HIDE = QStringLiteral("hide");

    explicit LoadingOverlayEvent(QString type, QString text = {}, bool bubbles = false,
                                 bool cancelable = false)
        : Event(std::move(type), bubbles, cancelable)
        , text(std::move(text)) {}

    QString text;
};

} // namespace app
