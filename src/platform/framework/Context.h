#pragma once

#include "platform/display/DisplayObjectContainer.h"
#include "platform/framework/CommandMap.h"
#include "platform/framework/EventBus.h"
#include "platform/framework/Injector.h"
#include "platform/framework/MediatorMap.h"

#include <memory>

namespace platform {

// One application context: the bus, the dependency container, the command map
// and the mediator map around one context view.
//
// The context starts up once, when its view enters the stage: startup() runs
// (a subclass maps its shared instances, mediators and commands there), then
// "startupComplete" (ContextEvent) goes on the bus. A view that is on the
// stage already when the context is made does not enter it again; its owner
// calls start() instead.
class Context {
public:
    explicit Context(std::shared_ptr<DisplayObjectContainer> contextView);
    virtual ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Runs the start-up now, unless it has run already.
    void start();
    bool started() const { return _started; }

    EventBus& eventBus() { return _bus; }
    Injector& injector() { return _injector; }
    CommandMap& commandMap() { return _commandMap; }
    MediatorMap& mediatorMap() { return _mediatorMap; }
    const std::shared_ptr<DisplayObjectContainer>& contextView() const { return _contextView; }

protected:
    // The context's own mappings. The default maps nothing.
    virtual void startup() {}

private:
    EventBus _bus;
    Injector _injector;
    std::shared_ptr<DisplayObjectContainer> _contextView;
    CommandMap _commandMap;
    MediatorMap _mediatorMap;
    ListenerConnection _addedToStage;
    bool _started = false;
};

} // namespace platform
