/*
 * Gives a running command its way to the context: every accessor goes through the map pointer that
 * CommandMap::run() sets after construction and before inject(), so a command's constructor can
 * use none of them.
 */
#include "platform/framework/Command.h"

#include "platform/framework/CommandMap.h"

#include <cassert>

namespace platform {

void Command::inject(Injector&) {}

CommandMap& Command::commandMap() const {
    assert(_commandMap && "a command reaches its context only once the command map runs it");
    return *_commandMap;
}

EventBus& Command::eventBus() const {
    return commandMap().eventBus();
}

Injector& Command::injector() const {
    return commandMap().injector();
}

DisplayObjectContainer& Command::contextView() const {
    return commandMap().contextView();
}

bool Command::dispatch(Event& event) const {
    return eventBus().dispatchEvent(event);
}

void Command::detain() {
    // Works because run() creates the command with make_shared; shared_from_this() throws without
    // an owning shared_ptr.
    commandMap().detain(shared_from_this());
}

void Command::release() {
    commandMap().release(this);
}

} // namespace platform
