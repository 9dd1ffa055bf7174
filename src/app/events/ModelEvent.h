/*
 * Supplies the type texts under which changes to the model are told to listeners, one text for
 * each kind of change. The class adds no data to the base event and takes over its constructors,
 * so a listener that needs the new value has to read it elsewhere.
 */
#pragma once

#include "platform/events/Event.h"

#include <QString>

namespace app {

// The model's announcement of a change, by type only. Every announced
// property of MainModel announces on every set, also when the value stayed.
class ModelEvent : public platform::Event {
public:
    // ToolsMenuEvent::TOOL_CHANGED has this same text, so the text alone doesn't tell which class
    // of event has arrived.
    static inline const QString TOOL_CHANGED = QStringLiteral("toolChanged");
    static inline const QString BITMAP_CHANGED = QStringLiteral("bitmapChanged");
    static inline const QString BITMAP_CHANGING = QStringLiteral("bitmapChanging");
    static inline const QString MODE_CHANGED = QStringLiteral("modeChanged");
    // Also the text of EditViewEvent::MASK_CHANGED, so a listener that matches by text has to be
    // on the right dispatcher or check the class.
    static inline const QString MASK_CHANGED = QStringLiteral("maskChanged");
    static inline const QString BLUR_CHANGED = QStringLiteral("blurChanged");
    static inline const QString HARDNESS_CHANGED = QStringLiteral("hardnessChanged");
    static inline const QString CONTRAST_CHANGED = QStringLiteral("contrastChanged");
    static inline const QString FILTER_CHANGED = QStringLiteral("filterChanged");
    static inline const QString BRUSH_CHANGED = QStringLiteral("brushChanged");
    static inline const QString BRUSH_SIZE_CHANGED = QStringLiteral("brushSizeChanged");
    static inline const QString TOLERANCE_CHANGED = QStringLiteral("toleranceChanged");
    static inline const QString SELECT_COLOUR_CHANGED = QStringLiteral("selectColourChanged");
    static inline const QString HISTORY_CHANGED = QStringLiteral("historyChanged");
    static inline const QString COLOR_CHANGED = QStringLiteral("colorChanged");
    static inline const QString TINT_CHANGED = QStringLiteral("tintChanged");

    using Event::Event;
};

} // namespace app
