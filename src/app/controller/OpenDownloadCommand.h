#pragma once

#include "app/events/OpenDownloadEvent.h"
#include "platform/framework/Command.h"

#include <QString>

namespace app {

// Opens the app's page in the store of the device the app runs on, with the
// system's handler (the store app or the browser). Runs for an
// OpenDownloadEvent on the bus, which keeps the views that ask for it free of
// the commands. A refusal is logged, nothing more.
class OpenDownloadCommand : public platform::EventCommand<OpenDownloadEvent> {
public:
    void execute() override;
    // `type` is OpenDownloadEvent::REVIEW, the only one there is.
    void execute(const QString& type);
};

} // namespace app
