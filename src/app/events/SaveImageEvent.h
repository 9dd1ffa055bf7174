#pragma once

#include "platform/events/Event.h"

#include <QString>

#include <cstdint>

namespace app {

// A request to render the edit at a pixel size and store it. It shares the
// type text "save" with the settings save (SettingsEvent); the command map
// tells the two apart by class.
class SaveImageEvent : public platform::Event {
public:
    static inline const QString SAVE = QStringLiteral("save");

    SaveImageEvent(std::int32_t width, std::int32_t height)
        : Event(SAVE)
        , width(width)
        , height(height) {}

    // The output's size in pixels.
    std::int32_t width = 0;
    std::int32_t height = 0;
};

} // namespace app
