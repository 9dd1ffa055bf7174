#pragma once

#include "platform/events/Event.h"

#include <QString>

namespace app {

// What the tool bar raises on itself: a tool chosen (with its name), red mode
// toggled, or the options panel asked for. Only "showOptions" goes on to the
// bus, as a copy.
class ToolsMenuEvent : public platform::Event {
public:
    static inline const QString TOOL_CHANGED = QStringLiteral("toolChanged");
    // Red mode's toggle (the model's redMode); the fixed name says edit mode.
    static inline const QString EDIT_MODE_CHANGED = QStringLiteral("editModeChanged");
    static inline const QString SHOW_OPTIONS = QStringLiteral("showOptions");

    explicit ToolsMenuEvent(QString type, QString toolType = {}, bool bubbles = false,
                            bool cancelable = false)
        : Event(std::move(type), bubbles, cancelable)
        , toolType(std::move(toolType)) {}

    // A new event of the same type and tool name, fresh for another dispatch.
    ToolsMenuEvent copy() const { return ToolsMenuEvent(type(), toolType, bubbles(), cancelable()); }

    QString toolType;
};

} // namespace app
