#pragma once

#include "platform/events/Event.h"

#include <QString>

namespace app {

// What the action bar raises on itself, one type for each of its buttons.
class SaveMenuEvent : public platform::Event {
public:
    static inline const QString PHOTO_CLICKED = QStringLiteral("photoClicked");
    static inline const QString OPEN_CLICKED = QStringLiteral("openClicked");
    static inline const QString SAVE_CLICKED = QStringLiteral("saveClicked");
    static inline const QString UNDO_CLICKED = QStringLiteral("undoClicked");
    static inline const QString REDO_CLICKED = QStringLiteral("redoClicked");

    using Event::Event;
};

} // namespace app
