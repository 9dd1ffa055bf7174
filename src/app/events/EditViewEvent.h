#pragma once

#include "platform/events/Event.h"

#include <QString>

namespace app {

// The canvas's events: a committed stroke ("maskChanged", on the canvas) and
// the request to show or hide the menus ("toggleMenu", on the bus).
class EditViewEvent : public platform::Event {
public:
    static inline const QString MASK_CHANGED = QStringLiteral("maskChanged");
    static inline const QString TOGGLE_MENU = QStringLiteral("toggleMenu");

    using Event::Event;
};

} // namespace app
