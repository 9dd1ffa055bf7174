#include "app/view/TopMenuMediator.h"

#include "app/events/ModelEvent.h"
#include "app/events/ToolsMenuEvent.h"
#include "app/model/MainModel.h"
#include "app/view/KeyboardShortcuts.h"
#include "app/view/ToolTable.h"
#include "platform/display/Stage.h"
#include "platform/events/KeyboardEvent.h"
#include "platform/framework/Injector.h"

#include <QDebug>

namespace app {

void TopMenuMediator::inject(platform::Injector& injector) {
    _model = injector.getInstance<MainModel>();
}

void TopMenuMediator::onRegister() {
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

    if (platform::Stage* stage = bar.stage())
        _keys = stage->connect<platform::KeyboardEvent>(
            platform::KeyboardEvent::KEY_DOWN, [this](platform::KeyboardEvent& key) { onKeyDown(key); });
}

void TopMenuMediator::onKeyDown(const platform::KeyboardEvent& key) {
    using Shortcut = KeyboardShortcuts::Shortcut;
    TopMenu& bar = view();
    const Shortcut pressed = KeyboardShortcuts::shortcutFor(key, contextView());
    if (pressed == Shortcut::RedMode) bar.trigger(*bar.redModeButton());
    for (const ToolRow& row : ToolTable::rows())
        if (row.shortcut == pressed) bar.trigger(*bar.buttonFor(row.name));
}

} // namespace app
