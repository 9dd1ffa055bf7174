#pragma once

#include "platform/events/Event.h"

#include <QString>

namespace app {

// The canvas's events: a committed stroke ("maskChanged", on the canvas),
// the request to show or hide the menus ("toggleMenu", on the bus) and the
// one-tap colour selection used up ("selectColourUsed", on the canvas).
class EditViewEvent : public platform::Event {
public:
    static inline const QString MASK_CHANGED = QStringLiteral("maskChanged");
    static inline const QString TOGGLE_MENU = QStringLiteral("toggleMenu");
    static inline const QString SELECT_COLOUR_USED = QStringLiteral("selectColourUsed");

    using Event::Event;
};

} // namespace app
