/*
 * Drives a command map through a bus, an injector and a root sprite, then compares what the
 * commands wrote down with what the events should have caused. The map builds the commands itself,
 * so a test has no handle on them; they leave their traces in static members, which the tests read
 * after the dispatch returns. Most tests map an event type and class to a command and dispatch on
 * the bus, while the direct ones call execute on the map and skip the bus. SetUp empties the
 * journal, so entries from one test cannot leak into the next.
 */
#include "platform/framework/CommandMap.h"
#include "platform/core/UncaughtErrors.h"
#include "platform/display/Sprite.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace platform;

namespace {

// Carries a width besides the type, so a command can show that it received the full event object
// and not just its type string.
struct SaveImageRequest : Event {
    SaveImageRequest(const QString& type, int width)
        : Event(type)
        , width(width) {}
    int width;
};
// Adds nothing to Event but its class. Tests use it with the type strings of other events to show
// that the class takes part in the match.
struct SettingsRequest : Event {
    using Event::Event;
};
struct Model {
    QStringList log;
};

// What the commands of these tests saw, in order.
struct Journal {
    static inline QStringList entries;
    // Addresses are noted without ownership, so the list keeps no command alive. A dropped
    // command's address may be used again by the next one, which is why the tests look at the
    // number of entries and do not compare the pointers.
    static inline std::vector<const void*> instances;
    static void clear() {
        entries.clear();
        instances.clear();
    }
};

class SaveImageCommand : public EventCommand<SaveImageRequest> {
public:
    void execute() override {
        Journal::instances.push_back(this);
        Journal::entries
            << QStringLiteral("image %1 %2").arg(event().width).arg(_model ? "model" : "no model");
        if (_model) _model->log << "image";
    }

protected:
    // Has to run before execute, which reads _model. With no Model mapped the injector gives null,
    // and execute then writes "no model" and leaves the log alone.
    void inject(Injector& injector) override { _model = injector.getInstance<Model>(); }

private:
    std::shared_ptr<Model> _model;
};

class SettingsCommand : public EventCommand<SettingsRequest> {
public:
    void execute() override { Journal::entries << "settings " + event().type(); }
};

// Waits for something: holds itself until the test lets it go.
class WaitingCommand : public EventCommand<SettingsRequest> {
public:
    // Weak, so that watching the command does not extend its life. The test can then tell from
    // expired() whether the map still owns it.
    static inline std::weak_ptr<Command> last;
    void execute() override {
        // Without this call the map drops the command once execute returns, as the Plain command
        // below shows.
        detain();
        last = weak_from_this();
    }
    // Lets the test end the hold from outside. If the map was the last owner, the command is
    // destroyed by the time this returns, so nothing may use it afterwards.
    void finish() { release(); }
};

// The counterpart of WaitingCommand: it records itself in the same way but does not ask to be
// held.
class Plain : public EventCommand<SettingsRequest> {
public:
    static inline std::weak_ptr<Command> last;
    void execute() override { last = weak_from_this(); }
};

class ThrowingCommand : public Command {
public:
    void execute() override { throw std::runtime_error("command broke"); }
};

class ForwardingCommand : public Command {
public:
    void execute() override {
        Journal::entries
            << QStringLiteral("forwarding, view has %1 children").arg(contextView().numChildren());
        // The event can live on the stack because dispatch runs the mapped commands before it
        // returns. That is also why their entries land between the two written here.
        SettingsRequest nested("load");
        dispatch(nested);
        Journal::entries << "forwarding done";
    }
};

class CommandMapTest : public testing::Test {
protected:
    void SetUp() override { Journal::clear(); }
    // A test may install a handler that refers to its own local list. Putting an empty handler
    // back keeps a later error from reaching a list that no longer exists.
    void TearDown() override { UncaughtErrors::setHandler({}); }

    // The map is built from the three members above it, so it must stay declared last: members are
    // constructed in this order and destroyed in reverse.
    EventBus bus;
    Injector injector;
    std::shared_ptr<Sprite> root = std::make_shared<Sprite>();
    CommandMap map{bus, injector, root};
};

} // namespace

TEST_F(CommandMapTest, EveryMatchingEventRunsANewInstanceGivenItsEventAndTheSharedInstances) {
    auto model = std::make_shared<Model>();
    injector.mapValue(model);
    map.mapEvent<SaveImageRequest, SaveImageCommand>("save");

    SaveImageRequest first("save", 640);
    bus.dispatchEvent(first);
    SaveImageRequest second("save", 1280);
    bus.dispatchEvent(second);

    EXPECT_EQ(Journal::entries, (QStringList{"image 640 model", "image 1280 model"}));
    EXPECT_EQ(model->log, (QStringList{"image", "image"}));
    // One entry for each run, so two dispatches give two. A single entry would mean that the
    // second event did not run a command.
    EXPECT_EQ(Journal::instances.size(), 2u);
    EXPECT_EQ(map.detainedCount(), 0u) << "commands that did not ask to be held are dropped";
}

TEST_F(CommandMapTest, TheSameTypeRunsTheCommandOfTheEventsClassOnly) {
    map.mapEvent<SaveImageRequest, SaveImageCommand>("save");
    // Same type string as the row above but another event class, so the two rows differ in the
    // class alone.
    map.mapEvent<SettingsRequest, SettingsCommand>("save");
    map.mapEvent<SettingsRequest, SettingsCommand>("load");

    SettingsRequest settingsSave("save");
    bus.dispatchEvent(settingsSave);
    EXPECT_EQ(Journal::entries, QStringList{"settings save"});

    Journal::clear();
    SaveImageRequest imageSave("save", 10);
    bus.dispatchEvent(imageSave);
    EXPECT_EQ(Journal::entries, QStringList{"image 10 no model"});

    Journal::clear();
    // Has the type of two rows but is only the base class, so it could not be handed to a command
    // that expects the width of a SaveImageRequest.
    Event plain("save");
    bus.dispatchEvent(plain);
    EXPECT_TRUE(Journal::entries.isEmpty()) << "an event of neither class runs neither command";
}

TEST_F(CommandMapTest, RowsTakeTheirTurnAmongBusListenersInMappingOrder) {
    bus.addEventListener("save", [&](Event&) { Journal::entries << "listener before"; });
    map.mapEvent<SettingsRequest, SettingsCommand>("save");
    bus.addEventListener("save", [&](Event&) { Journal::entries << "listener after"; });
    SettingsRequest save("save");
    bus.dispatchEvent(save);
    EXPECT_EQ(Journal::entries, (QStringList{"listener before", "settings save", "listener after"}));
}

TEST_F(CommandMapTest, ASecondMappingOfTheSameRowIsRefused) {
    map.mapEvent<SettingsRequest, SettingsCommand>("save");
    // Repeats the row exactly. If it were accepted, the one dispatch below would write "settings
    // save" twice.
    map.mapEvent<SettingsRequest, SettingsCommand>("save");
    SettingsRequest save("save");
    bus.dispatchEvent(save);
    EXPECT_EQ(Journal::entries, QStringList{"settings save"});
    EXPECT_TRUE((map.hasEventCommand<SettingsRequest, SettingsCommand>("save")));
    // The event class is part of what identifies a row: the same command and type asked for with
    // another class is not found.
    EXPECT_FALSE((map.hasEventCommand<SaveImageRequest, SettingsCommand>("save")));
}

TEST_F(CommandMapTest, AHeldCommandLivesUntilItLetsItselfGo) {
    map.mapEvent<SettingsRequest, WaitingCommand>("load");
    SettingsRequest load("load");
    bus.dispatchEvent(load);

    // This lock is a second owner beside the map. It has to be reset before the expiry checks, or
    // the command would stay alive whatever the map does.
    auto held = WaitingCommand::last.lock();
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(map.isDetained(held.get()));
    EXPECT_EQ(map.detainedCount(), 1u);

    // The raw pointer stays usable after the reset because the map still owns the command, up to
    // the call of finish.
    auto* waiting = static_cast<WaitingCommand*>(held.get());
    held.reset();
    EXPECT_FALSE(WaitingCommand::last.expired()) << "the map holds it";
    waiting->finish();
    EXPECT_TRUE(WaitingCommand::last.expired()) << "released by its last owner";
    EXPECT_EQ(map.detainedCount(), 0u);
}

TEST_F(CommandMapTest, ACommandThatIsNotHeldIsDroppedAfterExecute) {
    map.mapEvent<SettingsRequest, Plain>("load");
    SettingsRequest load("load");
    bus.dispatchEvent(load);
    EXPECT_TRUE(Plain::last.expired());
}

TEST_F(CommandMapTest, DirectExecutionRunsOnlyThatCommandAndNothingOnTheBusSeesIt) {
    map.mapEvent<SettingsRequest, SettingsCommand>("load");
    int busListener = 0;
    bus.addEventListener("load", [&](Event&) { ++busListener; });

    // The temporary event lives until the end of this statement, which is long enough because the
    // command runs inside the call.
    map.execute<SettingsCommand>(SettingsRequest("load"));

    EXPECT_EQ(Journal::entries, QStringList{"settings load"}) << "the mapped row did not run a second time";
    EXPECT_EQ(busListener, 0);
}

TEST_F(CommandMapTest, DirectExecutionGivesTheEventAndTheSharedInstances) {
    injector.mapValue(std::make_shared<Model>());
    map.execute<SaveImageCommand>(SaveImageRequest("save", 77));
    EXPECT_EQ(Journal::entries, QStringList{"image 77 model"});
}

TEST_F(CommandMapTest, ACommandReachesTheContextViewAndDispatchesOntoTheBus) {
    // Gives the root one child, so the count in the journal shows that the command saw this very
    // view.
    root->addChild(std::make_shared<Sprite>());
    map.mapEvent<SettingsRequest, SettingsCommand>("load");
    map.execute<ForwardingCommand>();
    EXPECT_EQ(Journal::entries,
              (QStringList{"forwarding, view has 1 children", "settings load", "forwarding done"}));
}

TEST_F(CommandMapTest, AThrowingCommandIsReportedAndTheNextEventRuns) {
    QStringList uncaught;
    UncaughtErrors::setHandler([&](const UncaughtError& error) { uncaught << error.message; });
    map.mapEvent<Event, ThrowingCommand>("go");
    map.mapEvent<SettingsRequest, SettingsCommand>("next");

    // The exception must not come out of the dispatch below. It goes to the handler, and the test
    // carries on with the next event.
    Event go("go");
    bus.dispatchEvent(go);
    SettingsRequest next("next");
    bus.dispatchEvent(next);

    EXPECT_EQ(uncaught, QStringList{"command broke"});
    EXPECT_EQ(Journal::entries, QStringList{"settings next"});
}
