/*
 * Sends events through a chain of four nodes and compares the order in which listeners run. An
 * event passes down through the ancestors in the capture phase, reaches the target, and climbs
 * back up if it bubbles. Most tests call logAll() to record that path as text and add a listener
 * that stops, cancels or changes something on the way. The chain is built by the fixture, so a
 * test only picks the node that dispatches.
 */
#include "support/HeadlessStage.h"

#include "platform/display/Sprite.h"
#include "platform/events/MouseEvent.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace platform;

namespace {

// stage > outer > inner > leaf, every node logging "<name>:<phase>".
struct Tree : ::testing::Test {
    support::HeadlessStage headless;
    std::shared_ptr<Sprite> outer = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> inner = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> leaf = std::make_shared<Sprite>();
    QStringList log;

    Tree() {
        headless.stage().setName("stage");
        outer->setName("outer");
        inner->setName("inner");
        leaf->setName("leaf");
        headless.stage().addChild(outer);
        outer->addChild(inner);
        inner->addChild(leaf);
    }

    // Listed from the stage down. The pointers do not own the nodes, so the list must not be used
    // after a node has been destroyed.
    std::vector<DisplayObject*> nodes() { return {&headless.stage(), outer.get(), inner.get(), leaf.get()}; }

    // Gives each node two listeners. The capture one does not run on the target itself, which is
    // why the expected logs have no "leaf:capture". The other serves both remaining phases and
    // tells them apart by eventPhase().
    void logAll(const QString& type) {
        for (DisplayObject* node : nodes()) {
            node->addEventListener(
                type,
                [this, node](Event& e) {
                    log << node->name() + ":capture";
                    (void)e;
                },
                true);
            node->addEventListener(type, [this, node](Event& e) {
                log << node->name() + (e.eventPhase() == EventPhase::AtTarget ? ":target" : ":bubble");
            });
        }
    }
};

} // namespace

TEST_F(Tree, BubblingEventRunsCaptureTargetBubble) {
    logAll("ping");
    Event e("ping", true);
    leaf->dispatchEvent(e);
    EXPECT_EQ(log, (QStringList{"stage:capture", "outer:capture", "inner:capture", "leaf:target",
                                "inner:bubble", "outer:bubble", "stage:bubble"}));
    // The phase is reset once the dispatch is over, so an event kept by the caller no longer
    // claims to be under way.
    EXPECT_EQ(e.eventPhase(), EventPhase::None);
}

TEST_F(Tree, NonBubblingEventStopsAtTheTarget) {
    logAll("ping");
    Event e("ping", false);
    leaf->dispatchEvent(e);
    EXPECT_EQ(log, (QStringList{"stage:capture", "outer:capture", "inner:capture", "leaf:target"}));
}

TEST_F(Tree, TargetAndCurrentTargetAreReported) {
    // Pairs of target and current target. The first stays the same along the path, while the
    // second follows the node whose listener is running.
    std::vector<std::pair<EventDispatcher*, EventDispatcher*>> seen;
    for (DisplayObject* node : nodes())
        node->addEventListener("ping", [&](Event& e) { seen.emplace_back(e.target(), e.currentTarget()); });
    Event e("ping", true);
    inner->dispatchEvent(e);
    // The event starts at inner, so the leaf below it hears nothing and three of the four nodes
    // report.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0],
              std::make_pair<EventDispatcher*>(inner.get(), static_cast<EventDispatcher*>(inner.get())));
    EXPECT_EQ(seen[1].second, outer.get());
    EXPECT_EQ(seen[2].second, &headless.stage());
    EXPECT_EQ(seen[2].first, inner.get());
}

struct StopCase {
    const char* name;
    bool immediate;
    QStringList expected;
};

class StopPropagation : public Tree, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopPropagation, EndsTheDispatchAtTheRightPoint) {
    // Two bubble listeners on "inner"; the first one stops.
    logAll("ping");
    // The stopping listener is added after logAll(), so by order of registration it would run last
    // on inner. Its priority of 10 puts it ahead of the logging one, without which the two cases
    // could not differ.
    const bool immediate = GetParam().immediate;
    inner->addEventListener(
        "ping",
        [&](Event& e) {
            log << "inner:first";
            if (immediate)
                e.stopImmediatePropagation();
            else
                e.stopPropagation();
        },
        false, 10);
    Event e("ping", true);
    leaf->dispatchEvent(e);
    EXPECT_EQ(log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Phases, StopPropagation,
                         ::testing::Values(
                             // The rest of inner's listeners still run; outer and stage do not.
                             StopCase{"Propagation",
                                      false,
                                      {"stage:capture", "outer:capture", "inner:capture", "leaf:target",
                                       "inner:first", "inner:bubble"}},
                             // Inner's other listener is skipped as well.
                             StopCase{"Immediate",
                                      true,
                                      {"stage:capture", "outer:capture", "inner:capture", "leaf:target",
                                       "inner:first"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tree, StopInCaptureKeepsTheTargetFromHearing) {
    logAll("ping");
    // Added after the logging listener on the same node, so "outer:capture" is written before the
    // stop. Inner, the target and the whole bubble phase are then left out.
    outer->addEventListener(
        "ping", [](Event& e) { e.stopPropagation(); }, true);
    Event e("ping", true);
    leaf->dispatchEvent(e);
    EXPECT_EQ(log, (QStringList{"stage:capture", "outer:capture"}));
}

TEST_F(Tree, PreventDefaultIsReportedForCancelableEventsOnly) {
    // The listener sits on the stage, so the bubbling event must climb the whole tree before it
    // can be cancelled.
    headless.stage().addEventListener("ask", [](Event& e) { e.preventDefault(); });
    Event cancelable("ask", true, true);
    // A false result means that the default was prevented. The third constructor argument decides
    // whether preventDefault() has an effect; the second event lacks it, and its dispatch returns
    // true.
    EXPECT_FALSE(leaf->dispatchEvent(cancelable));
    EXPECT_TRUE(cancelable.isDefaultPrevented());
    Event plain("ask", true, false);
    EXPECT_TRUE(leaf->dispatchEvent(plain));
}

TEST_F(Tree, ClassFilteredListenerOnAnAncestorSeesOnlyItsClass) {
    int mouse = 0;
    int any = 0;
    outer->addEventListener<MouseEvent>(MouseEvent::CLICK, [&](MouseEvent& e) {
        ++mouse;
        EXPECT_EQ(e.stageX, 7);
    });
    outer->addEventListener(MouseEvent::CLICK, [&](Event&) { ++any; });
    // Has the type of a click but is not a MouseEvent, so the filtered listener must be passed
    // over rather than be handed an object of the wrong class. Over both dispatches it counts 1,
    // the unfiltered one 2.
    Event plain(MouseEvent::CLICK, true);
    leaf->dispatchEvent(plain);
    MouseEvent typed(MouseEvent::CLICK);
    typed.stageX = 7;
    leaf->dispatchEvent(typed);
    EXPECT_EQ(mouse, 1);
    EXPECT_EQ(any, 2);
}

TEST_F(Tree, PathIsFrozenWhenTheDispatchBegins) {
    // The target leaves the tree while the event is in flight: the ancestors
    // it had still hear the bubble phase, and nothing is destroyed under it.
    std::weak_ptr<Sprite> leafWatch = leaf;
    // Registered before logAll(), which needs the leaf to be alive still. Between them these two
    // statements drop the tree's reference and the fixture's.
    leaf->addEventListener("ping", [&](Event&) {
        inner->removeChild(leaf.get());
        leaf.reset();
    });
    logAll("ping");
    Event e("ping", true);
    // The temporary from lock() owns the leaf until the end of this statement. The expiry check
    // below then shows that the dispatch left no reference behind.
    leafWatch.lock()->dispatchEvent(e);
    EXPECT_TRUE(log.contains("outer:bubble"));
    EXPECT_TRUE(log.contains("stage:bubble"));
    EXPECT_TRUE(leafWatch.expired());
}

TEST_F(Tree, ListenerAddedToAnAncestorAtTheTargetHearsTheBubble) {
    int late = 0;
    // The path of an event is fixed at the start, but the listeners on it are not, and this test
    // and the next cover that from both sides.
    leaf->addEventListener(
        "ping", [&](Event&) { outer->addEventListener("ping", [&](Event&) { ++late; }); }, false);
    Event first("ping", true);
    leaf->dispatchEvent(first);
    // The ancestor's list is read when the event reaches it, so the listener
    // added at the target already hears the bubble phase of the same event.
    EXPECT_EQ(late, 1);
}

TEST_F(Tree, AncestorListenerRemovedAtTheTargetDoesNotRun) {
    int ran = 0;
    const ListenerId id = outer->addEventListener("ping", [&](Event&) { ++ran; });
    // Outer's turn comes only in the bubble phase, after the target, so its listener is already
    // gone when the event arrives.
    leaf->addEventListener("ping", [&](Event&) { outer->removeEventListener(id); });
    Event e("ping", true);
    leaf->dispatchEvent(e);
    EXPECT_EQ(ran, 0);
}
