#pragma once

#include "app/view/KeyboardShortcuts.h"
#include "platform/events/EventDispatcher.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class DisplayObject;
class DisplayObjectContainer;
class KeyboardEvent;
class Stage;
} // namespace platform

namespace app {

// The one listener to the keyboard. Each key is checked once against what
// may stand in its way (KeyboardShortcuts' rules: a dialog, the options
// panel or the loading overlay over the bars, a text entry with the keys, a
// held pointer) and handed to the actions registered for it, in the order
// they were registered. The tools, the bars and the painting keys register
// their actions here.
class KeyRouter {
public:
    using Shortcut = KeyboardShortcuts::Shortcut;
    using Action = std::function<void()>;

    // When a shortcut may act.
    enum class Rule {
        // Nothing covers the bars, no entry has the keys, the pointer is up:
        // when a click on a button could act.
        NothingInTheWay,
        // The same, but the pointer may be held: a key whose effect lasts
        // while it is held, and may wait for a stroke's end.
        PointerMayBeHeld,
        // Only while the options panel is open, with nothing over it, no
        // entry with the keys and the pointer up: a key for the panel itself.
        OverTheOptionsPanel,
    };

    // One registration; the action is gone when this is destroyed. Safe to
    // outlive the router.
    class Binding {
    public:
        Binding() = default;

    private:
        friend class KeyRouter;
        struct Entry;
        explicit Binding(std::shared_ptr<Entry> entry)
            : _entry(std::move(entry)) {}
        std::shared_ptr<Entry> _entry;
    };

    // Listens on `root`'s stage from the moment `root` is on one; `root` is
    // the main view, whose bars the rules look at.
    explicit KeyRouter(platform::DisplayObjectContainer& root);

    // The router of the app under `root`; none when `root` is no main view.
    static KeyRouter* of(platform::DisplayObject& root);

    [[nodiscard]] Binding onShortcut(Shortcut shortcut, Action action, Rule rule = Rule::NothingInTheWay);
    // A key coming up: a held key always ends.
    [[nodiscard]] Binding onKeyUp(std::uint32_t keyCode, Action action);

private:
    void attach(platform::Stage& stage);
    void keyDown(const platform::KeyboardEvent& key);
    void keyUp(const platform::KeyboardEvent& key);
    Binding add(Binding::Entry entry);
    // Runs, in order, the actions of the entries registered before this call
    // that `matches` picks and that are still registered when their turn comes.
    void run(const std::function<bool(const Binding::Entry&)>& matches);

    platform::DisplayObjectContainer& _root;
    std::vector<std::weak_ptr<Binding::Entry>> _entries;
    platform::ListenerConnection _addedToStage;
    std::vector<platform::ListenerConnection> _stageListeners;
};

} // namespace app
