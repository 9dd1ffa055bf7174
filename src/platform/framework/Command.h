#pragma once

#include "platform/events/Event.h"

#include <memory>
#include <type_traits>

namespace platform {

class CommandMap;
class DisplayObjectContainer;
class EventBus;
class Injector;

// A piece of work that the command map runs, once per matching bus event or
// once per direct execution. A new instance is made for every run; the map
// gives it its context, then calls inject(), then execute(), all inside the
// dispatch. Afterwards the instance is dropped, unless it asked to be held
// (detain) for work that finishes later.
class Command : public std::enable_shared_from_this<Command> {
public:
    Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    virtual ~Command() = default;

    virtual void execute() = 0;

protected:
    // Takes from the context's container the shared instances this command
    // works with. Runs once, before execute(); the default takes nothing.
    virtual void inject(Injector& injector);

    CommandMap& commandMap() const;
    EventBus& eventBus() const;
    Injector& injector() const;
    DisplayObjectContainer& contextView() const;

    // Puts an event on the bus. False when a listener prevented its default action.
    bool dispatch(Event& event) const;

    // Keeps this command alive after execute() returns, until release(). A
    // command that waits for something (a timer, a picker, a decoder) asks for
    // this at the start of execute().
    void detain();
    // Lets the command go. When the command map held the last reference, the
    // command is destroyed before release() returns: call it last, and touch
    // nothing of the command after it.
    void release();

private:
    friend class CommandMap;
    CommandMap* _commandMap = nullptr;
};

// A command that receives the event it runs for, as class E. The command map
// gives it a copy of the event (sliced to E when a derived class was
// dispatched), so the event outlives the dispatch for a held command.
template <typename E>
class EventCommand : public Command {
    static_assert(std::is_base_of_v<Event, E>, "a command's event class derives from Event");
    static_assert(std::is_copy_constructible_v<E>, "a command keeps a copy of its event");

public:
    using EventType = E;

protected:
    const E& event() const { return *_event; }

private:
    friend class CommandMap;
    std::shared_ptr<const E> _event;
};

} // namespace platform
