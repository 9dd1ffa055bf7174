/*
 * Runs the main view with its real mediator and model in a small context and checks how the
 * mediator links the stage, the event bus and the view. Events put on the bus must show up as
 * toasts, the loader, the options panel or moving bars, while stage changes must reach the model,
 * an open dialog and the orientation lock. Time is advanced by hand, because a toggle behaves
 * differently while the bars are sliding. Each test calls `start` first, since the view, context,
 * model and mediator exist only after it. The system name given there decides whether finished
 * rotations are watched.
 */
#include "app/view/MainViewMediator.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/events/EditViewEvent.h"
#include "app/events/LoadingOverlayEvent.h"
#include "app/events/ModelEvent.h"
#include "app/events/ToasterEvent.h"
#include "app/events/ToolsMenuEvent.h"
#include "app/lib/components/Toaster.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/model/MainModel.h"
#include "app/view/LoadingOverlay.h"
#include "app/view/TopMenu.h"
#include "app/view/WelcomeView.h"
#include "platform/events/Keyboard.h"
#include "platform/framework/Context.h"
#include "support/MainViewTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using app::MainView;
using app::MainViewMediator;
using platform::StageOrientation;

// The main view's part of the app's wiring: the shared model and the main
// view's mediator, started when the view is attached.
class ShellContext : public platform::Context {
public:
    using Context::Context;

protected:
    // The model is mapped as a singleton so that the instance a test asks the injector for is the
    // one the mediator works on.
    void startup() override {
        injector().mapSingleton<app::MainModel>(
            [this] { return std::make_shared<app::MainModel>(eventBus()); });
        mediatorMap().mapView<MainView, MainViewMediator>();
    }
};

class MainViewMediatorTest : public shell::MainViewShellTest {
protected:
    // The context must exist before the view is added to the stage, because attaching the view is
    // what creates its mediator. A failed ASSERT in here leaves only this method, and the test
    // body would still run on.
    void start(int width = 800, int height = 600, const QString& system = QStringLiteral("Linux 6.1.0")) {
        makeStage(width, height, 160, system);
        view = std::make_shared<MainView>();
        context = std::make_unique<ShellContext>(view);
        stage().stage().addChild(view);
        model = context->injector().getInstance<app::MainModel>();
        mediator = dynamic_cast<MainViewMediator*>(context->mediatorMap().mediatorOf(view.get()));
        ASSERT_TRUE(mediator);
        toasts = context->eventBus().connect<app::ToasterEvent>(
            app::ToasterEvent::SHOW_TOAST, [this](app::ToasterEvent& e) { toastMessages << e.message; });
    }
    // The context is dropped while the view member still holds the view, and before the base
    // fixture takes down its own parts.
    void TearDown() override {
        context.reset();
        shell::MainViewShellTest::TearDown();
    }
    // Builds the event as the exact class E, which matters because listeners on this bus are
    // chosen by event class as well as by type text.
    template <typename E, typename... Args>
    void onBus(Args&&... args) {
        E event(std::forward<Args>(args)...);
        context->eventBus().dispatchEvent(event);
    }
    void toggle() { onBus<app::EditViewEvent>(app::EditViewEvent::TOGGLE_MENU); }
    bool toastShown() const { return view->toaster()->toastMessage()->parent() != nullptr; }

    std::shared_ptr<MainView> view;
    std::unique_ptr<ShellContext> context;
    std::shared_ptr<app::MainModel> model;
    // Borrowed from the context's mediator map, so it must not be used once the context is reset.
    MainViewMediator* mediator = nullptr;
    platform::ListenerConnection toasts;
    QStringList toastMessages;
};

TEST_F(MainViewMediatorTest, CopiesTheWindowSizeIntoTheModelAtOnceAndOnEveryChange) {
    start(640, 480);
    EXPECT_EQ(model->stageWidth, 640);
    EXPECT_EQ(model->stageHeight, 480);
    // Width and height are swapped, so that a mix-up of the two would show in the model.
    stage().stage().setSize(480, 640);
    EXPECT_EQ(model->stageWidth, 480);
    EXPECT_EQ(model->stageHeight, 640);
}

TEST_F(MainViewMediatorTest, AToastOnTheBusIsShownForOneAndAHalfSeconds) {
    start();
    onBus<app::ToasterEvent>(app::ToasterEvent::SHOW_TOAST, QStringLiteral("Hello"));
    EXPECT_EQ(view->toaster()->messageText()->text(), QStringLiteral("Hello"));
    EXPECT_DOUBLE_EQ(view->toaster()->displayTimeMs(), 1500);
}

TEST_F(MainViewMediatorTest, TheLoaderFollowsShowAndHide) {
    start();
    onBus<app::LoadingOverlayEvent>(app::LoadingOverlayEvent::SHOW, QStringLiteral("Opening image..."));
    EXPECT_EQ(view->loadingView()->parent(), view.get());
    EXPECT_EQ(view->loadingView()->textField()->text(), QStringLiteral("Opening image..."));
    onBus<app::LoadingOverlayEvent>(app::LoadingOverlayEvent::HIDE);
    // Hiding takes the loader off the view altogether instead of just making it invisible.
    EXPECT_FALSE(view->loadingView()->parent());
}

TEST_F(MainViewMediatorTest, ShowOptionsOnTheBusOpensThePanel) {
    start();
    onBus<app::ToolsMenuEvent>(app::ToolsMenuEvent::SHOW_OPTIONS);
    EXPECT_TRUE(view->isOptionsOpen());
    // The same type text of another class does not.
    stage().advance(550);
    // The waits on both sides of this close let the panel's slides end, so it is shut and at rest
    // when the next event goes out.
    view->showOptions(false);
    stage().advance(550);
    onBus<platform::Event>(app::ToolsMenuEvent::SHOW_OPTIONS);
    EXPECT_FALSE(view->isOptionsOpen());
}

TEST_F(MainViewMediatorTest, AToggleThatHidesTheBarsLocksTheOrientationWithAToast) {
    start();
    // Long enough for the bars to finish sliding in. At 1700 ms, as a later test uses, they are
    // still moving and a toggle would be ignored.
    stage().advance(2200);
    ASSERT_TRUE(view->isMenuOpen());

    toggle();
    EXPECT_FALSE(view->isMenuOpen());
    EXPECT_TRUE(view->topMenu()->isExtended()) << "the tool buttons drop out";
    EXPECT_TRUE(mediator->orientationLocked());
    EXPECT_EQ(toastMessages, QStringList{QStringLiteral("Orientation Lock: ON")});
    EXPECT_EQ(view->toaster()->messageText()->text(), QStringLiteral("Orientation Lock: ON"));
    // The device asks before it turns, and the locked mediator refuses, so the call returns false
    // and the stage keeps its orientation.
    EXPECT_FALSE(stage().stage().deviceRotated(StageOrientation::RotatedLeft));
    EXPECT_EQ(stage().stage().orientation(), StageOrientation::Default);

    stage().advance(1400);
    EXPECT_TRUE(toastShown());
    // 1400 + 700 = 2100 ms in all, which is past the 1500 ms display time and the fade that
    // follows it.
    stage().advance(700);
    EXPECT_FALSE(toastShown()) << "1.5 s, then the fade-out";

    toggle();
    EXPECT_TRUE(view->isMenuOpen());
    EXPECT_FALSE(mediator->orientationLocked());
    // Still the one message from locking: unlocking shows no toast.
    EXPECT_EQ(toastMessages.size(), 1);
    EXPECT_TRUE(stage().stage().deviceRotated(StageOrientation::RotatedLeft));
}

TEST_F(MainViewMediatorTest, AToggleWhileTheBarsMoveChangesNothingButTheLockFollowsThem) {
    start();
    stage().advance(1700); // the bars are sliding in
    toggle();
    // The lock follows the state the bars really have, not the request. They stay open, so there
    // is neither a lock nor a toast.
    EXPECT_TRUE(view->isMenuOpen());
    EXPECT_FALSE(mediator->orientationLocked());
    EXPECT_TRUE(toastMessages.isEmpty());
}

struct KeyCase {
    const char* name;
    std::uint32_t keyCode;
    bool toggles;
};

class MediatorKeyTest : public MainViewMediatorTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(MediatorKeyTest, TheMenuKeyAndF1ToggleWithoutLocking) {
    start();
    stage().advance(2200);
    stage().key(GetParam().keyCode);
    // The bars are open before the key, so a key that toggles leaves them closed and any other key
    // leaves them open.
    EXPECT_EQ(view->isMenuOpen(), !GetParam().toggles);
    // The keys move the bars without the lock that comes with the toggle event on the bus, so a
    // later rotation is still allowed.
    EXPECT_FALSE(mediator->orientationLocked());
    EXPECT_TRUE(toastMessages.isEmpty());
    EXPECT_TRUE(stage().stage().deviceRotated(StageOrientation::RotatedRight));
}

// The last argument names each test after its row, so the names must be unique and keep to
// characters that gtest accepts in test names.
INSTANTIATE_TEST_SUITE_P(Keys, MediatorKeyTest,
                         testing::Values(KeyCase{"menu", platform::Keyboard::MENU, true},
                                         KeyCase{"f1", platform::Keyboard::F1, true},
                                         KeyCase{"escape", platform::Keyboard::ESCAPE, false},
                                         KeyCase{"letterP", 'P', false}),
                         [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

struct CoveredKeyCase {
    const char* name;
    std::uint32_t keyCode;
    bool byDialog; // else the options panel covers the bars
};

class CoveredBarsKeyTest : public MainViewMediatorTest, public testing::WithParamInterface<CoveredKeyCase> {};

TEST_P(CoveredBarsKeyTest, TheMenuKeyAndF1AreHeldBackWhileSomethingCoversTheBars) {
    const CoveredKeyCase& c = GetParam();
    start();
    stage().advance(2200);
    ASSERT_TRUE(view->isMenuOpen());
    if (c.byDialog) {
        auto dialog = std::make_shared<app::SimpleDialog>();
        app::DialogManager::showDialog(app::DialogType(dialog), QStringLiteral("A message"));
        ASSERT_TRUE(app::DialogManager::isShowing());
    } else {
        view->showOptions(true);
        stage().advance(1000); // the panel in, its slide over
        ASSERT_TRUE(view->isOptionsOpen());
        // A slide in progress would hold the key back as well, so it has to be over for the panel
        // itself to be the cause.
        ASSERT_FALSE(view->isTweening());
    }
    // Read after the cover is up, so that any change the cover itself makes to the bars is not
    // taken for an effect of the key.
    const bool barsShown = view->isMenuOpen();
    stage().stage().keyDown(c.keyCode);
    EXPECT_EQ(view->isMenuOpen(), barsShown);
}

INSTANTIATE_TEST_SUITE_P(Keys, CoveredBarsKeyTest,
                         testing::Values(CoveredKeyCase{"menuUnderADialog", platform::Keyboard::MENU, true},
                                         CoveredKeyCase{"f1UnderADialog", platform::Keyboard::F1, true},
                                         CoveredKeyCase{"menuUnderThePanel", platform::Keyboard::MENU, false},
                                         CoveredKeyCase{"f1UnderThePanel", platform::Keyboard::F1, false}),
                         [](const testing::TestParamInfo<CoveredKeyCase>& info) { return info.param.name; });

TEST_F(MainViewMediatorTest, ASizeChangeClosesALockedDialogAndRunsTheCallback) {
    start();
    int closes = 0;
    app::DialogManager::closeCallback = [&] { ++closes; };
    auto dialog = std::make_shared<app::SizableView>();
    app::DialogManager::showDialog(dialog, {}, {}, true);
    // A tap outside the dialog does not close it while it is locked. The size change below must
    // close it all the same, take the overlay away and run the callback exactly once.
    stage().tap(3, 3);
    ASSERT_TRUE(app::DialogManager::isShowing()) << "locked";
    stage().stage().setSize(600, 800);
    EXPECT_FALSE(app::DialogManager::isShowing());
    EXPECT_FALSE(app::DialogManager::overlay()->parent());
    EXPECT_EQ(closes, 1);
}

TEST_F(MainViewMediatorTest, TheFirstPhotoHidesTheWelcomeViewWhichStaysAttached) {
    start();
    view->showWelcome();
    // Announcing an empty source must not count as a first photo.
    model->setSourceData(nullptr);
    EXPECT_TRUE(view->welcomeView()->visible()) << "no photo yet";
    auto photo = platform::Bitmap::createShared(40, 30);
    ASSERT_TRUE(photo.ok());
    model->setSourceData(photo.value());
    EXPECT_FALSE(view->welcomeView()->visible());
    EXPECT_EQ(view->welcomeView()->parent(), view.get());
}

TEST_F(MainViewMediatorTest, OnAndroidARotationWhileLockedIsSetBack) {
    start(800, 600, QStringLiteral("Android 12"));
    ASSERT_TRUE(app::Devices::onAndroid());
    stage().advance(2200);
    // A rotation before the lock is recorded.
    stage().stage().setOrientation(StageOrientation::RotatedLeft);
    EXPECT_EQ(mediator->currentOrientation(), StageOrientation::RotatedLeft);
    toggle();
    ASSERT_TRUE(mediator->orientationLocked());
    // The system turns the display without asking first; the app turns it back.
    stage().stage().setOrientation(StageOrientation::UpsideDown);
    // The lock returns to the last orientation recorded before it, not to the default: left was
    // recorded, upside down came while locked, and left is restored. The refused turn is not
    // recorded either.
    EXPECT_EQ(stage().stage().orientation(), StageOrientation::RotatedLeft);
    EXPECT_EQ(mediator->currentOrientation(), StageOrientation::RotatedLeft);
}

TEST_F(MainViewMediatorTest, OnAndroidALockBeforeAnyRotationHoldsTheOrientationItFound) {
    start(800, 600, QStringLiteral("Android 12"));
    stage().advance(2200);
    toggle();
    stage().stage().setOrientation(StageOrientation::RotatedRight);
    // No rotation came before the lock, so the orientation to go back to is the one the stage
    // already had.
    EXPECT_EQ(stage().stage().orientation(), StageOrientation::Default);
}

TEST_F(MainViewMediatorTest, ElsewhereFinishedRotationsAreNotWatched) {
    start();
    stage().advance(2200);
    toggle();
    // Sets the orientation directly, without the question that `deviceRotated` asks. Away from
    // Android the lock only answers that question, so this turn stays.
    stage().stage().setOrientation(StageOrientation::RotatedRight);
    EXPECT_EQ(stage().stage().orientation(), StageOrientation::RotatedRight);
}

} // namespace
