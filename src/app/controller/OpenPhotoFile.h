#pragma once

#include <QString>

namespace platform {
class EventDispatcher;
}

namespace app {

// Opens a photo file the way a pick from the photo library opens it: the file
// becomes the picker's answer to one "library" request on the bus, so the load
// command shows its overlay, decodes the file and, for a file that is missing,
// a folder or no picture, shows its failure dialog.
class OpenPhotoFile {
public:
    OpenPhotoFile() = delete;

    static void request(platform::EventDispatcher& bus, const QString& file);
};

} // namespace app
