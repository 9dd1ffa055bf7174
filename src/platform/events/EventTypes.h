#pragma once

#include <QString>

namespace platform {

// Type texts of the plain events (class Event) that the display tree raises.
struct EventTypes {
    // On a child just added to a container; bubbles.
    static inline const QString ADDED = QStringLiteral("added");
    // On a child about to be removed from its container; bubbles.
    static inline const QString REMOVED = QStringLiteral("removed");
    // On every object of a subtree that has just joined the stage, parents first.
    static inline const QString ADDED_TO_STAGE = QStringLiteral("addedToStage");
    // On every object of a subtree that is about to leave the stage, before it leaves.
    static inline const QString REMOVED_FROM_STAGE = QStringLiteral("removedFromStage");
    // Once per frame on every display object listening for it, on the stage or not.
    static inline const QString ENTER_FRAME = QStringLiteral("enterFrame");
    // On the stage when its size changes.
    static inline const QString RESIZE = QStringLiteral("resize");
    // On an input text field after the user edited its text; bubbles.
    static inline const QString CHANGE = QStringLiteral("change");
};

} // namespace platform
