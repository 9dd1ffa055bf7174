#pragma once

#include <QString>

namespace app {

// Opens the app's page in the store of the device the app runs on, with the
// system's handler (the store app or the browser). Not a bus command: a
// caller makes one and calls execute() once. A refusal is logged, nothing more.
class OpenDownloadCommand {
public:
    // `type` is OpenDownloadEvent::REVIEW, the only one there is.
    void execute(const QString& type);
};

} // namespace app
