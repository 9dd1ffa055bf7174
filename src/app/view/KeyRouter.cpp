/*
 * Takes the stage's key events and runs the registered actions that match them. The router holds
 * its entries weakly and the Binding handed to the caller owns them, so destroying a Binding ends
 * its registration. A key press is first worked out under each Rule, and each entry is then
 * compared with the result for its own rule. A key release is matched by key code alone.
 */
#include "app/view/KeyRouter.h"

#include "app/view/MainView.h"
#include "platform/display/Stage.h"
#include "platform/events/EventTypes.h"
#include "platform/events/KeyboardEvent.h"

#include <algorithm>

namespace app {

// Shortcut entries are matched by shortcut and rule, KeyUp entries by keyCode; the fields of the
// other kind keep their defaults.
struct KeyRouter::Binding::Entry {
    enum class Kind { Shortcut, KeyUp };
    Kind kind;
    Shortcut shortcut = Shortcut::None;
    Rule rule = Rule::NothingInTheWay;
    std::uint32_t keyCode = 0;
    Action action;
};

KeyRouter::KeyRouter(platform::DisplayObjectContainer& root)
    : _root(root) {
    _addedToStage = root.connect(platform::EventTypes::ADDED_TO_STAGE, [this](platform::Event& event) {
        // The arrival of some other object than the root does not attach the router again.
        if (event.target() != &_root) return;
        if (platform::Stage* stage = _root.stage()) attach(*stage);
    });
    if (platform::Stage* stage = root.stage()) attach(*stage);
}

KeyRouter* KeyRouter::of(platform::DisplayObject& root) {
    auto* main = dynamic_cast<MainView*>(&root);
    return main ? &main->keys() : nullptr;
}

void KeyRouter::attach(platform::Stage& stage) {
    using platform::KeyboardEvent;
    // Cleared first, so that a root put on a stage a second time does not have each key handled
    // twice.
    _stageListeners.clear();
    _stageListeners.push_back(
        stage.connect<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [this](KeyboardEvent& key) { keyDown(key); }));
    _stageListeners.push_back(
        stage.connect<KeyboardEvent>(KeyboardEvent::KEY_UP, [this](KeyboardEvent& key) { keyUp(key); }));
}

KeyRouter::Binding KeyRouter::onShortcut(Shortcut shortcut, Action action, Rule rule) {
    return add({.kind = Binding::Entry::Kind::Shortcut,
                .shortcut = shortcut,
                .rule = rule,
                .action = std::move(action)});
}

KeyRouter::Binding KeyRouter::onKeyUp(std::uint32_t keyCode, Action action) {
    return add({.kind = Binding::Entry::Kind::KeyUp, .keyCode = keyCode, .action = std::move(action)});
}

KeyRouter::Binding KeyRouter::add(Binding::Entry entry) {
    // Expired entries are swept out only here; until then run() passes over them because their
    // lock fails.
    std::erase_if(_entries, [](const auto& held) { return held.expired(); });
    auto shared = std::make_shared<Binding::Entry>(std::move(entry));
    _entries.push_back(shared);
    return Binding(std::move(shared));
}

void KeyRouter::keyDown(const platform::KeyboardEvent& key) {
    using Kind = Binding::Entry::Kind;
    // What stands in the way is asked once, before any action changes it.
    const Shortcut whilePointerHeld = KeyboardShortcuts::heldShortcutFor(key, _root);
    const Shortcut clear = KeyboardShortcuts::shortcutFor(key, _root);
    const Shortcut overPanel = KeyboardShortcuts::panelShortcutFor(key, _root);
    const auto underRule = [&](Rule rule) {
        switch (rule) {
        case Rule::PointerMayBeHeld:
            return whilePointerHeld;
        case Rule::OverTheOptionsPanel:
            return overPanel;
        case Rule::NothingInTheWay:
            break;
        }
        return clear;
    };
    // With the pointer held and nothing else in the way, Space is Hand under PointerMayBeHeld and
    // None under the other two rules, so only entries with that rule run. None is ruled out first,
    // or an entry registered with None would match every blocked key.
    run([&](const Binding::Entry& entry) {
        return entry.kind == Kind::Shortcut && entry.shortcut != Shortcut::None &&
               entry.shortcut == underRule(entry.rule);
    });
}

void KeyRouter::keyUp(const platform::KeyboardEvent& key) {
    run([&](const Binding::Entry& entry) {
        return entry.kind == Binding::Entry::Kind::KeyUp && entry.keyCode == key.keyCode;
    });
}

void KeyRouter::run(const std::function<bool(const Binding::Entry&)>& matches) {
    // An action may register or drop others: those it adds wait for the next
    // key, those it drops do not run.
    const std::vector<std::weak_ptr<Binding::Entry>> snapshot = _entries;
    // The lock keeps the entry alive until its action returns, even if the action destroys its own
    // Binding.
    for (const auto& held : snapshot)
        if (const auto entry = held.lock(); entry && matches(*entry)) entry->action();
}

} // namespace app
