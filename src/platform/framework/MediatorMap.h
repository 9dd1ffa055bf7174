#pragma once

#include "platform/display/DisplayObjectContainer.h"
#include "platform/framework/EventBus.h"
#include "platform/framework/Injector.h"
#include "platform/framework/Mediator.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace platform {

// Maps view classes to mediator classes.
//
// A view whose exact class is mapped (a derived class does not match) gets a
// new mediator when it enters the stage inside the context view; the context
// view itself, when it is on the stage already, gets its mediator at the
// moment its row is mapped. A view that leaves the tree keeps its mediator if
// it is back by the next frame notice; otherwise the mediator's onRemove()
// runs and the mediator is dropped with all its listeners. A view that enters
// again after that gets a new mediator.
class MediatorMap {
public:
    MediatorMap(EventBus& bus, Injector& injector, std::shared_ptr<DisplayObjectContainer> contextView);
    ~MediatorMap();
    MediatorMap(const MediatorMap&) = delete;
    MediatorMap& operator=(const MediatorMap&) = delete;

    // Refuses (and logs) a second row for the same view class.
    template <typename V, typename M>
    void mapView();
    template <typename V>
    bool hasMapping() const {
        return _rows.contains(std::type_index(typeid(V)));
    }

    // The mediator of `view`, or null.
    Mediator* mediatorOf(const DisplayObject* view) const;
    std::size_t mediatorCount() const { return _mediators.size(); }

    EventBus& eventBus() const { return _bus; }
    Injector& injector() const { return _injector; }
    DisplayObjectContainer& contextView() const { return *_contextView; }

private:
    using Factory = std::function<std::unique_ptr<Mediator>()>;

    void addRow(std::type_index viewClass, Factory factory);
    void viewAdded(EventDispatcher* target);
    void viewRemoved(EventDispatcher* target);
    void frame();
    bool isInTree(const DisplayObject& view) const;
    void createMediator(const DisplayObjectPtr& view, const Factory& factory);
    void removeMediator(const DisplayObject* view);

    EventBus& _bus;
    Injector& _injector;
    std::shared_ptr<DisplayObjectContainer> _contextView;
    std::unordered_map<std::type_index, Factory> _rows;
    std::unordered_map<const DisplayObject*, std::unique_ptr<Mediator>> _mediators;
    // Views that left the tree with a mediator, in the order they left, until
    // the next frame notice decides.
    std::vector<const DisplayObject*> _leaving;
    ListenerConnection _frameConnection;
    std::vector<ListenerConnection> _treeConnections;
};

template <typename V, typename M>
void MediatorMap::mapView() {
    static_assert(std::is_base_of_v<DisplayObject, V>, "a mapped view class derives from DisplayObject");
    static_assert(std::is_base_of_v<Mediator, M>, "a mapped mediator class derives from Mediator");
    static_assert(std::is_default_constructible_v<M>, "the mediator map makes mediators without arguments");
    if constexpr (requires { typename M::ViewType; })
        static_assert(std::is_base_of_v<typename M::ViewType, V>,
                      "the mediator takes its view as a class that the mapped class is not");
    addRow(typeid(V), [] { return std::make_unique<M>(); });
}

} // namespace platform
