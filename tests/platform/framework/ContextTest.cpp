/*
 * Checks when a context starts and in which order its parts come to life, using a headless stage
 * and one journal that the view, the mediators, the command and the context all write to. A
 * context built around a root view starts when that view enters the stage, or when start() is
 * called if the view is already there. Its startup() sets up the mappings, after which the startup
 * command runs.
 */
#include "support/HeadlessStage.h"

#include "platform/display/Sprite.h"
#include "platform/framework/Context.h"
#include "platform/framework/ContextEvent.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

using namespace platform;

namespace {

// Shared by the tests here, so a test must clear it before it builds its context.
QStringList journal;

class RootView : public Sprite {};
class BarView : public Sprite {};

class RootMediator : public ViewMediator<RootView> {
public:
    void onRegister() override {
        journal << QStringLiteral("root mediator (%1 children)").arg(view().numChildren());
    }
};
class BarMediator : public ViewMediator<BarView> {
public:
    void onRegister() override { journal << "bar mediator"; }
};

class StartupCommand : public Command {
public:
    void execute() override {
        // Tests the pointer and not the number behind it: a mapped zero would still count as
        // "there".
        journal << QStringLiteral("startup command, model %1")
                       .arg(injector().getInstance<int>() ? "there" : "missing");
    }
};

class TestContext : public Context {
public:
    using Context::Context;
    int startups = 0;

protected:
    void startup() override {
        ++startups;
        journal << "startup";
        injector().mapValue(std::make_shared<int>(42));
        // The root is on the stage by now, so its mediator is made inside this call. Its entry
        // therefore stands between "startup" and "mapped".
        mediatorMap().mapView<RootView, RootMediator>();
        mediatorMap().mapView<BarView, BarMediator>();
        // Has to be mapped before startup() returns, or the command would miss the event that
        // follows it.
        commandMap().mapEvent<ContextEvent, StartupCommand>(ContextEvent::STARTUP_COMPLETE);
        journal << "mapped";
    }
};

} // namespace

TEST(Context, StartsWhenItsViewEntersTheStageAfterTheViewsOwnHandler) {
    journal.clear();
    support::HeadlessStage stage;
    auto root = std::make_shared<RootView>();
    root->addChild(std::make_shared<BarView>());
    // Added before the context exists, so it comes first in the root's listener order and its
    // entry precedes "startup".
    root->addEventListener("addedToStage", [](Event&) { journal << "view's own handler"; });
    TestContext context(root);
    EXPECT_FALSE(context.started());

    stage.stage().addChild(root);

    EXPECT_TRUE(context.started());
    EXPECT_EQ(journal, (QStringList{"view's own handler", "startup", "root mediator (1 children)", "mapped",
                                    "startup command, model there", "bar mediator"}))
        << "the child already inside the root gets its mediator as its own entry is handled";
}

TEST(Context, StartsOnlyOnce) {
    journal.clear();
    support::HeadlessStage stage;
    auto root = std::make_shared<RootView>();
    TestContext context(root);
    stage.stage().addChild(root);
    stage.stage().removeChild(root.get());
    stage.stage().addChild(root);
    // A start by hand on a context that is already running changes nothing, just like the second
    // entry above.
    context.start();
    EXPECT_EQ(context.startups, 1);
}

TEST(Context, AViewAlreadyOnTheStageStartsWhenAsked) {
    journal.clear();
    support::HeadlessStage stage;
    auto root = std::make_shared<RootView>();
    stage.stage().addChild(root);
    // The root entered before this context could listen for it, so building the context starts
    // nothing and start() has to be called.
    TestContext context(root);
    EXPECT_FALSE(context.started());
    context.start();
    EXPECT_EQ(journal, (QStringList{"startup", "root mediator (0 children)", "mapped",
                                    "startup command, model there"}));
}
