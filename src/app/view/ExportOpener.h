#pragma once

#include "app/view/ExportDialogFlow.h"
#include "platform/events/EventDispatcher.h"
#include "platform/time/Scheduler.h"

#include <memory>
#include <vector>

namespace app {

class MainModel;
class SaveMenu;

// The desktop's ways to the export dialog, kept together: Ctrl+Shift+S, a
// right-click on the action bar's save button, and a long press on it (a
// press held for kLongPressMs). The release that ends a long press lands on
// the dialog's overlay, so it is no click of save.
class ExportOpener {
public:
    static constexpr double kLongPressMs = 600;

    // The bus and the bar outlive the opener.
    ExportOpener(std::shared_ptr<MainModel> model, platform::EventDispatcher& bus, SaveMenu& bar);
    ~ExportOpener();

    // Opens the dialog; the key router calls it for Ctrl+Shift+S when the
    // bars could take a key now.
    void open();
    const ExportDialogFlow& flow() const { return _flow; }

private:
    void onPress();
    void onLongPress();

    ExportDialogFlow _flow;
    SaveMenu& _bar;
    platform::ScopedTimer _press;
    std::vector<platform::ListenerConnection> _listeners;
};

} // namespace app
