/*
 * Keeps the mapped rows unique and holds commands that must outlive their run. mapEvent() looks
 * for an equal row before it connects a bus listener. A command made by run() dies when run()
 * returns, unless a reference such as the one in _detained keeps it until release().
 */
#include "platform/framework/CommandMap.h"

#include "platform/display/DisplayObjectContainer.h"

#include <QDebug>

#include <algorithm>

namespace platform {

CommandMap::CommandMap(EventBus& bus, Injector& injector, std::shared_ptr<DisplayObjectContainer> contextView)
    : _bus(bus)
    , _injector(injector)
    , _contextView(std::move(contextView)) {}

CommandMap::~CommandMap() = default;

const CommandMap::Row* CommandMap::findRow(const QString& type, std::type_index eventClass,
                                           std::type_index commandClass) const {
    // Classes are compared exactly, so a row for a base event class does not block one for a
    // derived class; a derived event then runs the command once for each row.
    const auto it = std::find_if(_rows.begin(), _rows.end(), [&](const Row& row) {
        return row.type == type && row.eventClass == eventClass && row.commandClass == commandClass;
    });
    return it == _rows.end() ? nullptr : &*it;
}

void CommandMap::logRefusedRow(const QString& type) {
    qWarning().noquote() << "[CommandMap] Refused a second mapping of the same command for type:" << type;
}

void CommandMap::detain(std::shared_ptr<Command> command) {
    // A repeated detain() adds no second entry, so one release() is enough.
    if (command && !isDetained(command.get())) _detained.push_back(std::move(command));
}

void CommandMap::release(const Command* command) {
    const auto it = std::find_if(_detained.begin(), _detained.end(),
                                 [&](const auto& held) { return held.get() == command; });
    if (it == _detained.end()) return;
    // Out of the list before it may be destroyed, so that its destructor
    // finds the list in order should it touch the map.
    std::shared_ptr<Command> last = std::move(*it);
    _detained.erase(it);
}

bool CommandMap::isDetained(const Command* command) const {
    return std::any_of(_detained.begin(), _detained.end(),
                       [&](const auto& held) { return held.get() == command; });
}

} // namespace platform
