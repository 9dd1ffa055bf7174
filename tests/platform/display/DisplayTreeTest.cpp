/*
 * Exercises adding, moving and removing children, who keeps a child alive, and the events these
 * operations send. Parents own their children through shared pointers, while a child's link to its
 * parent does not keep the parent alive. The event tests attach listeners first, then make one
 * tree operation and compare the exact order of what was heard. Objects under a headless stage
 * also get the stage events; trees without a stage get only "added" and "removed".
 */
#include "support/HeadlessStage.h"

#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/events/EventTypes.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace platform;

namespace {

std::shared_ptr<Sprite> named(const char* name) {
    auto sprite = std::make_shared<Sprite>();
    sprite->setName(QString::fromLatin1(name));
    return sprite;
}

// Records "<type>:<object name>" for the tree events on every object given.
struct TreeEventLog {
    QStringList entries;
    // The listeners hold this log and the object by reference, so both must exist whenever one of
    // these events is sent. The type is read from the event, which lets the same listener body
    // serve all four.
    void watch(DisplayObject& object) {
        for (const QString& type : {EventTypes::ADDED, EventTypes::REMOVED, EventTypes::ADDED_TO_STAGE,
                                    EventTypes::REMOVED_FROM_STAGE}) {
            object.addEventListener(type, [this, &object](Event& e) {
                // Bubbling "added"/"removed" reach ancestors too; log only at the target.
                if (e.target() == &object) entries << e.type() + ":" + object.name();
            });
        }
    }
};

} // namespace

TEST(DisplayTree, IndicesFollowAddRemoveAndReorder) {
    auto parent = named("parent");
    auto a = named("a"), b = named("b"), c = named("c");
    parent->addChild(a);
    parent->addChild(c);
    // The order goes a, c, then a, b, c with this insertion. Moving a to index 2 gives b, c, a,
    // and adding b again gives c, a, b, so the later removal at index 0 takes c.
    ASSERT_EQ(parent->addChildAt(b, 1), b);
    EXPECT_EQ(parent->numChildren(), 3);
    EXPECT_EQ(parent->getChildIndex(b.get()), 1);
    EXPECT_EQ(parent->getChildByName("c"), c);
    EXPECT_EQ(b->parent(), parent.get());

    EXPECT_TRUE(parent->setChildIndex(a.get(), 2));
    EXPECT_EQ(parent->getChildAt(0), b);
    EXPECT_EQ(parent->getChildAt(2), a);
    // Adding a present child again moves it to the top.
    parent->addChild(b);
    EXPECT_EQ(parent->getChildAt(2), b);

    EXPECT_EQ(parent->removeChildAt(0), c);
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(parent->numChildren(), 2);
}

TEST(DisplayTree, RefusesCyclesAndBadIndices) {
    auto top = named("top");
    auto middle = named("middle");
    auto leaf = named("leaf");
    top->addChild(middle);
    middle->addChild(leaf);

    // Adding an ancestor below its own descendant would close a loop of owners and endless parent
    // walks. The call returns null and leaves both objects where they were.
    EXPECT_EQ(leaf->addChild(top), nullptr);
    EXPECT_EQ(middle->addChild(middle), nullptr);
    EXPECT_EQ(top->parent(), nullptr);
    // The top has one child, so index 5 lies beyond the end. It is refused, not clamped to the
    // last place.
    EXPECT_EQ(top->addChildAt(named("x"), 5), nullptr);
    EXPECT_EQ(top->removeChildAt(3), nullptr);
    EXPECT_EQ(top->getChildAt(-1), nullptr);
    EXPECT_EQ(top->removeChild(leaf.get()), nullptr); // not a direct child
    // Unlike removeChild(), which accepts direct children only, contains() looks through the whole
    // subtree.
    EXPECT_TRUE(top->contains(leaf.get()));
    EXPECT_FALSE(leaf->contains(top.get()));
}

TEST(DisplayTree, RemovedChildSurvivesAndCanBeAddedAgain) {
    auto parent = named("parent");
    // A weak pointer observes the child's lifetime without extending it, so expiry shows exactly
    // when the last owner let go.
    std::weak_ptr<Sprite> watch;
    {
        auto child = named("child");
        watch = child;
        parent->addChild(child);
    }
    auto taken = parent->removeChildAt(0); // the caller now holds the only reference
    ASSERT_FALSE(watch.expired());
    auto other = named("other");
    other->addChild(taken);
    EXPECT_EQ(taken->parent(), other.get());
    taken.reset();
    EXPECT_FALSE(watch.expired()); // held by its new parent
    other.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(DisplayTree, ReparentingTakesTheChildFromItsOldParent) {
    auto first = named("first");
    auto second = named("second");
    auto child = named("child");
    first->addChild(child);
    TreeEventLog log;
    log.watch(*child);
    second->addChild(child);
    EXPECT_EQ(first->numChildren(), 0);
    EXPECT_EQ(child->parent(), second.get());
    // The child leaves the old parent before it joins the new one. Neither parent is on a stage,
    // so no stage events come between.
    EXPECT_EQ(log.entries, (QStringList{"removed:child", "added:child"}));
}

TEST(DisplayTree, AddedToStageReachesTheSubtreeParentsFirst) {
    support::HeadlessStage headless;
    auto branch = named("branch");
    auto leafA = named("leafA");
    auto twig = named("twig");
    auto leafB = named("leafB");
    branch->addChild(leafA);
    branch->addChild(twig);
    twig->addChild(leafB);
    TreeEventLog log;
    for (auto* o : std::initializer_list<DisplayObject*>{branch.get(), leafA.get(), twig.get(), leafB.get()})
        log.watch(*o);

    headless.stage().addChild(branch);
    // Only the branch gets a new parent, hence a single "added". The stage event then visits an
    // object before its children and finishes one child before the next, so leafB comes after
    // twig.
    EXPECT_EQ(log.entries, (QStringList{"added:branch", "addedToStage:branch", "addedToStage:leafA",
                                        "addedToStage:twig", "addedToStage:leafB"}));
    EXPECT_EQ(leafB->stage(), &headless.stage());
}

TEST(DisplayTree, RemovedFromStageComesBeforeTheRemoval) {
    support::HeadlessStage headless;
    auto branch = named("branch");
    auto leaf = named("leaf");
    branch->addChild(leaf);
    headless.stage().addChild(branch);

    bool leafStillOnStage = false;
    // Records what stage() answers during the event. A listener that cleans up can still reach the
    // stage at that point, although the link is gone once removeChild() returns.
    leaf->addEventListener(EventTypes::REMOVED_FROM_STAGE,
                           [&](Event&) { leafStillOnStage = leaf->stage() == &headless.stage(); });
    TreeEventLog log;
    log.watch(*branch);
    log.watch(*leaf);
    headless.stage().removeChild(branch.get());

    EXPECT_TRUE(leafStillOnStage);
    EXPECT_EQ(log.entries,
              (QStringList{"removed:branch", "removedFromStage:branch", "removedFromStage:leaf"}));
    EXPECT_EQ(leaf->stage(), nullptr);
    EXPECT_EQ(branch->parent(), nullptr);
}

TEST(DisplayTree, NoStageEventsOffTheStage) {
    // Named "root" but never put on a stage, so its child gains and loses a parent without any
    // stage event.
    auto offStage = named("root");
    auto child = named("child");
    TreeEventLog log;
    log.watch(*child);
    offStage->addChild(child);
    offStage->removeChild(child.get());
    EXPECT_EQ(log.entries, (QStringList{"added:child", "removed:child"}));
}

TEST(DisplayTree, AddedBubblesToAncestors) {
    auto top = named("top");
    auto middle = named("middle");
    top->addChild(middle);
    QStringList seen;
    top->addEventListener(EventTypes::ADDED,
                          [&](Event& e) { seen << static_cast<DisplayObject*>(e.target())->name(); });
    // The new sprite is two levels below the listener, so its name can only arrive by bubbling
    // through the middle one.
    middle->addChild(named("new"));
    EXPECT_EQ(seen, QStringList{"new"});
}

TEST(DisplayTree, ListenerThatRemovesAChildDuringAddedToStageStopsItsSubtreeWalk) {
    support::HeadlessStage headless;
    auto branch = named("branch");
    auto leaf = named("leaf");
    branch->addChild(leaf);
    // Runs while the stage event is still on its way down the branch, before it gets to the leaf.
    // The walk has to cope with a child list that changes under it and must skip a child that is
    // gone.
    branch->addEventListener(EventTypes::ADDED_TO_STAGE, [&](Event&) { branch->removeChild(leaf.get()); });
    int leafAdded = 0;
    leaf->addEventListener(EventTypes::ADDED_TO_STAGE, [&](Event&) { ++leafAdded; });
    headless.stage().addChild(branch);
    EXPECT_EQ(leafAdded, 0);
    EXPECT_EQ(branch->numChildren(), 0);
}

TEST(DisplayTree, RemoveChildrenTakesARange) {
    auto parent = named("parent");
    for (const char* n : {"a", "b", "c", "d"})
        parent->addChild(named(n));
    // Both ends of the range are included: 1 to 2 takes b and c and leaves a and d. Without
    // arguments the whole list goes.
    parent->removeChildren(1, 2);
    ASSERT_EQ(parent->numChildren(), 2);
    EXPECT_EQ(parent->getChildAt(0)->name(), "a");
    EXPECT_EQ(parent->getChildAt(1)->name(), "d");
    parent->removeChildren();
    EXPECT_EQ(parent->numChildren(), 0);
}

TEST(DisplayTree, DestroyedParentLeavesChildrenOrphaned) {
    auto child = named("child");
    {
        auto parent = named("parent");
        parent->addChild(child);
    }
    // The test still owns the child, so it outlives the parent. Its parent link must be cleared by
    // then, or it would point at a destroyed object.
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(child->stage(), nullptr);
}

TEST(DisplayTree, CaptureListenerOnAnAncestorSeesEachObjectJoinTheStage) {
    // How a mediator map learns of every view that enters the tree under its root.
    support::HeadlessStage headless;
    auto root = named("root");
    headless.stage().addChild(root);
    QStringList joined;
    // The final argument asks for the capture phase, which passes through ancestors even for
    // events that do not bubble. The root joined before this listener existed, so its own name is
    // not in the list.
    root->addEventListener(
        EventTypes::ADDED_TO_STAGE,
        [&](Event& e) { joined << static_cast<DisplayObject*>(e.target())->name(); }, true);
    auto view = named("view");
    view->addChild(named("part"));
    root->addChild(view);
    EXPECT_EQ(joined, (QStringList{"view", "part"}));
}
