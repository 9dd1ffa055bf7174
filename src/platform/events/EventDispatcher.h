#pragma once

#include "platform/events/Event.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

namespace platform {

using ListenerId = std::uint64_t;

class ListenerConnection;

// Holds listeners by event type and runs them when an event is dispatched.
//
// Order: listeners of higher priority first, then in the order they were added.
// A listener added during a dispatch does not run in it; one removed during a
// dispatch does not run after its removal. An exception escaping a listener
// goes to the uncaught-error hook and the next listener runs.
class EventDispatcher {
public:
    using Listener = std::function<void(Event&)>;

    EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher();

    ListenerId addEventListener(const QString& type, Listener listener, bool useCapture = false,
                                int priority = 0);

    // A listener filtered by event class: it runs only for events of class E or
    // a class derived from it, and receives the event as E.
    template <typename E, typename F>
    requires std::is_base_of_v<Event, E> && std::is_invocable_v<F, E&> ListenerId
    addEventListener(const QString& type, F listener, bool useCapture = false, int priority = 0) {
        return addEventListener(
            type,
            [fn = std::move(listener)](Event& event) mutable {
                if (auto* typed = dynamic_cast<E*>(&event)) fn(*typed);
            },
            useCapture, priority);
    }

    // The same, as a connection that removes the listener when it is destroyed.
    ListenerConnection connect(const QString& type, Listener listener, bool useCapture = false,
                               int priority = 0);
    template <typename E, typename F>
    requires std::is_base_of_v<Event, E> && std::is_invocable_v<F, E&> ListenerConnection
    connect(const QString& type, F listener, bool useCapture = false, int priority = 0);

    // Returns false when no such listener was registered.
    bool removeEventListener(ListenerId id);
    bool hasEventListener(const QString& type) const;

    // Dispatches on this object alone (target phase). Display objects override
    // it to run capture and bubble phases over their ancestors. Returns false
    // when a listener prevented the default action.
    virtual bool dispatchEvent(Event& event);

protected:
    // Runs the whole dispatch of `event` with this object as target, over the
    // given ancestors (nearest first). The caller keeps the ancestors alive.
    bool dispatchAlong(Event& event, std::span<EventDispatcher* const> ancestorsNearestFirst);

private:
    struct Entry {
        ListenerId id;
        bool useCapture;
        int priority;
        Listener listener;
        bool removed = false;
    };
    struct Registry {
        QHash<QString, std::vector<std::shared_ptr<Entry>>> byType;
        QHash<ListenerId, QString> typeOf;
    };
    friend class ListenerConnection;

    // Runs this object's listeners that match the event's phase.
    void notifyListeners(Event& event);
    static bool removeFrom(Registry& registry, ListenerId id);

    std::shared_ptr<Registry> _registry;
};

// Owns one listener registration and removes it when destroyed or reset. Safe
// to outlive the dispatcher: it then does nothing.
class ListenerConnection {
public:
    ListenerConnection() = default;
    ListenerConnection(ListenerConnection&& other) noexcept;
    ListenerConnection& operator=(ListenerConnection&& other) noexcept;
    ListenerConnection(const ListenerConnection&) = delete;
    ListenerConnection& operator=(const ListenerConnection&) = delete;
    ~ListenerConnection() { disconnect(); }

    void disconnect();
    bool connected() const;

private:
    friend class EventDispatcher;
    ListenerConnection(std::weak_ptr<EventDispatcher::Registry> registry, ListenerId id)
        : _registry(std::move(registry))
        , _id(id) {}

    std::weak_ptr<EventDispatcher::Registry> _registry;
    ListenerId _id = 0;
};

template <typename E, typename F>
requires std::is_base_of_v<Event, E> && std::is_invocable_v<F, E&> ListenerConnection
EventDispatcher::connect(const QString& type, F listener, bool useCapture, int priority) {
    return ListenerConnection(_registry,
                              addEventListener<E>(type, std::move(listener), useCapture, priority));
}

} // namespace platform
