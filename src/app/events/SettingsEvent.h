#pragma once

#include "platform/events/Event.h"

#include <QString>

namespace app {

// Asks the settings store to read the settings file ("load", once at start-up)
// or to write it ("save"). It carries nothing else.
class SettingsEvent : public platform::Event {
public:
    static inline const QString LOAD = QStringLiteral("load");
    static inline const QString SAVE = QStringLiteral("save");

    explicit SettingsEvent(const QString& type)
        : Event(type) {}
};

} // namespace app
