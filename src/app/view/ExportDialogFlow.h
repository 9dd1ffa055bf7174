#pragma once

#include "app/dialogs/ExportDialog.h"
#include "platform/events/EventDispatcher.h"

#include <memory>

namespace app {

class MainModel;

// Opens the export dialog for the photo in the model, proposing the photo's
// own full size, and turns its "Export" into an export request on the bus.
class ExportDialogFlow {
public:
    // The bus outlives the flow.
    ExportDialogFlow(std::shared_ptr<MainModel> model, platform::EventDispatcher& bus);

    // Shows a new export dialog and returns it; nothing (and null) when no
    // photo is loaded.
    std::shared_ptr<ExportDialog> open();

private:
    void onExport();

    std::shared_ptr<MainModel> _model;
    platform::EventDispatcher& _bus;
    std::shared_ptr<ExportDialog> _dialog;
    platform::ListenerConnection _exportListener;
};

} // namespace app
