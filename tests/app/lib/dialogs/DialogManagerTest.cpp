/*
 * Checks the life of a dialog under the static DialogManager, which keeps at most one dialog above
 * an overlay in a root sprite. It has to be initialised with the root before it shows anything.
 * Showing a dialog first closes the open one, and a close removes the dialog, runs the close
 * callback and then takes the overlay away. The tests close dialogs by call, by overlay click and
 * by the dialog's own events, and also cover scaling, centring, blocked presses and failed shows.
 */
#include "app/lib/dialogs/DialogManager.h"
#include "app/dialogs/HelpDialog.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/lib/dialogs/DialogEvent.h"
#include "app/lib/utils/SpriteUtils.h"
#include "platform/events/MouseEvent.h"
#include "support/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using app::DialogManager;
using app::DialogType;

// A dialog of a known drawn size.
class BoxDialog : public app::SizableView {
public:
    // The drawn rectangle gives the view its size. The default arguments also let the class form
    // create a box without being told a size.
    explicit BoxDialog(double width = 200, double height = 100) {
        graphics().beginFill(0x336699);
        graphics().drawRect(0, 0, width, height);
        graphics().endFill();
    }
};

class DialogManagerTest : public shell::ShellTest {
protected:
    void SetUp() override {
        makeStage(800, 600);
        root = std::make_shared<platform::Sprite>();
        // The root goes on the stage before init, which is expected to pick up the 800 × 600
        // window.
        stage().stage().addChild(root);
        DialogManager::init(root);
    }

    int closes = 0;
    std::shared_ptr<platform::Sprite> root;
};

TEST_F(DialogManagerTest, InitTakesTheWindowSizeAndMakesTheOverlay) {
    EXPECT_EQ(DialogManager::viewWidth(), 800);
    EXPECT_EQ(DialogManager::viewHeight(), 600);
    ASSERT_TRUE(DialogManager::overlay());
    // Init creates the overlay but does not attach it; it joins the root when a dialog is shown.
    EXPECT_FALSE(DialogManager::overlay()->parent());
}

TEST_F(DialogManagerTest, ShowsOneDialogCentredOverTheStretchedOverlay) {
    // Set before showing, so the 200 × 100 box is placed by its scaled size of 300 × 150. The
    // overlay is stretched to the view and must not grow by this factor.
    DialogManager::viewScale = 1.5;
    const auto dialog = DialogManager::showDialog(std::make_shared<BoxDialog>());
    ASSERT_TRUE(dialog);
    ASSERT_EQ(root->numChildren(), 2);
    EXPECT_EQ(root->getChildAt(0), DialogManager::overlay());
    EXPECT_EQ(root->getChildAt(1), dialog);
    EXPECT_DOUBLE_EQ(DialogManager::overlay()->width(), 800);
    EXPECT_DOUBLE_EQ(DialogManager::overlay()->height(), 600);
    EXPECT_DOUBLE_EQ(dialog->scaleX(), 1.5);
    EXPECT_EQ(dialog->x(), 250); // (800 − 300) >> 1
    EXPECT_EQ(dialog->y(), 225); // (600 − 150) >> 1
}

TEST_F(DialogManagerTest, ADialogOfItsOwnScaleKeepsItWithoutAutoScale) {
    DialogManager::viewScale = 2;
    auto own = std::make_shared<BoxDialog>();
    own->setScale(0.5);
    // The fourth argument is the lock and the fifth the automatic scaling. With scaling left on,
    // the view scale of 2 would apply instead of 0.5.
    DialogManager::showDialog(own, {}, {}, false, false);
    EXPECT_DOUBLE_EQ(own->scaleX(), 0.5);
}

TEST_F(DialogManagerTest, ANewDialogClosesTheFirstAndRunsTheCallbackForIt) {
    const auto first = DialogManager::showDialog(std::make_shared<BoxDialog>());
    bool firstGoneWhenCalled = false;
    // Set after the first dialog is open, so the single count belongs to its closing. The flag is
    // sampled inside the callback to catch the order of removal.
    DialogManager::closeCallback = [&] {
        ++closes;
        firstGoneWhenCalled = !first->parent();
    };
    const auto second = DialogManager::showDialog(DialogType::ofClass<BoxDialog>());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(firstGoneWhenCalled);
    EXPECT_EQ(root->numChildren(), 2) << "one overlay and one dialog";
    EXPECT_EQ(root->getChildAt(1), second);
    EXPECT_NE(first, second);
}

// Both pointers are held, so the first box stays alive after it is closed and its address cannot
// be reused for the second.
TEST_F(DialogManagerTest, TheClassFormMakesANewInstanceEachTime) {
    const auto a = DialogManager::showDialog(DialogType::ofClass<BoxDialog>());
    const auto b = DialogManager::showDialog(DialogType::ofClass<BoxDialog>());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(dynamic_cast<BoxDialog*>(b.get()));
}

TEST_F(DialogManagerTest, ACallbackThatStaysSetRunsAtEveryCloseAndNotWithoutADialog) {
    DialogManager::closeCallback = [&] { ++closes; };
    DialogManager::removeDialogs();
    EXPECT_EQ(closes, 0) << "nothing was shown";
    DialogManager::showDialog(std::make_shared<BoxDialog>());
    DialogManager::removeDialogs();
    // The second call finds no dialog and must not run the callback again.
    DialogManager::removeDialogs();
    EXPECT_EQ(closes, 1);
    DialogManager::showDialog(std::make_shared<BoxDialog>());
    DialogManager::removeDialogs();
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(root->numChildren(), 0);
}

TEST_F(DialogManagerTest, TheCallbackRunsAfterTheDialogGoesAndBeforeTheOverlayGoes) {
    const auto dialog = DialogManager::showDialog(std::make_shared<BoxDialog>());
    // Both flags start at the opposite of what is expected, so the test also fails if the callback
    // never runs.
    bool dialogAttached = true;
    bool overlayAttached = false;
    DialogManager::closeCallback = [&] {
        dialogAttached = dialog->parent() != nullptr;
        overlayAttached = DialogManager::overlay()->parent() != nullptr;
    };
    DialogManager::removeDialogs();
    EXPECT_FALSE(dialogAttached);
    EXPECT_TRUE(overlayAttached);
}

TEST_F(DialogManagerTest, ACallbackMayClearItselfWhileItRuns) {
    // The count is raised before the assignment, because the assignment replaces the very callable
    // that is running. The second showDialog closes the first box and uses the callback up; the
    // last close finds none.
    DialogManager::closeCallback = [&] {
        ++closes;
        DialogManager::closeCallback = nullptr;
    };
    DialogManager::showDialog(std::make_shared<BoxDialog>());
    DialogManager::showDialog(std::make_shared<BoxDialog>());
    DialogManager::removeDialogs();
    EXPECT_EQ(closes, 1);
}

TEST_F(DialogManagerTest, AnOverlayClickClosesAnUnlockedDialogOnly) {
    DialogManager::closeCallback = [&] { ++closes; };
    DialogManager::showDialog(std::make_shared<BoxDialog>(), {}, {}, true);
    // The box covers x 300 to 500 and y 250 to 350, so this point lies on the overlay.
    stage().tap(10, 10);
    EXPECT_TRUE(DialogManager::isShowing()) << "locked";
    EXPECT_EQ(closes, 0);

    // A lock stops overlay clicks but not replacement: showing another dialog still closes the
    // locked one.
    DialogManager::showDialog(std::make_shared<BoxDialog>());
    EXPECT_EQ(closes, 1);
    stage().tap(10, 10);
    EXPECT_FALSE(DialogManager::isShowing());
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(DialogManager::overlay()->parent());
}

TEST_F(DialogManagerTest, ALockedDialogClosesOnItsOwnCancel) {
    const auto dialog = DialogManager::showDialog(std::make_shared<BoxDialog>(), {}, {}, true);
    app::DialogEvent cancel(app::DialogEvent::CANCEL);
    dialog->dispatchEvent(cancel);
    EXPECT_FALSE(DialogManager::isShowing());
    // Its cancel listener went with it.
    DialogManager::closeCallback = [&] { ++closes; };
    // The dialog is attached again by hand and sends the same event once more. With a leftover
    // listener this would count as another close.
    root->addChild(dialog);
    dialog->dispatchEvent(cancel);
    EXPECT_EQ(closes, 0);
}

TEST_F(DialogManagerTest, AWindowSizeChangeStretchesTheOverlayAndRecentresTheDialog) {
    // Closing on a size change is the main view mediator's (MainViewTest).
    const auto dialog = DialogManager::showDialog(std::make_shared<BoxDialog>(), {}, {}, true);
    // The new view gives x = (400 − 200) >> 1 and y = (300 − 100) >> 1, both 100, without the
    // dialog being shown again.
    stage().stage().setSize(400, 300);
    EXPECT_EQ(DialogManager::viewWidth(), 400);
    EXPECT_EQ(dialog->x(), 100);
    EXPECT_EQ(dialog->y(), 100);
    EXPECT_DOUBLE_EQ(DialogManager::overlay()->width(), 400);
}

// The shift rounds down: −201 >> 1 is −101, where a division by 2 would give −100. The negative
// offset is kept and not clamped to 0.
TEST_F(DialogManagerTest, ADialogLargerThanTheViewIsCentredAtANegativeOffset) {
    const auto dialog = DialogManager::showDialog(std::make_shared<BoxDialog>(1001, 700));
    EXPECT_EQ(dialog->x(), -101); // (800 − 1001) >> 1
    EXPECT_EQ(dialog->y(), -50);
}

// While a dialog is open, presses are stopped before they reach listeners on the stage, yet the
// dialog's own listeners still get them.
TEST_F(DialogManagerTest, PressesReachTheDialogButNoListenerOnTheDisplayRoot) {
    int rootPresses = 0;
    int dialogPresses = 0;
    auto rootListener =
        stage().stage().connect(platform::MouseEvent::MOUSE_DOWN, [&](platform::Event&) { ++rootPresses; });
    const auto dialog = DialogManager::showDialog(std::make_shared<BoxDialog>(), {}, {}, true);
    auto dialogListener =
        dialog->connect(platform::MouseEvent::MOUSE_DOWN, [&](platform::Event&) { ++dialogPresses; });

    stage().tap(400, 300); // on the dialog
    stage().tap(5, 5);     // on the overlay
    EXPECT_EQ(dialogPresses, 1);
    EXPECT_EQ(rootPresses, 0);

    DialogManager::removeDialogs();
    stage().tap(5, 5);
    EXPECT_EQ(rootPresses, 1) << "the blocking ends with the dialog";
}

TEST_F(DialogManagerTest, ASimpleDialogGetsTheMessageAndAnEmptyOneToo) {
    const auto dialog = std::make_shared<app::SimpleDialog>();
    DialogManager::showDialog(dialog, QStringLiteral("Woops, unable to open image. "));
    EXPECT_EQ(dialog->message()->text(), QStringLiteral("Woops, unable to open image. "));
    // Shows the same object again without a message, so the earlier text has to be cleared and not
    // left standing.
    DialogManager::showDialog(dialog);
    EXPECT_EQ(dialog->message()->text(), QString());
}

TEST_F(DialogManagerTest, BeforeInitNothingIsShown) {
    // Undoes the init done in SetUp.
    DialogManager::reset();
    // The capture has to exist before the call whose message it records.
    shell::LogCapture log;
    EXPECT_FALSE(DialogManager::showDialog(std::make_shared<BoxDialog>()));
    EXPECT_EQ(log.startingWith(QStringLiteral("[DialogManager]")),
              QStringList{QStringLiteral(
                  "[DialogManager] 'rootView' is undefined, make sure you called DialogManaer.init(root)")});
    DialogManager::removeDialogs(); // safe without init
}

TEST_F(DialogManagerTest, NoDialogForTheTypeLeavesNothingDimmedOrBlocked) {
    int rootPresses = 0;
    auto rootListener =
        stage().stage().connect(platform::MouseEvent::MOUSE_DOWN, [&](platform::Event&) { ++rootPresses; });
    DialogManager::showDialog(std::make_shared<BoxDialog>());
    DialogManager::closeCallback = [&] { ++closes; };
    shell::LogCapture log;
    // The null pointer is noticed only after the open dialog has been closed, so its callback runs
    // once. The overlay and the press blocking must then be undone as well.
    EXPECT_FALSE(DialogManager::showDialog(std::shared_ptr<BoxDialog>()));
    EXPECT_EQ(log.startingWith(QStringLiteral("[DialogManager]")),
              QStringList{QStringLiteral("[DialogManager] Error: Unable to find dialog for type: null")});
    EXPECT_EQ(closes, 1) << "only for the dialog that was open";
    EXPECT_EQ(root->numChildren(), 0) << "the overlay is taken down again";
    stage().tap(5, 5);
    EXPECT_EQ(rootPresses, 1) << "presses are not blocked any more";
}

// One screen for the help dialog; `expected` is the resulting scale with the view scale already
// multiplied in.
struct HelpScaleCase {
    const char* name;
    int width, height;
    double dpi;
    double viewScale;
    double expected;
};

// ShellTest already brings in the test base class, so the parameter comes through the interface
// class and not through TestWithParam.
class HelpScaleTest : public shell::ShellTest, public testing::WithParamInterface<HelpScaleCase> {};

TEST_P(HelpScaleTest, TheHelpHasItsOwnScaleOnDenseScreensAndSmallViews) {
    const HelpScaleCase& c = GetParam();
    makeStage(c.width, c.height, c.dpi);
    auto root = std::make_shared<platform::Sprite>();
    stage().stage().addChild(root);
    DialogManager::init(root);
    // Has to be set before the dialog is shown, as the help's factor is applied on top of it.
    DialogManager::viewScale = c.viewScale;
    const auto help = DialogManager::showDialog(DialogType::ofClass<app::HelpDialog>());
    ASSERT_TRUE(help);
    EXPECT_DOUBLE_EQ(help->scaleX(), c.expected);
    EXPECT_DOUBLE_EQ(help->scaleY(), c.expected);
    // The width read here already includes the scale, so the help is centred by its visible size.
    EXPECT_EQ(help->x(), app::SizableView::halve(c.width - help->width()));
}

// Where the special rule applies, portrait multiplies the view scale by 0.75, as in 0.85 × 0.75 =
// 0.6375. Landscape uses 1.05 on the dense screen and leaves the scale alone on the small one. The
// last two cases lie outside the rule and keep the view scale.
INSTANTIATE_TEST_SUITE_P(Screens, HelpScaleTest,
                         testing::Values(HelpScaleCase{"denseLandscape", 960, 640, 320, 1.5, 1.5 * 1.05},
                                         HelpScaleCase{"densePortrait", 640, 960, 320, 1.5, 1.5 * 0.75},
                                         HelpScaleCase{"smallLandscape", 480, 320, 160, 0.85, 0.85},
                                         HelpScaleCase{"smallPortrait", 320, 480, 160, 0.85, 0.6375},
                                         HelpScaleCase{"largeEnoughKeepsTheViewScale", 1024, 768, 300, 1.2,
                                                       1.2},
                                         HelpScaleCase{"belowOneButLargeView", 800, 600, 96, 0.9, 0.9}),
                         [](const testing::TestParamInfo<HelpScaleCase>& info) { return info.param.name; });

TEST_F(DialogManagerTest, TheHelpRuleFollowsARotation) {
    // The density is changed after init has run, so it has to be looked up when the dialog is
    // shown.
    device().answers.screenDpi = 320;
    DialogManager::viewScale = 2;
    const auto help = DialogManager::showDialog(DialogType::ofClass<app::HelpDialog>());
    EXPECT_DOUBLE_EQ(help->scaleX(), 2.1);
    // Turning 800 × 600 into 600 × 800 switches the factor from 1.05 to 0.75 while the help is
    // open: 2 × 1.05 = 2.1 becomes 2 × 0.75 = 1.5.
    stage().stage().setSize(600, 800);
    EXPECT_DOUBLE_EQ(help->scaleX(), 1.5);
}

TEST_F(DialogManagerTest, TheHelpClosesOnAClickOnItselfOrOnTheOverlay) {
    DialogManager::closeCallback = [&] { ++closes; };
    DialogManager::viewScale = 1;
    const auto help = DialogManager::showDialog(DialogType::ofClass<app::HelpDialog>());
    // Stops the test if the picture is missing, since a tap on the centre would then not prove a
    // click on the help itself.
    ASSERT_GT(help->width(), 100) << "the help picture is drawn";
    const QRectF onStage = help->getBounds(nullptr);
    stage().tap(onStage.center().x(), onStage.center().y());
    EXPECT_FALSE(DialogManager::isShowing());
    EXPECT_EQ(closes, 1);

    // Opened again for the second way of closing, a tap near the corner of the view. The callback
    // stays set, so the count goes on to 2.
    DialogManager::showDialog(DialogType::ofClass<app::HelpDialog>());
    stage().tap(2, 2);
    EXPECT_FALSE(DialogManager::isShowing());
    EXPECT_EQ(closes, 2);
}

} // namespace
