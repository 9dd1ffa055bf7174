#pragma once

#include "platform/events/EventDispatcher.h"

namespace platform {

// The context's one event bus. Everything in the app that dispatches sends to
// it: the model, the commands and the mediators.
//
// Delivery is synchronous and re-entrant: every listener of the event's type
// runs before dispatchEvent returns, in the order the listeners were added; a
// listener that dispatches in turn sees the nested delivery finish before the
// outer one goes on to its next listener. A listener added with an event class
// (addEventListener<E>, connect<E>) runs only for events of that class or one
// derived from it, so two event classes may share a type text. An event whose
// type has no listener is dropped without effect.
//
// The bus is not part of the display tree: events dispatched on it have no
// capture or bubble phase, and events raised on views never reach it unless a
// mediator forwards them.
class EventBus final : public EventDispatcher {};

} // namespace platform
