#pragma once

#include "platform/events/Event.h"

#include <QString>

namespace app {

// What OpenDownloadCommand is asked to open.
class OpenDownloadEvent : public platform::Event {
public:
    // The app's own page in the store of the device, to review it.
    static inline const QString REVIEW = QStringLiteral("review");

    using Event::Event;
};

} // namespace app
