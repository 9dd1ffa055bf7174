#include "platform/framework/MediatorMap.h"

#include "platform/core/UncaughtErrors.h"
#include "platform/events/EventTypes.h"

#include <QDebug>

#include <algorithm>

namespace platform {

MediatorMap::MediatorMap(EventBus& bus, Injector& injector,
                         std::shared_ptr<DisplayObjectContainer> contextView)
    : _bus(bus)
    , _injector(injector)
    , _contextView(std::move(contextView)) {
    // Stage entries and exits of the context view's descendants pass the
    // context view in their capture phase; its own arrive at the target.
    for (const bool capture : {true, false}) {
        _treeConnections.push_back(_contextView->connect(
            EventTypes::ADDED_TO_STAGE, [this](Event& event) { viewAdded(event.target()); }, capture));
        _treeConnections.push_back(_contextView->connect(
            EventTypes::REMOVED_FROM_STAGE, [this](Event& event) { viewRemoved(event.target()); }, capture));
    }
}

MediatorMap::~MediatorMap() {
    // Listeners first, so that nothing reaches a mediator while the others go.
    for (auto& [view, mediator] : _mediators)
        mediator->removeListeners();
}

void MediatorMap::addRow(std::type_index viewClass, Factory factory) {
    if (_rows.contains(viewClass)) {
        qWarning().noquote() << "[MediatorMap] Refused a second mapping for view class:" << viewClass.name();
        return;
    }
    const Factory& row = _rows.emplace(viewClass, std::move(factory)).first->second;
    // The context view is in the tree already: it does not enter again, so it
    // gets its mediator now.
    const DisplayObject& root = *_contextView;
    if (std::type_index(typeid(root)) == viewClass && _contextView->stage() && !mediatorOf(&root))
        createMediator(_contextView, row);
}

Mediator* MediatorMap::mediatorOf(const DisplayObject* view) const {
    const auto it = _mediators.find(view);
    return it == _mediators.end() ? nullptr : it->second.get();
}

bool MediatorMap::isInTree(const DisplayObject& view) const {
    return view.stage() && _contextView->contains(&view);
}

void MediatorMap::viewAdded(EventDispatcher* target) {
    auto* view = dynamic_cast<DisplayObject*>(target);
    if (!view) return;
    if (mediatorOf(view)) {
        // Back before the frame that would have removed its mediator.
        std::erase(_leaving, view);
        return;
    }
    const auto row = _rows.find(std::type_index(typeid(*view)));
    if (row == _rows.end()) return;
    createMediator(view->shared_from_this(), row->second);
}

void MediatorMap::viewRemoved(EventDispatcher* target) {
    const auto* view = dynamic_cast<const DisplayObject*>(target);
    if (!view || !mediatorOf(view)) return;
    if (std::find(_leaving.begin(), _leaving.end(), view) == _leaving.end()) _leaving.push_back(view);
    if (!_frameConnection.connected())
        _frameConnection = _contextView->connect(EventTypes::ENTER_FRAME, [this](Event&) { frame(); });
}

void MediatorMap::frame() {
    const std::vector<const DisplayObject*> leaving = std::exchange(_leaving, {});
    _frameConnection.disconnect();
    for (const DisplayObject* view : leaving) {
        const auto it = _mediators.find(view);
        if (it == _mediators.end()) continue;
        // The map holds the view through its mediator, so the pointer is live.
        // A failing onRemove() must not keep the other mediators alive.
        if (!isInTree(*view)) UncaughtErrors::guard([&] { removeMediator(view); });
    }
}

void MediatorMap::createMediator(const DisplayObjectPtr& view, const Factory& factory) {
    std::unique_ptr<Mediator> made = factory();
    Mediator& mediator = *made;
    mediator._mediatorMap = this;
    mediator._view = view;
    // Registered before it runs, so that a view entering the tree again from
    // inside onRegister() does not get a second mediator.
    _mediators.emplace(view.get(), std::move(made));
    // A failing mediator must not stop the mapping or the tree walk that made it.
    UncaughtErrors::guard([&] {
        mediator.inject(_injector);
        mediator.onRegister();
    });
}

void MediatorMap::removeMediator(const DisplayObject* view) {
    const auto it = _mediators.find(view);
    if (it == _mediators.end()) return;
    std::unique_ptr<Mediator> mediator = std::move(it->second);
    _mediators.erase(it);
    // Its listeners go even if onRemove() throws.
    struct ListenersGo {
        Mediator& mediator;
        ~ListenersGo() { mediator.removeListeners(); }
    } listenersGo{*mediator};
    mediator->onRemove();
}

} // namespace platform
