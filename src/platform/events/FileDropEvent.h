#pragma once

#include "platform/events/Event.h"

#include <QStringList>

namespace platform {

// Files dropped on the window from the system's file manager, dispatched on
// the stage. It carries the local paths of what was dropped, in the order the
// system gave them (folders included: telling files from folders is the
// listener's business); a drop of nothing local raises nothing.
class FileDropEvent : public Event {
public:
    static inline const QString FILES_DROPPED = QStringLiteral("filesDropped");

    explicit FileDropEvent(QStringList files)
        : Event(FILES_DROPPED)
        , files(std::move(files)) {}

    QStringList files;
};

} // namespace platform
