#include "platform/framework/Context.h"

#include "platform/events/EventTypes.h"
#include "platform/framework/ContextEvent.h"

namespace platform {

Context::Context(std::shared_ptr<DisplayObjectContainer> contextView)
    : _contextView(std::move(contextView))
    , _commandMap(_bus, _injector, _contextView)
    , _mediatorMap(_bus, _injector, _contextView) {
    // At the target only: the view's own entry, not that of its descendants.
    _addedToStage = _contextView->connect(EventTypes::ADDED_TO_STAGE, [this](Event&) { start(); });
}

Context::~Context() = default;

void Context::start() {
    if (_started) return;
    _started = true;
    _addedToStage.disconnect();
    startup();
    ContextEvent complete(ContextEvent::STARTUP_COMPLETE);
    _bus.dispatchEvent(complete);
}

} // namespace platform
