/*
 * Follows mediators through the life of their views on a headless stage, where the test decides
 * when a frame passes. A mapped view gets its mediator when it enters the stage under the root;
 * leaving is settled only by the next frame, so a view that comes back at once keeps the one it
 * has. Mediators write to a static journal and count themselves as they are made and destroyed,
 * which lets the tests check both order and lifetime.
 */
#include "support/HeadlessStage.h"

#include "platform/display/Sprite.h"
#include "platform/framework/MediatorMap.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

using namespace platform;

namespace {

class RootView : public Sprite {};
class PanelView : public Sprite {};
// Gets no row of its own, so it shows whether the row for PanelView also catches derived classes.
class WidePanelView : public PanelView {};

struct ToolEvent : Event {
    using Event::Event;
};
struct Model {
    QString name = QStringLiteral("the model");
};

struct Journal {
    static inline QStringList entries;
    // Raised and lowered by the mediator itself and not reset in SetUp. A test that expects 1
    // therefore also depends on the mediators of earlier tests having been destroyed.
    static inline int alive = 0;
};

class PanelMediator : public ViewMediator<PanelView> {
public:
    PanelMediator() { ++Journal::alive; }
    ~PanelMediator() override { --Journal::alive; }

    void onRegister() override {
        Journal::entries << "register " + view().name() + " with " + (_model ? _model->name : "nothing");
        // Listens on the bus, while the next call listens on the view for the same type string.
        // The two prefixes in the journal tell which way an event came in.
        addContextListener<ToolEvent>(
            "toolChanged", [this](ToolEvent&) { Journal::entries << "bus toolChanged at " + view().name(); });
        addViewListener("toolChanged",
                        [this](Event&) { Journal::entries << "view toolChanged at " + view().name(); });
    }
    void onRemove() override { Journal::entries << "remove " + view().name(); }

protected:
    // Runs before onRegister, which writes the model's name. Without a mapped Model the entry
    // would end in "nothing".
    void inject(Injector& injector) override { _model = injector.getInstance<Model>(); }

private:
    std::shared_ptr<Model> _model;
};

class RootMediator : public ViewMediator<RootView> {
public:
    void onRegister() override { Journal::entries << "register root"; }
};

std::shared_ptr<PanelView> panelNamed(const QString& name) {
    auto panel = std::make_shared<PanelView>();
    // The name has to be set before the panel is added, because onRegister already writes it while
    // the panel enters.
    panel->setName(name);
    return panel;
}

class MediatorMapTest : public testing::Test {
protected:
    void SetUp() override {
        Journal::entries.clear();
        // The map is a member and so exists already when the root enters here, but it has no rows
        // yet. Tests add them afterwards, with the root on the stage.
        stage.stage().addChild(root);
        injector.mapValue(std::make_shared<Model>());
    }

    void busTool() {
        ToolEvent event("toolChanged");
        bus.dispatchEvent(event);
    }

    // The order of these members matters: the map is built last from the ones before it and is
    // destroyed first.
    support::HeadlessStage stage;
    EventBus bus;
    Injector injector;
    std::shared_ptr<RootView> root = std::make_shared<RootView>();
    MediatorMap map{bus, injector, root};
};

} // namespace

TEST_F(MediatorMapTest, AViewOfTheExactMappedClassGetsAMediatorWhenItEntersUnderTheRoot) {
    map.mapView<PanelView, PanelMediator>();

    auto inside = panelNamed("inside");
    auto holder = std::make_shared<Sprite>();
    root->addChild(holder);
    // The panel sits one level below the root's own children, so being anywhere under the root is
    // enough.
    holder->addChild(inside);
    auto outside = panelNamed("outside");
    stage.stage().addChild(outside);
    auto wide = std::make_shared<WidePanelView>();
    root->addChild(wide);

    EXPECT_NE(map.mediatorOf(inside.get()), nullptr);
    EXPECT_EQ(map.mediatorOf(outside.get()), nullptr) << "on the stage, but not under the root view";
    EXPECT_EQ(map.mediatorOf(wide.get()), nullptr) << "a derived class is not the mapped class";
    EXPECT_EQ(map.mediatorCount(), 1u);
    EXPECT_EQ(Journal::entries, QStringList{"register inside with the model"});
}

TEST_F(MediatorMapTest, TheRootViewOnTheStageGetsItsMediatorWhenItsRowIsMapped) {
    // No further entry of the root is to come, so the mediator must be made by this call itself.
    map.mapView<RootView, RootMediator>();
    EXPECT_NE(map.mediatorOf(root.get()), nullptr);
    EXPECT_EQ(Journal::entries, QStringList{"register root"});
}

TEST_F(MediatorMapTest, ASecondRowForTheSameViewClassIsRefused) {
    map.mapView<PanelView, PanelMediator>();
    map.mapView<PanelView, PanelMediator>();
    root->addChild(panelNamed("panel"));
    EXPECT_EQ(map.mediatorCount(), 1u);
    // Counts living mediators and not just the map's entries, so a second one built and kept
    // elsewhere would show up too.
    EXPECT_EQ(Journal::alive, 1);
}

TEST_F(MediatorMapTest, DetachAndReattachWithinOneFrameKeepsTheMediator) {
    map.mapView<PanelView, PanelMediator>();
    auto panel = panelNamed("panel");
    root->addChild(panel);
    // Kept to compare addresses later. The single "register" entry in the journal also rules out a
    // new mediator that happens to have the same address.
    Mediator* before = map.mediatorOf(panel.get());
    // Puts the first entry into an earlier frame, so the detach and reattach below share a frame
    // of their own.
    stage.frames(1);

    root->removeChild(panel.get());
    root->addChild(panel);
    // Gives the pending removal time to be settled. Had the detach counted, the mediator would be
    // gone by now.
    stage.frames(2);

    EXPECT_EQ(map.mediatorOf(panel.get()), before);
    EXPECT_EQ(Journal::entries, QStringList{"register panel with the model"});
    Journal::entries.clear();
    busTool();
    EXPECT_EQ(Journal::entries, QStringList{"bus toolChanged at panel"}) << "its listeners stayed";
}

TEST_F(MediatorMapTest, AViewGoneByTheNextFrameLosesItsMediatorAndAllItsListeners) {
    map.mapView<PanelView, PanelMediator>();
    auto panel = panelNamed("panel");
    root->addChild(panel);
    root->removeChild(panel.get());
    EXPECT_NE(map.mediatorOf(panel.get()), nullptr) << "it might still come back in this frame";

    stage.frames(1);

    EXPECT_EQ(map.mediatorOf(panel.get()), nullptr);
    EXPECT_EQ(Journal::alive, 0);
    Journal::entries.clear();
    busTool();
    Event onView("toolChanged");
    // Sent straight to the panel, which is still alive in this test. It shows that the listener on
    // the view went with the mediator, as the one on the bus did.
    panel->dispatchEvent(onView);
    EXPECT_TRUE(Journal::entries.isEmpty()) << Journal::entries.join(", ").toStdString();
}

TEST_F(MediatorMapTest, AViewInsideARemovedContainerLosesItsMediator) {
    map.mapView<PanelView, PanelMediator>();
    auto holder = std::make_shared<Sprite>();
    auto panel = panelNamed("nested");
    holder->addChild(panel);
    root->addChild(holder);
    // The panel keeps its parent here; only the container leaves. What counts is that the panel is
    // no longer on the stage.
    root->removeChild(holder.get());
    stage.frames(1);
    EXPECT_EQ(map.mediatorOf(panel.get()), nullptr);
    EXPECT_EQ(Journal::entries, (QStringList{"register nested with the model", "remove nested"}));
}

TEST_F(MediatorMapTest, EveryOpeningAcrossFramesGetsANewMediator) {
    map.mapView<PanelView, PanelMediator>();
    auto panel = panelNamed("options");
    for (int opening = 0; opening < 2; ++opening) {
        root->addChild(panel);
        stage.frames(3);
        root->removeChild(panel.get());
        // This frame settles the removal before the next round adds the panel again. Without it
        // the second opening would keep the first mediator, and the journal would hold one
        // "register" and not two.
        stage.frames(1);
    }
    EXPECT_EQ(Journal::entries, (QStringList{"register options with the model", "remove options",
                                             "register options with the model", "remove options"}));
    EXPECT_EQ(Journal::alive, 0);
}

TEST_F(MediatorMapTest, AViewsOwnEventReachesOnlyItsMediatorNeverTheBus) {
    map.mapView<PanelView, PanelMediator>();
    auto panel = panelNamed("tools");
    root->addChild(panel);
    int busListener = 0;
    bus.addEventListener("toolChanged", [&](Event&) { ++busListener; });

    // Has the same class and type that the mediator listens for on the bus, so the place of
    // dispatch is the one thing that separates the two listeners.
    ToolEvent fromView("toolChanged");
    panel->dispatchEvent(fromView);
    EXPECT_EQ(Journal::entries, (QStringList{"register tools with the model", "view toolChanged at tools"}));
    EXPECT_EQ(busListener, 0);

    Journal::entries.clear();
    busTool();
    EXPECT_EQ(Journal::entries, QStringList{"bus toolChanged at tools"}) << "the view did not hear the bus";
    EXPECT_EQ(busListener, 1);
}

TEST_F(MediatorMapTest, TheRootViewLeavingTheStageLosesItsMediatorByTheNextFrame) {
    map.mapView<RootView, RootMediator>();
    map.mapView<PanelView, PanelMediator>();
    root->addChild(panelNamed("child"));
    // Takes the child off the stage along with the root, so one removal has to end two mediators.
    stage.stage().removeChild(root.get());
    stage.frames(1);
    EXPECT_EQ(map.mediatorCount(), 0u);
    stage.stage().addChild(root);
    // The rows outlive the mediators: nothing is mapped again, and the count is back at two
    // without waiting for a frame.
    EXPECT_EQ(map.mediatorCount(), 2u) << "both enter again and get new mediators";
}
