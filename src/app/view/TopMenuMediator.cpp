/*
 * Wires listeners both ways between the bar and the shared model, then lets the key router press
 * the same bar's buttons. inject() has to run before onRegister(), which reads the model stored
 * there. The listeners hold the bar and the model by reference, so both must outlive them.
 */
#include "app/view/TopMenuMediator.h"

#include "app/events/ModelEvent.h"
#include "app/events/ToolsMenuEvent.h"
#include "app/model/MainModel.h"
#include "app/view/KeyRouter.h"
#include "app/view/ToolTable.h"
#include "platform/framework/Injector.h"

#include <QDebug>

namespace app {

void TopMenuMediator::inject(platform::Injector& injector) {
    _model = injector.getInstance<MainModel>();
}

void TopMenuMediator::onRegister() {
    // Returns before any listener is added, so without a model the bar is not even disabled here.
    if (!_model) {
        qWarning() << "[TopMenuMediator] No model to bind the tool bar to";
        return;
    }
    TopMenu& bar = view();
    MainModel& model = *_model;
    // 1. The bar's own events.
    addViewListener<ToolsMenuEvent>(ToolsMenuEvent::TOOL_CHANGED, [&model](ToolsMenuEvent& event) {
        model.setCurrentTool(event.toolType);
    });
    // The new mode is read from the bar, not from the event, so the bar must have switched before
    // it raises this.
    addViewListener<ToolsMenuEvent>(ToolsMenuEvent::EDIT_MODE_CHANGED,
                                    [&model, &bar](ToolsMenuEvent&) { model.setRedMode(bar.redMode()); });
    addViewListener<ToolsMenuEvent>(ToolsMenuEvent::SHOW_OPTIONS, [this](ToolsMenuEvent& event) {
        ToolsMenuEvent forwarded = event.copy();
        dispatch(forwarded);
    });
    // 2. The model's changes.
    addContextListener<ModelEvent>(ModelEvent::MODE_CHANGED,
                                   [&model, &bar](ModelEvent&) { bar.setRedMode(model.redMode()); });
    addContextListener<ModelEvent>(ModelEvent::TOOL_CHANGED,
                                   [&model, &bar](ModelEvent&) { bar.setCurrentTool(model.currentTool()); });
    addContextListener<ModelEvent>(ModelEvent::BITMAP_CHANGED, [&bar](ModelEvent&) { bar.setEnabled(true); });
    // 3. Nothing to choose before the first photo.
    bar.setEnabled(false);

    // 4. The keys act as the buttons.
    KeyRouter* keys = KeyRouter::of(contextView());
    // Without a router the listeners above still work; only the keys are missing.
    if (!keys) return;
    // Each handler shares ownership of its button but only refers to the bar.
    const auto press = [&bar](const std::shared_ptr<platform::Clip>& button) {
        return [&bar, button] { bar.trigger(*button); };
    };
    for (const ToolRow& row : ToolTable::rows())
        _keys.push_back(keys->onShortcut(row.shortcut, press(bar.buttonFor(row.name))));
    _keys.push_back(keys->onShortcut(KeyboardShortcuts::Shortcut::RedMode, press(bar.redModeButton())));
}

} // namespace app
