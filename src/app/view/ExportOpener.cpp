/*
 * Leads a direct call, a right-click on the save button and a long press on it to one
 * ExportDialogFlow. A mouse-down there starts the timer kept in _press, and a mouse-up drops it.
 */
#include "app/view/ExportOpener.h"

#include "app/view/KeyboardShortcuts.h"
#include "app/view/SaveMenu.h"
#include "platform/display/Runtime.h"
#include "platform/display/Stage.h"
#include "platform/events/MouseEvent.h"

namespace app {

ExportOpener::ExportOpener(std::shared_ptr<MainModel> model, platform::EventDispatcher& bus, SaveMenu& bar)
    : _flow(std::move(model), bus)
    , _bar(bar) {
    using platform::MouseEvent;
    _listeners.push_back(
        bar.saveButton()->connect(MouseEvent::MOUSE_DOWN, [this](platform::Event&) { onPress(); }));
    _listeners.push_back(bar.saveButton()->connect(MouseEvent::RIGHT_CLICK, [this](platform::Event&) {
        if (KeyboardShortcuts::reachable(*_bar.saveButton(), _bar)) _flow.open();
    }));
    // Listened for on the stage, since the pointer may have left the button before it comes up.
    if (platform::Stage* stage = bar.stage())
        _listeners.push_back(stage->connect(MouseEvent::MOUSE_UP, [this](platform::Event&) { _press = {}; }));
}

ExportOpener::~ExportOpener() = default;

void ExportOpener::open() {
    _flow.open();
}

void ExportOpener::onPress() {
    platform::Scheduler& scheduler = platform::Runtime::current()->scheduler();
    _press = platform::ScopedTimer(scheduler, scheduler.setTimeout([this] { onLongPress(); }, kLongPressMs));
}

void ExportOpener::onLongPress() {
    // Asked when the time is up, since the button may be disabled or hidden during the 600 ms
    // wait.
    if (KeyboardShortcuts::reachable(*_bar.saveButton(), _bar)) _flow.open();
}

} // namespace app
