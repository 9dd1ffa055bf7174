#pragma once

#include "platform/events/Event.h"

#include <QString>

namespace app {

// What dialogs raise on themselves. The dialog host closes a dialog that
// raises "cancel"; the other types are for the dialog's opener.
class DialogEvent : public platform::Event {
public:
    static inline const QString CANCEL = QStringLiteral("cancel");
    static inline const QString CONFIRM = QStringLiteral("confirm");
    static inline const QString SAVE = QStringLiteral("save");
    static inline const QString YES = QStringLiteral("yes");
    static inline const QString NO = QStringLiteral("no");
    static inline const QString RETRY = QStringLiteral("retry");
    static inline const QString OFFLINE = QStringLiteral("offline");
    static inline const QString BUTTON_CLICKED = QStringLiteral("buttonClicked");

    explicit DialogEvent(QString type, bool bubbles = true, bool cancelable = false)
        : Event(std::move(type), bubbles, cancelable) {}
};

} // namespace app
