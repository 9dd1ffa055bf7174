#pragma once

#include "platform/display/DisplayObject.h"
#include "platform/events/EventDispatcher.h"
#include "platform/framework/EventBus.h"

#include <QString>

#include <memory>
#include <type_traits>
#include <vector>

namespace platform {

class DisplayObjectContainer;
class Injector;
class MediatorMap;

// Stands between one view and the rest of the app. The mediator map makes one
// for each view of a mapped class while the view is in the tree under the
// context view: it gives the mediator its view and context, calls inject(),
// then onRegister(). When the view has left the tree for good, onRemove() runs
// and the mediator is dropped together with every listener it added.
class Mediator {
public:
    Mediator() = default;
    Mediator(const Mediator&) = delete;
    Mediator& operator=(const Mediator&) = delete;
    virtual ~Mediator() = default;

    virtual void onRegister() {}
    virtual void onRemove() {}

    DisplayObject& viewComponent() const { return *_view; }

protected:
    // Takes from the context's container the shared instances this mediator
    // works with. Runs once, before onRegister(); the default takes nothing.
    virtual void inject(Injector& injector);

    // Listeners that live exactly as long as the mediator is registered. With
    // an event class E, the listener runs only for events of E or a derived
    // class. Listening on the bus sees only what is dispatched on the bus;
    // listening on the view sees only the view's own events.
    template <typename E = Event, typename F>
    void addContextListener(const QString& type, F listener);
    template <typename E = Event, typename F>
    void addViewListener(const QString& type, F listener);

    // Puts an event on the bus. False when a listener prevented its default action.
    bool dispatch(Event& event) const;

    MediatorMap& mediatorMap() const;
    EventBus& eventBus() const;
    Injector& injector() const;
    DisplayObjectContainer& contextView() const;

private:
    friend class MediatorMap;

    void removeListeners() { _connections.clear(); }

    MediatorMap* _mediatorMap = nullptr;
    DisplayObjectPtr _view;
    std::vector<ListenerConnection> _connections;
};

// A mediator of views of class V.
template <typename V>
class ViewMediator : public Mediator {
    static_assert(std::is_base_of_v<DisplayObject, V>, "a mediated view is a display object");

public:
    using ViewType = V;

    // The map matches views by their exact class, so the view is a V.
    V& view() const { return static_cast<V&>(viewComponent()); }
};

template <typename E, typename F>
void Mediator::addContextListener(const QString& type, F listener) {
    _connections.push_back(eventBus().template connect<E>(type, std::move(listener)));
}

template <typename E, typename F>
void Mediator::addViewListener(const QString& type, F listener) {
    _connections.push_back(_view->connect<E>(type, std::move(listener)));
}

} // namespace platform
