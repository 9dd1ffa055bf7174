#include "platform/events/EventDispatcher.h"

#include "platform/core/UncaughtErrors.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

ListenerId nextListenerId() {
    static ListenerId counter = 0;
    return ++counter;
}

} // namespace

EventDispatcher::EventDispatcher()
    : _registry(std::make_shared<Registry>()) {}

EventDispatcher::~EventDispatcher() {
    // Listeners copied into a running dispatch must not run after their owner is gone.
    for (auto& list : _registry->byType)
        for (auto& entry : list)
            entry->removed = true;
}

ListenerId EventDispatcher::addEventListener(const QString& type, Listener listener, bool useCapture,
                                             int priority) {
    const ListenerId id = nextListenerId();
    auto entry = std::make_shared<Entry>(Entry{id, useCapture, priority, std::move(listener)});
    auto& list = _registry->byType[type];
    // Stable insertion: after every listener of the same or higher priority.
    auto at = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e->priority < priority; });
    list.insert(at, std::move(entry));
    _registry->typeOf.insert(id, type);
    return id;
}

ListenerConnection EventDispatcher::connect(const QString& type, Listener listener, bool useCapture,
                                            int priority) {
    return ListenerConnection(_registry, addEventListener(type, std::move(listener), useCapture, priority));
}

bool EventDispatcher::removeFrom(Registry& registry, ListenerId id) {
    const auto typeIt = registry.typeOf.find(id);
    if (typeIt == registry.typeOf.end()) return false;
    auto listIt = registry.byType.find(typeIt.value());
    registry.typeOf.erase(typeIt);
    if (listIt == registry.byType.end()) return false;
    auto& list = listIt.value();
    auto at = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e->id == id; });
    if (at == list.end()) return false;
    (*at)->removed = true;
    list.erase(at);
    if (list.empty()) registry.byType.erase(listIt);
    return true;
}

bool EventDispatcher::removeEventListener(ListenerId id) {
    return removeFrom(*_registry, id);
}

bool EventDispatcher::hasEventListener(const QString& type) const {
    return _registry->byType.contains(type);
}

bool EventDispatcher::dispatchEvent(Event& event) {
    return dispatchAlong(event, {});
}

bool EventDispatcher::dispatchAlong(Event& event, std::span<EventDispatcher* const> ancestors) {
    // 1. Reset the propagation state, so that an event object can be dispatched again.
    event._target = this;
    event._stopped = event._stoppedImmediately = false;

    // 2. Capture: from the outermost ancestor down to the parent.
    event._phase = EventPhase::Capturing;
    for (auto it = ancestors.rbegin(); it != ancestors.rend() && !event._stopped; ++it) {
        event._currentTarget = *it;
        (*it)->notifyListeners(event);
    }

    // 3. Target.
    if (!event._stopped) {
        event._phase = EventPhase::AtTarget;
        event._currentTarget = this;
        notifyListeners(event);
    }

    // 4. Bubble: from the parent up to the outermost ancestor.
    if (event._bubbles) {
        event._phase = EventPhase::Bubbling;
        for (auto it = ancestors.begin(); it != ancestors.end() && !event._stopped; ++it) {
            event._currentTarget = *it;
            (*it)->notifyListeners(event);
        }
    }

    // 5. Leave the event as a finished dispatch.
    event._phase = EventPhase::None;
    event._currentTarget = nullptr;
    return !event._defaultPrevented;
}

void EventDispatcher::notifyListeners(Event& event) {
    // Copy the list: listeners may add or remove listeners (or drop this object's
    // last owner) while it runs. The registry is kept alive by the copy of its pointer.
    const std::shared_ptr<Registry> registry = _registry;
    const auto listIt = registry->byType.constFind(event.type());
    if (listIt == registry->byType.cend()) return;
    const std::vector<std::shared_ptr<Entry>> snapshot = listIt.value();
    const bool capturing = event._phase == EventPhase::Capturing;
    for (const auto& entry : snapshot) {
        if (event._stoppedImmediately) break;
        if (entry->removed) continue;
        // Capture listeners run only while capturing; the others at the target and while bubbling.
        if (entry->useCapture != capturing) continue;
        UncaughtErrors::guard([&] { entry->listener(event); });
    }
}

ListenerConnection::ListenerConnection(ListenerConnection&& other) noexcept
    : _registry(std::move(other._registry))
    , _id(std::exchange(other._id, 0)) {}

ListenerConnection& ListenerConnection::operator=(ListenerConnection&& other) noexcept {
    if (this != &other) {
        disconnect();
        _registry = std::move(other._registry);
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

void ListenerConnection::disconnect() {
    if (auto registry = _registry.lock()) EventDispatcher::removeFrom(*registry, _id);
    _registry.reset();
    _id = 0;
}

bool ListenerConnection::connected() const {
    auto registry = _registry.lock();
    return registry && registry->typeOf.contains(_id);
}

} // namespace platform
