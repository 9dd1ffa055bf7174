#pragma once

#include "platform/events/Event.h"

#include <QString>
#include <QVariant>

namespace app {

// A control's new value: "changed", with the new and the old value (either
// empty unless given). Copies carry both values.
class ChangeEvent : public platform::Event {
public:
    static inline const QString CHANGED = QStringLiteral("changed");

    explicit ChangeEvent(QString type, QVariant newValue = {}, QVariant oldValue = {}, bool bubbles = false,
                         bool cancelable = false)
        : Event(std::move(type), bubbles, cancelable)
        , newValue(std::move(newValue))
        , oldValue(std::move(oldValue)) {}

    QVariant newValue;
    QVariant oldValue;
};

} // namespace app
