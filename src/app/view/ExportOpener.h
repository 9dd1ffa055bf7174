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

// The desktop's ways to the export dialog, kept together: Ctrl+Shift+S, and
// a long press on the action bar's save button (a press held for
// kLongPressMs). The release that ends a long press is no save.
class ExportOpener {
public:
    static constexpr double kLongPressMs = 600;

    // The bus, the bar and `root` (the main view) outlive the opener.
    ExportOpener(std::shared_ptr<MainModel> model, platform::EventDispatcher& bus, SaveMenu& bar,
                 const platform::DisplayObject& root);
    ~ExportOpener();

    // Opens the dialog for Ctrl+Shift+S when the bars could take a key now.
    void onKeyDown(const platform::KeyboardEvent& key);
    // Whether a click of the save button is the end of a long press, which
    // already opened the export dialog (asked once per click).
    bool takeLongPressClick();

    const ExportDialogFlow& flow() const { return _flow; }

private:
    void onPress();
    void onLongPress();

    ExportDialogFlow _flow;
    SaveMenu& _bar;
    const platform::DisplayObject& _root;
    platform::ScopedTimer _press;
    bool _longPressed = false;
    std::vector<platform::ListenerConnection> _listeners;
};

} // namespace app
