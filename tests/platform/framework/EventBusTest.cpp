/*
 * Pins down how the bus picks and runs listeners. A listener is chosen by the event's type string
 * together with its class, and the chosen ones run one after another inside dispatchEvent, so a
 * test can compare its local list or counter right after the call. A listener that throws is
 * reported through the global uncaught-error handler and does not stop the others.
 */
#include "platform/framework/EventBus.h"
#include "platform/core/UncaughtErrors.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

using namespace platform;

namespace {

struct SaveImageRequest : Event {
    using Event::Event;
};
struct SettingsRequest : Event {
    using Event::Event;
};
// Derived from a class that has a listener but without one of its own, to show that a listener for
// a base class also gets derived events.
struct UrgentSettingsRequest : SettingsRequest {
    using SettingsRequest::SettingsRequest;
};

// Restores the default uncaught-error handler when the test ends.
struct CollectUncaught {
    QStringList messages;
    CollectUncaught() {
        // The handler keeps a pointer to this object, so it must be taken out before the object
        // goes away. The destructor does that, also when a failed assertion leaves the test early.
        UncaughtErrors::setHandler([this](const UncaughtError& error) { messages << error.message; });
    }
    ~CollectUncaught() { UncaughtErrors::setHandler({}); }
};

} // namespace

TEST(EventBus, ListenersChosenByTypeAndClassNeverCross) {
    EventBus bus;
    QStringList seen;
    bus.addEventListener<SaveImageRequest>("save", [&](SaveImageRequest&) { seen << "image"; });
    bus.addEventListener<SettingsRequest>("save", [&](SettingsRequest&) { seen << "settings"; });
    bus.addEventListener("save", [&](Event&) { seen << "any"; });

    struct Case {
        const char* name;
        // A closure and not a stored event, so that the bus is handed an object of the concrete
        // class.
        std::function<void()> dispatch;
        QStringList expected;
    };
    const Case cases[] = {
        {"image save",
         [&] {
             SaveImageRequest e("save");
             bus.dispatchEvent(e);
         },
         {"image", "any"}},
        {"settings save",
         [&] {
             SettingsRequest e("save");
             bus.dispatchEvent(e);
         },
         {"settings", "any"}},
        {"derived settings class",
         [&] {
             // Passes as a SettingsRequest, so "settings" and "any" both run; SaveImageRequest is
             // no base of it, so "image" stays out.
             UrgentSettingsRequest e("save");
             bus.dispatchEvent(e);
         },
         {"settings", "any"}},
        {"plain event",
         [&] {
             Event e("save");
             bus.dispatchEvent(e);
         },
         {"any"}},
        {"settings class, other type",
         [&] {
             // The class matches a listener but the type does not, and the expected list is empty:
             // the class alone is not enough.
             SettingsRequest e("load");
             bus.dispatchEvent(e);
         },
         {}},
    };
    for (const Case& c : cases) {
        // The listeners append to one list for the whole loop, so what an earlier case left must
        // go first.
        seen.clear();
        c.dispatch();
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

TEST(EventBus, NestedDispatchCompletesBeforeTheOuterGoesOn) {
    EventBus bus;
    QStringList order;
    bus.addEventListener("outer", [&](Event&) {
        order << "outer 1";
        // Dispatched while the first "outer" listener is still running. Were it queued, "inner 1"
        // would come after "outer 2" and not before "outer 1 done".
        Event inner("inner");
        bus.dispatchEvent(inner);
        order << "outer 1 done";
    });
    bus.addEventListener("outer", [&](Event&) { order << "outer 2"; });
    bus.addEventListener("inner", [&](Event&) { order << "inner 1"; });
    bus.addEventListener("inner", [&](Event&) { order << "inner 2"; });

    Event outer("outer");
    bus.dispatchEvent(outer);
    EXPECT_EQ(order, (QStringList{"outer 1", "inner 1", "inner 2", "outer 1 done", "outer 2"}));
}

TEST(EventBus, TypeWithoutListenerIsDroppedAndNothingRuns) {
    EventBus bus;
    int runs = 0;
    bus.addEventListener("other", [&](Event&) { ++runs; });
    Event event("nobodyListens");
    // The result is true although nobody heard the event, so it cannot be used to find out whether
    // a listener exists.
    EXPECT_TRUE(bus.dispatchEvent(event));
    EXPECT_EQ(runs, 0);
}

TEST(EventBus, ThrowingListenerGoesToTheHookAndTheNextListenerRuns) {
    CollectUncaught uncaught;
    EventBus bus;
    int later = 0;
    bus.addEventListener("x", [](Event&) { throw std::runtime_error("listener broke"); });
    bus.addEventListener("x", [&](Event&) { ++later; });
    Event first("x");
    bus.dispatchEvent(first);
    Event second("x");
    bus.dispatchEvent(second);
    // Two dispatches with one throw each leave the second listener with two runs. The throwing
    // listener also stays registered, since its message is collected twice.
    EXPECT_EQ(later, 2);
    EXPECT_EQ(uncaught.messages, (QStringList{"listener broke", "listener broke"}));
}
