/*
 * Translates a key event into a Shortcut and decides whether it may act in the app's present
 * state. of() looks at the key alone; the three functions ending in "For" put checks of the state
 * before it and give None when one fails. shortcutFor() is heldShortcutFor() with the pointer up
 * as a further condition, while panelShortcutFor() wants the options panel open where those two
 * want it closed. reachable() deals with a single control instead of a key.
 */
#include "app/view/KeyboardShortcuts.h"

#include "app/lib/dialogs/DialogManager.h"
#include "app/panels/OptionsPanel.h"
#include "app/view/LoadingOverlay.h"
#include "app/view/MainView.h"
#include "app/view/ToolTable.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/PushButton.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/events/KeyboardEvent.h"

namespace app {

KeyboardShortcuts::Shortcut KeyboardShortcuts::of(const platform::KeyboardEvent& key) {
    switch (key.standardKey) {
    case platform::StandardKey::Open:
        return Shortcut::Open;
    case platform::StandardKey::Save:
        return Shortcut::Save;
    case platform::StandardKey::Undo:
        return Shortcut::Undo;
    case platform::StandardKey::Redo:
        return Shortcut::Redo;
    case platform::StandardKey::SelectAll:
        return Shortcut::RevealAll;
    case platform::StandardKey::None:
        break;
    }
    // Has to come before the Ctrl block below, which would hand the S to ctrlShortcutOf() and get
    // None.
    if (key.ctrlKey && key.shiftKey && !key.altKey && key.keyCode == 'S') return Shortcut::Export;
    // Tested ahead of the modifier checks, so these keys and Escape count with Ctrl, Alt or Shift
    // down too.
    if (key.keyCode == platform::Keyboard::F1 || key.keyCode == platform::Keyboard::MENU)
        return Shortcut::ToggleBars;
    if (key.keyCode == platform::Keyboard::ESCAPE) return Shortcut::ClosePanel;
    if (key.ctrlKey && !key.altKey) {
        // Plain Ctrl+A comes as the platform's select-all key, above.
        if (key.keyCode == 'A') return key.shiftKey ? Shortcut::CoverAll : Shortcut::None;
        if (key.keyCode == 'I') return key.shiftKey ? Shortcut::None : Shortcut::InvertMask;
        // Shift is not asked about on this path, so Ctrl+Shift+= zooms in just as Ctrl+= does,
        // whether the key code is '=' or '+'.
        return ctrlShortcutOf(key.keyCode);
    }
    // Stops Ctrl+Alt combinations as well, which the block above lets through. Below this line
    // neither Ctrl nor Alt is down.
    if (key.altKey) return Shortcut::None;
    // The tool rows are asked before the switch, so a row whose key is also a case there would
    // win.
    for (const ToolRow& row : ToolTable::rows())
        if (key.keyCode == row.key) return row.shortcut;
    switch (key.keyCode) {
    case 'R':
        return Shortcut::RedMode;
    case platform::Keyboard::BACKSLASH:
        return Shortcut::PeekOriginal;
    case platform::Keyboard::SPACE:
        return Shortcut::Hand;
    case platform::Keyboard::LEFT_BRACKET:
        return Shortcut::SmallerBrush;
    case platform::Keyboard::RIGHT_BRACKET:
        return Shortcut::LargerBrush;
    default:
        return Shortcut::None;
    }
}

KeyboardShortcuts::Shortcut KeyboardShortcuts::ctrlShortcutOf(std::uint32_t keyCode) {
    switch (keyCode) {
    case '0':
        return Shortcut::FitZoom;
    case '1':
        return Shortcut::ActualPixels;
    case '=':
    case '+':
        return Shortcut::ZoomIn;
    case '-':
        return Shortcut::ZoomOut;
    default:
        return Shortcut::None;
    }
}

bool KeyboardShortcuts::barsUncovered(const platform::DisplayObject& root) {
    const auto* main = dynamic_cast<const MainView*>(&root);
    if (!main || DialogManager::isShowing() || main->isOptionsOpen()) return false;
    // The overlay counts as showing when it has a parent; MainView detaches it to hide it.
    return main->loadingView()->parent() == nullptr;
}

KeyboardShortcuts::Shortcut KeyboardShortcuts::shortcutFor(const platform::KeyboardEvent& key,
                                                           const platform::DisplayObject& root) {
    const platform::Stage* stage = root.stage();
    // While the pointer is held (a stroke under way) no button can be clicked either.
    if (!stage || stage->isPointerDown()) return Shortcut::None;
    return heldShortcutFor(key, root);
}

KeyboardShortcuts::Shortcut KeyboardShortcuts::heldShortcutFor(const platform::KeyboardEvent& key,
                                                               const platform::DisplayObject& root) {
    const platform::Stage* stage = root.stage();
    if (!stage || !barsUncovered(root)) return Shortcut::None;
    if (entryHasTheKeys(*stage)) return Shortcut::None;
    return of(key);
}

KeyboardShortcuts::Shortcut KeyboardShortcuts::panelShortcutFor(const platform::KeyboardEvent& key,
                                                                const platform::DisplayObject& root) {
    const platform::Stage* stage = root.stage();
    const auto* main = dynamic_cast<const MainView*>(&root);
    // barsUncovered() cannot serve here, as it is false whenever the options panel is open.
    if (!stage || !main || stage->isPointerDown() || !main->isOptionsOpen() || DialogManager::isShowing())
        return Shortcut::None;
    if (entryHasTheKeys(*stage)) return Shortcut::None;
    return of(key);
}

bool KeyboardShortcuts::entryHasTheKeys(const platform::Stage& stage) {
    const auto* field = dynamic_cast<const platform::TextField*>(stage.focus());
    // Focus on a field that is not of the Input type does not hold the keys back, and neither does
    // having no focus at all, since the cast then gives null.
    return field && field->type() == platform::TextFieldType::Input;
}

bool KeyboardShortcuts::reachable(const platform::DisplayObject& control,
                                  const platform::DisplayObject& bar) {
    const auto* interactive = dynamic_cast<const platform::InteractiveObject*>(&control);
    if (!interactive || !interactive->mouseEnabled() || !control.visible()) return false;
    // Being enabled is asked of a PushButton only; other controls pass on the checks above.
    if (const auto* button = dynamic_cast<const platform::PushButton*>(&control);
        button && !button->enabled())
        return false;
    if (&control == &bar) return true;
    for (const platform::DisplayObjectContainer* up = control.parent(); up; up = up->parent()) {
        // The bar's own flags are tested before the walk ends at it. For a button in a group in
        // the bar, the group is checked, then the bar, then the answer is true. Containers above
        // the bar are not looked at; whether something covers the bars is for barsUncovered() to
        // tell.
        if (!up->visible() || !up->mouseChildren()) return false;
        if (up == &bar) return true;
    }
    return false; // not inside the bar
}

} // namespace app
