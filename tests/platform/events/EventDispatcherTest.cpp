/*
 * Registers lambdas that bump captured counters or append to a vector, dispatches events through
 * EventDispatcher, then compares the tallies. Ordering, class filters, listener changes in
 * mid-dispatch, stopping, throwing listeners and connection lifetime are each checked on a fresh
 * local dispatcher. The handler set through UncaughtErrors does not belong to a dispatcher, so the
 * test that installs it also clears it.
 */
#include "platform/events/EventDispatcher.h"
#include "platform/core/UncaughtErrors.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace platform;

namespace {

// BaseEvent and OtherEvent are siblings and DerivedEvent sits below BaseEvent, so a BaseEvent
// filter can be tried against a match by inheritance and a mismatch.
struct BaseEvent : Event {
    using Event::Event;
};
struct DerivedEvent : BaseEvent {
    using BaseEvent::BaseEvent;
};
struct OtherEvent : Event {
    using Event::Event;
};

} // namespace

TEST(EventDispatcher, RunsListenersByPriorityThenInOrderAdded) {
    EventDispatcher d;
    std::vector<int> order;
    d.addEventListener("x", [&](Event&) { order.push_back(1); });
    d.addEventListener(
        "x", [&](Event&) { order.push_back(2); }, false, 5);
    d.addEventListener("x", [&](Event&) { order.push_back(3); });
    d.addEventListener(
        "x", [&](Event&) { order.push_back(4); }, false, 5);
    Event e("x");
    d.dispatchEvent(e);
    // 2 and 4 share priority 5 and run first in the order added; 1 and 3 follow with the default
    // priority.
    EXPECT_EQ(order, (std::vector<int>{2, 4, 1, 3}));
}

TEST(EventDispatcher, ClassFilteredListenersMatchDerivedClassesOnly) {
    EventDispatcher d;
    int base = 0, derived = 0, any = 0;
    d.addEventListener<BaseEvent>("save", [&](BaseEvent&) { ++base; });
    d.addEventListener<DerivedEvent>("save", [&](DerivedEvent&) { ++derived; });
    d.addEventListener("save", [&](Event&) { ++any; });
    BaseEvent b("save");
    DerivedEvent dv("save");
    OtherEvent o("save");
    d.dispatchEvent(b);
    d.dispatchEvent(dv);
    d.dispatchEvent(o);
    // All three events have the type "save", so only the class separates them: b and dv count for
    // base, dv alone for derived.
    EXPECT_EQ(base, 2);
    EXPECT_EQ(derived, 1);
    EXPECT_EQ(any, 3);
}

TEST(EventDispatcher, ListenerAddedDuringDispatchWaitsForTheNextOne) {
    EventDispatcher d;
    int late = 0;
    // Every dispatch adds one more listener. The second dispatch runs the one added by the first
    // and adds another that must wait, hence 1 and not 2.
    d.addEventListener("x", [&](Event&) { d.addEventListener("x", [&](Event&) { ++late; }); });
    Event e("x");
    d.dispatchEvent(e);
    EXPECT_EQ(late, 0);
    d.dispatchEvent(e);
    EXPECT_EQ(late, 1);
}

TEST(EventDispatcher, ListenerRemovedDuringDispatchDoesNotRun) {
    EventDispatcher d;
    int second = 0;
    // Declared before the first listener, which captures it by reference and reads the real id
    // only at dispatch, after the assignment below.
    ListenerId secondId = 0;
    d.addEventListener("x", [&](Event&) { d.removeEventListener(secondId); });
    secondId = d.addEventListener("x", [&](Event&) { ++second; });
    Event e("x");
    d.dispatchEvent(e);
    EXPECT_EQ(second, 0);
    // The first listener is still registered, so the result hinges on removeEventListener
    // returning false for an id already removed.
    EXPECT_FALSE(d.hasEventListener("x") && d.removeEventListener(secondId));
}

TEST(EventDispatcher, ImmediateStopSkipsTheRestPreventDefaultOnlyWhenCancelable) {
    EventDispatcher d;
    int after = 0;
    d.addEventListener("x", [&](Event& e) {
        e.preventDefault();
        e.stopImmediatePropagation();
    });
    d.addEventListener("x", [&](Event&) { ++after; });
    Event plain("x");
    EXPECT_TRUE(d.dispatchEvent(plain));
    Event cancelable("x", false, true);
    EXPECT_FALSE(d.dispatchEvent(cancelable));
    EXPECT_EQ(after, 0);
}

TEST(EventDispatcher, ThrowingListenerIsReportedAndTheNextOneRuns) {
    std::vector<UncaughtError> reported;
    // The handler refers to the local vector, so it must be cleared before this test returns.
    UncaughtErrors::setHandler([&](const UncaughtError& e) { reported.push_back(e); });
    EventDispatcher d;
    int next = 0;
    d.addEventListener("x", [](Event&) { throw std::runtime_error("boom"); });
    d.addEventListener("x", [](Event&) { throw 42; });
    d.addEventListener("x", [&](Event&) { ++next; });
    Event e("x");
    d.dispatchEvent(e);
    // Comes before the ASSERT, which would leave the test early and keep a handler pointing at a
    // dead vector.
    UncaughtErrors::setHandler({});
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].message, "boom");
    EXPECT_EQ(reported[0].className, "std::runtime_error");
    EXPECT_EQ(reported[1].className, "int");
    EXPECT_EQ(next, 1);
}

TEST(EventDispatcher, ConnectionRemovesItsListenerAndMayOutliveTheDispatcher) {
    int calls = 0;
    // Declared outside the dispatcher's block so that it is destroyed after the dispatcher.
    ListenerConnection kept;
    {
        EventDispatcher d;
        {
            ListenerConnection c = d.connect("x", [&](Event&) { ++calls; });
            Event e("x");
            d.dispatchEvent(e);
            EXPECT_TRUE(c.connected());
        }
        // The connection c has gone out of scope by now, so this dispatch must leave calls at 1.
        Event e("x");
        d.dispatchEvent(e);
        EXPECT_FALSE(d.hasEventListener("x"));
        kept = d.connect("x", [&](Event&) { ++calls; });
    }
    EXPECT_FALSE(kept.connected());
    kept.disconnect();
    EXPECT_EQ(calls, 1);
}
