#pragma once

#include "platform/events/Event.h"

namespace platform {

enum class StageOrientation { Unknown, Default, RotatedLeft, RotatedRight, UpsideDown };

// Display rotation notices on the stage. "orientationChanging" comes before a
// rotation the device asks for and is cancelable: preventing it keeps the
// current orientation. "orientationChange" follows every completed change.
class StageOrientationEvent : public Event {
public:
    static inline const QString ORIENTATION_CHANGING = QStringLiteral("orientationChanging");
    static inline const QString ORIENTATION_CHANGE = QStringLiteral("orientationChange");

    StageOrientationEvent(QString type, StageOrientation before, StageOrientation after)
        : Event(type, false, type == ORIENTATION_CHANGING)
        , beforeOrientation(before)
        , afterOrientation(after) {}

    StageOrientation beforeOrientation = StageOrientation::Unknown;
    StageOrientation afterOrientation = StageOrientation::Unknown;
};

} // namespace platform
