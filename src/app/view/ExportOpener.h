#pragma once

#include "app/view/ExportDialogFlow.h"
#include "platform/events/EventDispatcher.h"
#include "platform/time/Scheduler.h"

#include <memory>
#include <vector>

namespace platform {
class DisplayObject;
class KeyboardEvent;
} // namespace platform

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

    // The bus, the bar and `root` (the main view) outlive the opener.
    ExportOpener(std::shared_ptr<MainModel> model, platform::EventDispatcher& bus, SaveMenu& bar,
                 const platform::DisplayObject& root);
    ~ExportOpener();

    // Opens the dialog for Ctrl+Shift+S when the bars could take a key now.
    void onKeyDown(const platform::KeyboardEvent& key);
    const ExportDialogFlow& flow() const { return _flow; }

private:
    void onPress();
    void onLongPress();

    ExportDialogFlow _flow;
    SaveMenu& _bar;
    const platform::DisplayObject& _root;
    platform::ScopedTimer _press;
    std::vector<platform::ListenerConnection> _listeners;
};

} // namespace app
