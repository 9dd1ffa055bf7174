#pragma once

#include "platform/framework/Command.h"
#include "platform/framework/EventBus.h"
#include "platform/framework/Injector.h"

#include <QString>

#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace platform {

class DisplayObjectContainer;

// Maps bus event types and event classes to command classes.
//
// A row (type, E, C) runs a new C for every bus event of that type whose class
// is E or one derived from it; the type text alone never selects a row, so
// "save" of one event class and "save" of another run different commands. Rows
// take their turn among the bus's listeners in the order they were mapped.
//
// Direct execution runs one command class at once with an event that the
// caller built: only that command runs, and the event never goes on the bus.
class CommandMap {
public:
    CommandMap(EventBus& bus, Injector& injector, std::shared_ptr<DisplayObjectContainer> contextView);
    ~CommandMap();
    CommandMap(const CommandMap&) = delete;
    CommandMap& operator=(const CommandMap&) = delete;

    // Refuses (and logs) a row that is already mapped.
    template <typename E, typename C>
    void mapEvent(const QString& type);
    template <typename E, typename C>
    bool hasEventCommand(const QString& type) const {
        return findRow(type, typeid(E), typeid(C)) != nullptr;
    }

    template <typename C, typename E>
    void execute(const E& event) {
        run<C>(&event);
    }
    template <typename C>
    requires(!requires { typename C::EventType; }) void execute() { run<C, Event>(nullptr); }

    // Holding commands past their execute().
    void detain(std::shared_ptr<Command> command);
    void release(const Command* command);
    bool isDetained(const Command* command) const;
    std::size_t detainedCount() const { return _detained.size(); }

    EventBus& eventBus() const { return _bus; }
    Injector& injector() const { return _injector; }
    DisplayObjectContainer& contextView() const { return *_contextView; }

private:
    struct Row {
        QString type;
        std::type_index eventClass;
        std::type_index commandClass;
        ListenerConnection connection;
    };

    const Row* findRow(const QString& type, std::type_index eventClass, std::type_index commandClass) const;
    static void logRefusedRow(const QString& type);

    // Makes, prepares and executes one C. `event` is null only for a command
    // that takes none (see execute()).
    template <typename C, typename E>
    void run(const E* event);

    EventBus& _bus;
    Injector& _injector;
    std::shared_ptr<DisplayObjectContainer> _contextView;
    std::vector<Row> _rows;
    std::vector<std::shared_ptr<Command>> _detained;
};

template <typename E, typename C>
void CommandMap::mapEvent(const QString& type) {
    static_assert(std::is_base_of_v<Event, E>, "a row's event class derives from Event");
    static_assert(std::is_base_of_v<Command, C>, "a row's command class derives from Command");
    if constexpr (requires { typename C::EventType; })
        static_assert(std::is_base_of_v<typename C::EventType, E>,
                      "the command takes its event as a class that the row's event class is not");
    if (hasEventCommand<E, C>(type)) {
        logRefusedRow(type);
        return;
    }
    _rows.push_back(
        Row{type, typeid(E), typeid(C), _bus.connect<E>(type, [this](E& event) { run<C>(&event); })});
}

template <typename C, typename E>
void CommandMap::run(const E* event) {
    static_assert(std::is_base_of_v<Command, C>, "only commands can be executed");
    static_assert(std::is_default_constructible_v<C>, "the command map makes commands without arguments");
    auto command = std::make_shared<C>();
    Command& base = *command;
    base._commandMap = this;
    if constexpr (requires { typename C::EventType; }) {
        using Taken = typename C::EventType;
        static_assert(std::is_base_of_v<Taken, E>,
                      "the command takes its event as a class that this one is not");
        command->EventCommand<Taken>::_event = std::make_shared<const Taken>(*event);
    }
    base.inject(_injector);
    base.execute();
}

} // namespace platform
