#pragma once

#include "app/dialogs/SaveDialog.h"
#include "platform/events/EventDispatcher.h"
#include "platform/time/Scheduler.h"

#include <QSize>

#include <memory>

namespace app {

class MainModel;

// Opens the save dialog for the photo in the model and turns its "Save" into
// a save request on the bus: the dialog proposes 1600 pixels across at the
// photo's proportions and is shown locked and scaled through the dialog
// host; on "save" it becomes its progress notice, and the request follows a
// second later with the size chosen. "Cancel" closes the dialog by itself.
class SaveDialogFlow {
public:
    static constexpr int kProposedWidth = 1600;
    static constexpr double kRequestDelayMs = 1000;

    // The bus outlives the flow.
    SaveDialogFlow(std::shared_ptr<MainModel> model, platform::EventDispatcher& bus);

    // Shows a new save dialog and returns it; nothing (and null) when no
    // photo is loaded. While a confirmed save waits for its request, nothing
    // either (the dialog of that save is returned).
    std::shared_ptr<SaveDialog> open();

    // 1600 × round(1600 / aspect), halves upwards, at least one row.
    static QSize proposedSize(int photoWidth, int photoHeight);

    // The dialog opened last.
    const std::shared_ptr<SaveDialog>& saveDialog() const { return _saveDialog; }

private:
    void onSave();

    std::shared_ptr<MainModel> _model;
    platform::EventDispatcher& _bus;
    std::shared_ptr<SaveDialog> _saveDialog;
    platform::ListenerConnection _saveListener;
    platform::ScopedTimer _request;
};

} // namespace app
