/*
 * Checks the main view's layout, stacking and motions on a simulated stage, without a mediator.
 * Attaching the view fixes a static scale from the screen's density and size; controls are then
 * laid out in units of that scale and the canvas in pixels. Bars and options panel share one
 * motion at a time: a request made while something moves is dropped, not queued, and a size change
 * ends the motion in its final state. Tests therefore advance the clock past each motion before
 * the next request, and compare positions with those computed from the bars' own heights.
 */
#include "app/view/MainView.h"
#include "app/dialogs/HelpDialog.h"
#include "app/lib/components/Toaster.h"
#include "app/lib/utils/SpriteUtils.h"
#include "app/panels/OptionsPanel.h"
#include "app/view/ClickAnimation.h"
#include "app/view/EditView.h"
#include "app/view/LoadingOverlay.h"
#include "app/view/SaveMenu.h"
#include "app/view/TopMenu.h"
#include "app/view/WelcomeView.h"
#include "platform/events/MouseEvent.h"
#include "support/MainViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using app::MainView;

// The expected values fit the mean of dpi / 160 and longer side / 800, plus 0.05 for the 480-pixel
// screens. For 960 × 640 at 326 dpi that is (2.0375 + 1.2) / 2 = 1.61875; for 480 × 320 at 160 dpi
// it is (1 + 0.6) / 2 + 0.05 = 0.85.
struct ScaleCase {
    const char* name;
    int width, height;
    double dpi;
    double expected;
};

class ViewScaleTest : public shell::MainViewShellTest, public testing::WithParamInterface<ScaleCase> {};

TEST_P(ViewScaleTest, ComesFromTheDensityAndTheLongerSide) {
    const ScaleCase& c = GetParam();
    makeStage(c.width, c.height, c.dpi);
    // Capturing has to begin before the view is attached, as attaching is what writes the line.
    shell::LogCapture log;
    attachMainView();
    EXPECT_DOUBLE_EQ(MainView::viewScale, c.expected);
    EXPECT_DOUBLE_EQ(app::DialogManager::viewScale, c.expected);
    // Comparing the whole list also proves that the scale is logged exactly once. The expected
    // line has two spaces before the number.
    EXPECT_EQ(log.startingWith(QStringLiteral("[MainView] ViewScale: ")),
              QStringList{QStringLiteral("[MainView] ViewScale:  ") + QString::number(c.expected)});
}

INSTANTIATE_TEST_SUITE_P(Screens, ViewScaleTest,
                         testing::Values(ScaleCase{"smallPhoneGetsTheBonus", 480, 320, 160, 0.85},
                                         ScaleCase{"portraitCountsTheLongerSide", 320, 480, 160, 0.85},
                                         ScaleCase{"justAboveTheBonus", 800, 480, 160, 1.0},
                                         ScaleCase{"denseScreen", 960, 640, 326, 1.61875}),
                         [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

class MainViewTest : public shell::MainViewShellTest {
protected:
    // Must come first in a test, since the helpers below read `view`. The default screen has scale
    // 1 (longer side 800 at 160 dpi), so pixels and layout units agree and expected positions can
    // be written as plain numbers.
    std::shared_ptr<MainView> makeView(int width = 800, int height = 600, double dpi = 160) {
        makeStage(width, height, dpi);
        view = attachMainView();
        return view;
    }
    double topY() const { return view->topMenu()->y(); }
    double bottomY() const { return view->saveMenu()->y(); }
    // True for direct children alone; something nested deeper does not count.
    bool isChild(const platform::DisplayObject& child) const { return child.parent() == view.get(); }
    // Past the end of a motion begun now: frames come every 1/24 s.
    void afterMotion() { stage().advance(MainView::kMotionSeconds * 1000 + 50); }

    std::shared_ptr<MainView> view;
};

TEST_F(MainViewTest, ControlsAreLaidOutInLayoutUnitsAndTheCanvasInPixels) {
    makeView(480, 320);
    for (app::SizableView* child : std::initializer_list<app::SizableView*>{
             view->toaster().get(), view->topMenu().get(), view->saveMenu().get(), view->loadingView().get(),
             view->welcomeView().get(), view->optionsMenu().get()}) {
        // Sizes in layout units are rounded up: 480 / 0.85 = 564.7 gives 565 and 320 / 0.85 =
        // 376.5 gives 377. Scaled back, 565 × 0.85 = 480.25 still covers the screen, where 564
        // would leave a gap.
        EXPECT_EQ(child->viewWidth(), 565);
        EXPECT_EQ(child->viewHeight(), 377);
        EXPECT_DOUBLE_EQ(child->scaleX(), 0.85);
    }
    EXPECT_EQ(view->editView()->viewWidth(), 480);
    EXPECT_EQ(view->editView()->viewHeight(), 320);
    EXPECT_DOUBLE_EQ(view->editView()->scaleX(), 1);
    EXPECT_EQ(view->viewWidth(), 480);
}

TEST_F(MainViewTest, ChildrenAreStackedCanvasActionBarToolBarToaster) {
    makeView();
    // Index 0 is at the bottom. Options panel, loader and welcome view exist from the start but
    // are attached when they are shown, so they are missing from this count.
    ASSERT_EQ(view->numChildren(), 4);
    EXPECT_EQ(view->getChildAt(0), view->editView());
    EXPECT_EQ(view->getChildAt(1), view->saveMenu());
    EXPECT_EQ(view->getChildAt(2), view->topMenu());
    EXPECT_EQ(view->getChildAt(3), view->toaster());
}

TEST_F(MainViewTest, TheBarsStartOutsideAndSlideIn1650MsAfterTheViewIsMade) {
    makeView();
    EXPECT_FALSE(view->isMenuOpen());
    // At first both bars wait 10 units beyond their edges. A top bar hidden later rests at exactly
    // minus its height, without the extra 10.
    EXPECT_DOUBLE_EQ(topY(), -view->topMenu()->height() - 10);
    EXPECT_DOUBLE_EQ(bottomY(), 610);
    // One millisecond short of the delay nothing has happened yet; the next one starts the motion.
    stage().advance(1649);
    EXPECT_FALSE(view->isMenuOpen());
    stage().advance(1);
    EXPECT_TRUE(view->isMenuOpen()) << "open as soon as the motion starts";
    EXPECT_TRUE(view->isTweening());
    stage().advance(250);
    EXPECT_GT(bottomY(), 600 - view->saveMenu()->height() + 2);
    EXPECT_LT(bottomY(), 610);
    // 550 ms after the start the half-second motion is over, with a frame to spare.
    stage().advance(300);
    EXPECT_DOUBLE_EQ(topY(), 0);
    EXPECT_DOUBLE_EQ(bottomY(), 600 - view->saveMenu()->height() + 2);
    EXPECT_FALSE(view->isTweening());
}

TEST_F(MainViewTest, TheMotionEasesOutQuadratically) {
    makeView();
    stage().advance(1650);
    // Halfway through the motion three quarters of the way are covered.
    stage().advance(250);
    const double from = 610;
    const double to = 600 - view->saveMenu()->height() + 2;
    // Easing out gives 1 - (1 - 0.5)² = 0.75 at half time. The tolerance allows for frames 1/24 s
    // apart: if the last one fell at 208 of 500 ms, the value would be about 0.66.
    EXPECT_NEAR((bottomY() - from) / (to - from), 0.75, 0.1);
}

TEST_F(MainViewTest, ASecondRequestWithinHalfASecondIsIgnored) {
    makeView();
    view->showMenus(true);
    stage().advance(300);
    // This request comes 300 ms into the motion and is lost. The bars stay open after the motion
    // ends, and hiding them takes a new call.
    view->showMenus(false);
    EXPECT_TRUE(view->isMenuOpen());
    stage().advance(250);
    EXPECT_FALSE(view->isTweening());
    view->showMenus(false);
    EXPECT_FALSE(view->isMenuOpen());
    // The checks end about 1.1 s into the test, ahead of the 1650 ms mark at which a new view
    // slides its bars in.
    afterMotion();
    EXPECT_DOUBLE_EQ(topY(), -view->topMenu()->height());
    EXPECT_DOUBLE_EQ(bottomY(), 610);
}

TEST_F(MainViewTest, HidingByAToggleDropsTheToolGroupButNotWhenShown) {
    makeView();
    // The bars are still outside here, yet the hide is carried out and drops the tool group. A
    // false second argument, as in the last call of this test, hides the bars and leaves the group
    // folded.
    view->showMenus(false);
    EXPECT_TRUE(view->topMenu()->isExtended());
    afterMotion();
    view->showMenus(true);
    EXPECT_FALSE(view->topMenu()->isExtended());
    afterMotion();
    view->showMenus(false, false);
    EXPECT_FALSE(view->topMenu()->isExtended());
}

TEST_F(MainViewTest, TheOptionsPanelHidesBothBarsAndTheUnderlayBringsThemBack) {
    makeView();
    // Whatever the panel holds, it gets a width to slide in by.
    auto filling = app::SpriteUtils::getUnderlay(0, 1);
    filling->setWidth(200);
    view->optionsMenu()->addChild(filling);
    // Lays the view out again, because the panel's place off the left edge depends on its width,
    // which the filling has just changed.
    view->setSize(800, 600);
    const double panelWidth = view->optionsMenu()->width();
    ASSERT_GE(panelWidth, 200);
    EXPECT_DOUBLE_EQ(view->optionsMenu()->x(), -panelWidth) << "laid out off the left edge";
    stage().advance(2200);
    ASSERT_TRUE(view->isMenuOpen());

    view->showOptions(true);
    EXPECT_TRUE(view->isOptionsOpen());
    EXPECT_TRUE(view->isTweening());
    EXPECT_FALSE(view->isMenuOpen());
    EXPECT_FALSE(view->topMenu()->isExtended()) << "the tool buttons do not drop";
    ASSERT_TRUE(isChild(*view->optionsMenu()));
    // The panel is on top and the underlay directly beneath it, so the underlay covers bars and
    // canvas but not the panel.
    EXPECT_EQ(view->getChildIndex(view->optionsMenu().get()), view->numChildren() - 1);
    EXPECT_EQ(view->getChildIndex(view->underlay().get()), view->numChildren() - 2);
    EXPECT_DOUBLE_EQ(view->underlay()->width(), 800);
    afterMotion();
    EXPECT_DOUBLE_EQ(view->optionsMenu()->x(), 0);
    EXPECT_DOUBLE_EQ(topY(), -view->topMenu()->height());
    EXPECT_DOUBLE_EQ(bottomY(), 610);
    EXPECT_FALSE(view->isTweening());

    // A press on the underlay goes no further up the tree.
    int rootPresses = 0;
    // Counts presses that reach the display root. Zero shows that the underlay stops the press
    // that closes the panel.
    auto rootListener =
        stage().stage().connect(platform::MouseEvent::MOUSE_DOWN, [&](platform::Event&) { ++rootPresses; });
    stage().tap(700, 300);
    EXPECT_EQ(rootPresses, 0);
    EXPECT_FALSE(view->isOptionsOpen());
    EXPECT_TRUE(view->isMenuOpen());
    // The underlay goes at once, while the panel stays attached until its slide out has ended.
    EXPECT_FALSE(isChild(*view->underlay()));
    EXPECT_TRUE(isChild(*view->optionsMenu())) << "it slides out first";
    afterMotion();
    EXPECT_FALSE(isChild(*view->optionsMenu()));
    EXPECT_DOUBLE_EQ(topY(), 0);
    EXPECT_DOUBLE_EQ(bottomY(), 600 - view->saveMenu()->height() + 2);
}

TEST_F(MainViewTest, OptionsRequestsDuringAMotionAreIgnored) {
    makeView();
    view->showMenus(false);
    // The bars are moving, so the panel is neither opened nor attached.
    view->showOptions(true);
    EXPECT_FALSE(view->isOptionsOpen());
    EXPECT_FALSE(isChild(*view->optionsMenu()));
}

TEST_F(MainViewTest, ASizeChangeMidMotionPutsEverythingInItsEndPlace) {
    makeView();
    stage().advance(1650 + 200);
    ASSERT_TRUE(view->isTweening());
    // 200 ms into the slide. The new size must finish the motion and lay the bars out for 1024 ×
    // 768 in one go.
    stage().stage().setSize(1024, 768);
    EXPECT_FALSE(view->isTweening());
    EXPECT_DOUBLE_EQ(topY(), 0);
    // The offset is 3 here against 2 on the 800 × 600 screen, so it must not be taken for a
    // constant.
    EXPECT_DOUBLE_EQ(bottomY(), 768 - view->saveMenu()->height() + 3);
    afterMotion();
    EXPECT_DOUBLE_EQ(bottomY(), 768 - view->saveMenu()->height() + 3) << "the cut motion does not go on";
    EXPECT_EQ(view->toaster()->viewWidth(), static_cast<int>(std::ceil(1024 / MainView::viewScale)));
}

TEST_F(MainViewTest, AClosingPanelCutShortByASizeChangeIsDetached) {
    makeView();
    stage().advance(2200);
    view->showOptions(true);
    afterMotion();
    view->showOptions(false);
    stage().advance(100);
    // The panel is normally detached when its slide out ends. Cut off after 100 ms, that end is
    // not reached in the usual way, so the size change has to do the detaching.
    stage().stage().setSize(700, 500);
    EXPECT_FALSE(isChild(*view->optionsMenu()));
    EXPECT_FALSE(view->isOptionsOpen());
}

TEST_F(MainViewTest, TheLoaderGoesOnTopWithItsTextAndComesOff) {
    makeView();
    view->showLoader(true, QStringLiteral("Opening image..."));
    EXPECT_EQ(view->getChildAt(view->numChildren() - 1), view->loadingView());
    EXPECT_EQ(view->loadingView()->textField()->text(), QStringLiteral("Opening image..."));
    view->showLoader(false);
    EXPECT_FALSE(isChild(*view->loadingView()));
    // Without a text the loader comes back with its earlier one.
    view->showLoader(true);
    EXPECT_EQ(view->loadingView()->textField()->text(), QStringLiteral("Opening image..."));
    view->showLoader(false);
    // A second hide finds nothing attached and must do no harm.
    view->showLoader(false);
    EXPECT_FALSE(isChild(*view->loadingView()));
}

TEST_F(MainViewTest, TheWelcomeViewIsAttachedOnTopCentredAtTheViewScale) {
    makeView(960, 640, 326);
    view->showWelcome();
    const auto& welcome = view->welcomeView();
    EXPECT_EQ(view->getChildAt(view->numChildren() - 1), welcome);
    EXPECT_DOUBLE_EQ(welcome->scaleX(), MainView::viewScale);
    // `width()` already includes the scale, so the centring is done in pixels against the 960 ×
    // 640 stage.
    EXPECT_EQ(welcome->x(), app::SizableView::halve(960 - welcome->width()));
    EXPECT_EQ(welcome->y(), app::SizableView::halve(640 - welcome->height()));
}

TEST_F(MainViewTest, TheHelpIsShownThroughTheDialogHostInTheMainView) {
    makeView(1024, 768);
    view->showHelp();
    const auto& help = app::DialogManager::dialog();
    ASSERT_TRUE(dynamic_cast<app::HelpDialog*>(help.get()));
    EXPECT_EQ(help->parent(), view.get());
    EXPECT_EQ(app::DialogManager::overlay()->parent(), view.get());
    // Help is shown unlocked, unlike a dialog opened with the lock argument.
    EXPECT_FALSE(app::DialogManager::lockModal());
    EXPECT_DOUBLE_EQ(help->scaleX(), MainView::viewScale);
}

TEST_F(MainViewTest, AClickPlaysTheAnimationAtThePointerOnTheDisplayRoot) {
    makeView();
    // `click` takes no position and uses the pointer's, so the pointer has to be moved first.
    stage().move(123, 45);
    MainView::click();
    const auto top = stage().stage().getChildAt(stage().stage().numChildren() - 1);
    const auto animation = std::dynamic_pointer_cast<app::ClickAnimation>(top);
    ASSERT_TRUE(animation);
    EXPECT_DOUBLE_EQ(animation->x(), 123);
    EXPECT_DOUBLE_EQ(animation->y(), 45);
    // The animation lies above everything at the very point of the tap, so it must let the mouse
    // through or it would catch the next press.
    EXPECT_FALSE(animation->mouseEnabled());
    EXPECT_FALSE(animation->mouseChildren());
    stage().frames(14);
    EXPECT_FALSE(animation->parent());
}

TEST_F(MainViewTest, TheViewScaleWaitsForTheTree) {
    makeStage(480, 320);
    auto detached = std::make_shared<MainView>();
    // The scale needs the stage, so constructing the view leaves it at 1. Because the value is
    // static, this check also relies on no earlier test's scale lingering.
    EXPECT_DOUBLE_EQ(MainView::viewScale, 1);
    stage().stage().addChild(detached);
    EXPECT_DOUBLE_EQ(MainView::viewScale, 0.85);
}

} // namespace
