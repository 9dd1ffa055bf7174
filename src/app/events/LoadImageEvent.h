#pragma once

#include "platform/events/Event.h"
#include "platform/raster/Bitmap.h"

#include <QString>

namespace app {

// A request for a new photo: from the camera ("camera"), from the photo
// library ("library"), or, when it carries one, the bitmap itself.
class LoadImageEvent : public platform::Event {
public:
    static inline const QString CAMERA = QStringLiteral("camera");
    static inline const QString LIBRARY = QStringLiteral("library");

    explicit LoadImageEvent(QString type, platform::BitmapPtr bitmapData = nullptr)
        : Event(std::move(type))
        , bitmapData(std::move(bitmapData)) {}

    platform::BitmapPtr bitmapData;
};

} // namespace app
