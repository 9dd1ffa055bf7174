/*
 * Gives a mediator its way to the context through the map pointer, which is null during
 * construction, so work that needs the bus or the injector belongs in inject() or later.
 */
#include "platform/framework/Mediator.h"

#include "platform/framework/MediatorMap.h"

#include <cassert>

namespace platform {

void Mediator::inject(Injector&) {}

bool Mediator::dispatch(Event& event) const {
    // Delivery is synchronous: this mediator's own matching context listeners also run before the
    // call returns.
    return eventBus().dispatchEvent(event);
}

MediatorMap& Mediator::mediatorMap() const {
    assert(_mediatorMap && "a mediator reaches its context only once the mediator map made it");
    return *_mediatorMap;
}

EventBus& Mediator::eventBus() const {
    return mediatorMap().eventBus();
}

Injector& Mediator::injector() const {
    return mediatorMap().injector();
}

DisplayObjectContainer& Mediator::contextView() const {
    return mediatorMap().contextView();
}

} // namespace platform
