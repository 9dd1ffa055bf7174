#pragma once

#include "platform/events/Event.h"

#include <QString>

#include <cstdint>

namespace app {

// A request to export the edit: rendered from the photo at its own
// resolution, to a file the user is about to choose.
class ExportImageEvent : public platform::Event {
public:
    static inline const QString EXPORT_IMAGE = QStringLiteral("exportImage");

    ExportImageEvent(std::int32_t width, std::int32_t height, int quality, bool keepLocation)
        : Event(EXPORT_IMAGE)
        , width(width)
        , height(height)
        , quality(quality)
        , keepLocation(keepLocation) {}

    // The picture's size in pixels.
    std::int32_t width = 0;
    std::int32_t height = 0;
    // JPEG and WebP: 1..100.
    int quality = 92;
    // Whether the photo's GPS position goes along in its EXIF.
    bool keepLocation = false;
};

} // namespace app
