/*
 * Checks the tool bar at two levels. The first fixture builds a bare TopMenu on a headless stage
 * and drives it through its setters, so layout, motion and the selected look are tested with no
 * model. The second runs the bar inside the app started by its base fixture, and follows taps from
 * the bar to the model and on to the canvas, and model changes back to the bar. Both levels judge
 * the selection through expectSelected(). The mediator tests attach their counters with
 * listenToTheBus() after the app has started, so only later events are counted.
 */
#include "app/view/TopMenu.h"

#include "MenuTestSupport.h"
#include "app/data/ToolTypes.h"
#include "app/events/EditViewEvent.h"
#include "app/events/ModelEvent.h"
#include "app/events/ToolsMenuEvent.h"
#include "platform/display/PushButton.h"
#include "platform/events/MouseEvent.h"
#include "support/HeadlessStage.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

using app::ModelEvent;
using app::ToolsMenuEvent;
using app::ToolTypes;
using app::TopMenu;

// True for exactly one filter that equals the glow; a second filter beside it gives false. The
// order of the tests matters: front() needs a non-empty list, and std::get throws when the variant
// holds something other than a Shadow.
bool glows(const platform::DisplayObject& button) {
    const auto& filters = button.filters();
    return filters.size() == 1 && std::holds_alternative<platform::Shadow>(filters.front()) &&
           std::get<platform::Shadow>(filters.front()) == TopMenu::kSelectedGlow;
}

// The one selected button: on frame 2 with the glow; the others on frame 1 without.
void expectSelected(const TopMenu& bar, const platform::Clip& chosen) {
    // Walks the whole list instead of looking at the chosen button alone, so a glow left behind on
    // the previously selected tool fails too. Buttons are matched by address: a clip that is not
    // in the list would make the loop expect no selection at all.
    for (const auto& button : bar.buttonList()) {
        const bool selected = button.get() == &chosen;
        EXPECT_EQ(button->currentFrame(), selected ? 2 : 1) << bar.toolOf(*button).toStdString();
        EXPECT_EQ(glows(*button), selected) << bar.toolOf(*button).toStdString();
        EXPECT_DOUBLE_EQ(button->alpha(), TopMenu::kToolAlpha);
    }
}

// ---- The view alone ------------------------------------------------------------------

class TopMenuViewTest : public testing::Test {
protected:
    // Declared before the bar, so the stage exists when the bar is built and is destroyed after
    // the fixture lets go of the bar.
    support::HeadlessStage stage;
    std::shared_ptr<TopMenu> bar = std::make_shared<TopMenu>();
};

TEST_F(TopMenuViewTest, StartsWithTheColourToolSelectedAndTheToggleOff) {
    ASSERT_EQ(bar->numChildren(), 2);
    EXPECT_EQ(bar->getChildAt(0), bar->settingsBar()) << "the settings bar below the tool group";
    EXPECT_EQ(bar->getChildAt(1), bar->toolsBar());
    ASSERT_EQ(bar->buttonList().size(), 3u);
    EXPECT_EQ(bar->buttonList()[0], bar->colorButton());
    EXPECT_EQ(bar->buttonList()[1], bar->greyButton());
    EXPECT_EQ(bar->buttonList()[2], bar->moveButton());
    EXPECT_EQ(bar->toolOf(*bar->colorButton()), ToolTypes::COLOR);
    EXPECT_EQ(bar->toolOf(*bar->moveButton()), ToolTypes::MOVE);
    EXPECT_EQ(bar->toolOf(*bar->greyButton()), ToolTypes::ERASE);
    // The options button selects no tool, so it has no tool name.
    EXPECT_EQ(bar->toolOf(*bar->optionsButton()), QString());
    expectSelected(*bar, *bar->colorButton());
    EXPECT_EQ(bar->redModeButton()->currentFrame(), 1);
    // The frame shows the toggle's state, so the clip must stand still: a playing one would leave
    // frame 1 as the clock advances.
    EXPECT_FALSE(bar->redModeButton()->isPlaying());
    // The artwork has every part the bar takes.
    for (const auto* part : {static_cast<const platform::DisplayObject*>(bar->background().get()),
                             static_cast<const platform::DisplayObject*>(bar->optionsButton().get()),
                             static_cast<const platform::DisplayObject*>(bar->redModeButton().get())})
        EXPECT_GT(part->width(), 0);
    // Frame 1 is the off or unselected look and frame 2 the on or selected one, so a clip with
    // fewer frames could not show the change.
    EXPECT_EQ(bar->redModeButton()->totalFrames(), 2);
    for (const auto& button : bar->buttonList())
        EXPECT_EQ(button->totalFrames(), 2);
}

TEST_F(TopMenuViewTest, TheArtworkIsDrawnFromItsOrigin) {
    for (const auto* asset : {bar->settingsBar().get(), bar->toolsBar().get()}) {
        // Measured in the asset's own coordinates, so neither its position nor the bar's scale
        // affects the result. The layout tests rely on this zero origin when they take x as the
        // left edge and x plus width as the right one.
        const QRectF drawn = asset->getBounds(asset);
        EXPECT_DOUBLE_EQ(drawn.left(), 0);
        EXPECT_DOUBLE_EQ(drawn.top(), 0);
    }
    // The parts the bar places are drawn from their own origins too, so that
    // their x is where they start.
    for (const auto* part : {static_cast<const platform::DisplayObject*>(bar->optionsButton().get()),
                             static_cast<const platform::DisplayObject*>(bar->redModeButton().get())}) {
        const QRectF drawn = part->getBounds(part);
        EXPECT_DOUBLE_EQ(drawn.left(), 0);
        EXPECT_DOUBLE_EQ(drawn.top(), 0);
    }
    // The bar's height is its background's: the tool group lies within it.
    EXPECT_DOUBLE_EQ(bar->toolsBar()->height(), bar->background()->height());
}

// Dropped, the group starts where the background ends and is just as tall, so a height taken from
// the bounds of all children would come out at about twice the background's. The expected value
// stays at the background's height times 1.5 in both states.
TEST_F(TopMenuViewTest, HeightIsTheBackgroundsTimesTheBarsScaleWithoutTheDroppedGroup) {
    const double background = bar->background()->height();
    ASSERT_GT(background, 0);
    bar->setScale(1.5);
    bar->setSize(600, 400);
    EXPECT_DOUBLE_EQ(bar->height(), background * 1.5);
    bar->setExtendControls(true);
    // setExtendControls() only starts a motion; the layout puts the group at its end position at
    // once, so the height is read with the group fully dropped.
    bar->updateLayout();
    EXPECT_DOUBLE_EQ(bar->height(), background * 1.5) << "the dropped group does not count";
}

TEST_F(TopMenuViewTest, UpdateLayoutCentresTheGroupBetweenTheOptionsButtonAndTheToggle) {
    const double group = bar->toolsBar()->width();
    const double options = bar->optionsButton()->width();
    struct Case {
        int width;
        bool extended;
    };
    // 899 and 900 give an odd and an even difference to halve. The group's width plus one leaves a
    // single spare pixel, which halves to 0. A width of 100 is narrower than the group and gives a
    // negative x: with a group of 228, (100 - 228) >> 1 is -64, so the group sticks out equally on
    // both sides. The extended cases ignore the width and start at 0.
    for (const Case c : {Case{899, false}, Case{900, false}, Case{int(group) + 1, false}, Case{100, false},
                         Case{899, true}, Case{100, true}}) {
        bar->setExtendControls(c.extended);
        // Comes after setExtendControls() on purpose: the layout ends the motion that call
        // started, so the checks below read final positions and not the first step of a slide.
        bar->setSize(c.width, 500);
        const double groupX = c.extended ? 0 : app::SizableView::halve(c.width - group);
        SCOPED_TRACE(testing::Message() << "width " << c.width << (c.extended ? " extended" : ""));
        EXPECT_DOUBLE_EQ(bar->background()->width(), c.width);
        EXPECT_DOUBLE_EQ(bar->toolsBar()->x(), groupX);
        EXPECT_DOUBLE_EQ(bar->toolsBar()->y(), c.extended ? bar->background()->height() : 0);
        // Both neighbours are placed from the group's x, also when it is dropped. In that state
        // the options button lies left of the bar's edge, at minus its own width.
        EXPECT_DOUBLE_EQ(bar->optionsButton()->x(), groupX - options) << "ends where the group starts";
        EXPECT_DOUBLE_EQ(bar->redModeButton()->x(), groupX + group) << "starts where the group ends";
    }
    // An odd difference rounds down: (899 - 228) >> 1.
    bar->setExtendControls(false);
    // The loop takes its expected x from the app's own halve(), so this case checks the rounding
    // by separate arithmetic: 899 - 228 is 671, half of that is 335.5, and the group stands at
    // 335.
    bar->setSize(899, 500);
    EXPECT_DOUBLE_EQ(bar->toolsBar()->x(), std::floor((899 - group) / 2));
}

TEST_F(TopMenuViewTest, ExtendControlsMovesTheGroupInHalfASecondAndALayoutStopsTheMotion) {
    bar->setSize(899, 500);
    const double centred = bar->toolsBar()->x();
    bar->setExtendControls(true);
    EXPECT_TRUE(bar->isExtended());
    // Half of the 500 ms motion. With ease-out the part covered is 1 - (1 - 0.5)², or 0.75, so a
    // quarter of the way is left: from 335 the group should be near 84, give or take about 17.
    stage.advance(250);
    EXPECT_GT(bar->toolsBar()->x(), 0);
    EXPECT_LT(bar->toolsBar()->x(), centred);
    // Quadratic ease-out: three quarters of the way at half the time.
    EXPECT_NEAR(bar->toolsBar()->x(), centred * 0.25, centred * 0.05);
    // 550 ms in all, past the end of the motion, so the end position can be compared exactly.
    stage.advance(300);
    EXPECT_DOUBLE_EQ(bar->toolsBar()->x(), 0);
    EXPECT_DOUBLE_EQ(bar->toolsBar()->y(), bar->background()->height());

    bar->setExtendControls(false);
    stage.advance(100);
    // The size is the one already set, so the layout has to run even when the size does not
    // change.
    bar->setSize(899, 500); // a resize in mid-motion puts the group where it ends
    EXPECT_DOUBLE_EQ(bar->toolsBar()->x(), centred);
    EXPECT_DOUBLE_EQ(bar->toolsBar()->y(), 0);
    stage.advance(600);
    EXPECT_DOUBLE_EQ(bar->toolsBar()->x(), centred) << "the stopped motion does not go on";
}

// Starts from the erase tool and not from the initial colour tool, so that an unknown name falling
// back to the default would be noticed.
TEST_F(TopMenuViewTest, WritingTheToolMovesTheGlowWithoutRaisingAndUnknownNamesChangeNothing) {
    int raised = 0;
    const auto listener =
        bar->connect(ToolsMenuEvent::TOOL_CHANGED, [&raised](platform::Event&) { ++raised; });
    bar->setCurrentTool(ToolTypes::ERASE);
    expectSelected(*bar, *bar->greyButton());
    EXPECT_EQ(bar->currentTool(), ToolTypes::ERASE);
    // "Erase" counts as unknown as well: a name has to match the spelling in ToolTypes exactly,
    // including its case.
    for (const QString& unknown : {QStringLiteral("brush"), QString(), QStringLiteral("Erase")}) {
        bar->setCurrentTool(unknown);
        expectSelected(*bar, *bar->greyButton());
    }
    bar->setCurrentTool(ToolTypes::MOVE);
    expectSelected(*bar, *bar->moveButton());
    // Five writes and no event. Clicks are what the bar announces; if a write did so too, a change
    // coming from the model would be sent straight back to it.
    EXPECT_EQ(raised, 0);
}

// The same rule as for the tool: the model's value is written into the bar through this setter, so
// it must update the frame silently.
TEST_F(TopMenuViewTest, WritingRedModeShowsTheFrameAndRaisesNothing) {
    int raised = 0;
    const auto listener =
        bar->connect(ToolsMenuEvent::EDIT_MODE_CHANGED, [&raised](platform::Event&) { ++raised; });
    bar->setRedMode(true);
    EXPECT_TRUE(bar->redMode());
    EXPECT_EQ(bar->redModeButton()->currentFrame(), 2);
    bar->setRedMode(false);
    EXPECT_EQ(bar->redModeButton()->currentFrame(), 1);
    EXPECT_EQ(raised, 0);
}

TEST_F(TopMenuViewTest, TheToolIconsLetPressesThroughToTheButtons) {
    // targetAt() searches what is on the stage, so the bar has to be added to it first. The other
    // view tests call the bar directly and do without.
    stage.stage().addChild(bar);
    bar->setSize(899, 500);
    for (const auto& button : bar->buttonList()) {
        // The centre is where the icon covers the button. An icon that took presses itself would
        // be returned here in place of the button, and the tool could not be chosen by a tap on
        // its picture.
        const QPointF centre = button->getBounds(nullptr).center();
        EXPECT_EQ(stage.stage().targetAt(centre.x(), centre.y()).get(), button.get())
            << bar->toolOf(*button).toStdString();
    }
}

// ---- With the mediator ----------------------------------------------------------------

class TopMenuTest : public menu_test::BarsTest {
protected:
    // Every model "toolChanged" on the bus, and every tool bar event that got there.
    void listenToTheBus() {
        // Both listeners are typed and each counts one event class, although both classes have a
        // TOOL_CHANGED. That keeps the model's announcements and the bar's events apart in the
        // counts.
        _modelTools = context->eventBus().connect<ModelEvent>(
            ModelEvent::TOOL_CHANGED, [this](ModelEvent&) { ++modelToolAnnouncements; });
        _barEvents = context->eventBus().connect<ToolsMenuEvent>(
            ToolsMenuEvent::TOOL_CHANGED, [this](ToolsMenuEvent&) { ++barEventsOnTheBus; });
        // A press that the bar lets through arrives at the main view and is counted there. A press
        // whose target is the stage itself is left out.
        _pressesBelow = view->connect(platform::MouseEvent::MOUSE_DOWN, [this](platform::Event& press) {
            if (press.target() != topMenu().stage()) ++pressesBelowTheBar;
        });
    }

    int modelToolAnnouncements = 0;
    int barEventsOnTheBus = 0;
    int pressesBelowTheBar = 0;

private:
    // Kept as members because the listeners must still be connected after listenToTheBus()
    // returns. They come after the counters, so they are destroyed before the counters their
    // callbacks write to, and before the members of the base fixture.
    platform::ListenerConnection _modelTools;
    platform::ListenerConnection _barEvents;
    platform::ListenerConnection _pressesBelow;
};

TEST_F(TopMenuTest, BeforeTheFirstPhotoTheBarIsDimmedAndDeafAndThenItWorks) {
    start();
    waitForBars();
    listenToTheBus();
    EXPECT_FALSE(topMenu().enabled());
    EXPECT_DOUBLE_EQ(topMenu().alpha(), TopMenu::kDisabledAlpha);
    // Both kinds of button are tried while the bar is disabled: a tool, which would change the
    // selection, and the toggle, which would change red mode.
    tapOn(*topMenu().greyButton());
    tapOn(*topMenu().redModeButton());
    EXPECT_EQ(model->currentTool(), ToolTypes::COLOR);
    EXPECT_FALSE(model->redMode());
    expectSelected(topMenu(), *topMenu().colorButton());
    // The tool's value alone would not show a click that handed the model its current tool again;
    // the model announces that too, so the count has to be zero.
    EXPECT_EQ(modelToolAnnouncements, 0);
    EXPECT_EQ(pressesBelowTheBar, 0) << "the dimmed bar keeps its presses";

    loadPhoto();
    EXPECT_TRUE(topMenu().enabled());
    EXPECT_DOUBLE_EQ(topMenu().alpha(), 1);
    tapOn(*topMenu().greyButton());
    EXPECT_EQ(model->currentTool(), ToolTypes::ERASE);
    // The bar tells the model and the model's announcement sets the canvas, so the three checks
    // together cover the whole path of one tap.
    EXPECT_EQ(view->editView()->currentTool(), ToolTypes::ERASE);
    expectSelected(topMenu(), *topMenu().greyButton());
    tapOn(*topMenu().moveButton());
    EXPECT_EQ(model->currentTool(), ToolTypes::MOVE);
    expectSelected(topMenu(), *topMenu().moveButton());
}

TEST_F(TopMenuTest, ClickingTheSelectedToolAnnouncesItAgain) {
    startWithPhoto();
    listenToTheBus();
    tapOn(*topMenu().colorButton());
    tapOn(*topMenu().colorButton());
    // One announcement per tap, although the tool was already selected before the first: the model
    // does not drop a write that changes nothing.
    EXPECT_EQ(modelToolAnnouncements, 2);
    EXPECT_EQ(model->currentTool(), ToolTypes::COLOR);
    expectSelected(topMenu(), *topMenu().colorButton());
}

TEST_F(TopMenuTest, ToolClicksPlayTheTapFeedbackAndTheOtherButtonsDoNot) {
    startWithPhoto();
    tapOn(*topMenu().moveButton());
    EXPECT_EQ(clickAnimations(), 1);
    tapOn(*topMenu().redModeButton());
    EXPECT_EQ(clickAnimations(), 1);
    // Tapped last because it opens the options panel and sends the whole bar off the screen, after
    // which the other buttons could not be tapped.
    tapOn(*topMenu().optionsButton());
    EXPECT_EQ(clickAnimations(), 1);
}

TEST_F(TopMenuTest, TheBarsAndTheModelsToolChangedNeverMeet) {
    startWithPhoto();
    listenToTheBus();
    // A tool click: the model hears it from the bar, the bus only from the model.
    tapOn(*topMenu().greyButton());
    EXPECT_EQ(model->currentTool(), ToolTypes::ERASE);
    EXPECT_EQ(modelToolAnnouncements, 1);
    // Has to be checked before the next step, which puts a bar event on the bus by hand and so
    // reaches this same listener.
    EXPECT_EQ(barEventsOnTheBus, 0);

    // The bar's event put on the bus is not taken for the model's.
    ToolsMenuEvent onBus(ToolsMenuEvent::TOOL_CHANGED, ToolTypes::MOVE);
    // MOVE differs from the current ERASE, so if anyone took this event for a real choice, the
    // model, the glow or the canvas would show it.
    context->eventBus().dispatchEvent(onBus);
    EXPECT_EQ(model->currentTool(), ToolTypes::ERASE);
    expectSelected(topMenu(), *topMenu().greyButton());
    EXPECT_EQ(view->editView()->currentTool(), ToolTypes::ERASE);

    // The model's event raised on the bar is not taken for the bar's.
    ModelEvent onBar(ModelEvent::TOOL_CHANGED);
    // The count is still 1 afterwards, so the model was not made to announce anything by its own
    // kind of event turning up on the bar.
    topMenu().dispatchEvent(onBar);
    EXPECT_EQ(model->currentTool(), ToolTypes::ERASE);
    EXPECT_EQ(modelToolAnnouncements, 1);

    // The model's own change reaches the bar (glow) and the canvas.
    model->setCurrentTool(ToolTypes::MOVE);
    expectSelected(topMenu(), *topMenu().moveButton());
    EXPECT_EQ(view->editView()->currentTool(), ToolTypes::MOVE);
}

TEST_F(TopMenuTest, AfterAToggleTheToolGroupWaitsAtTheTopLeftAndStillWorks) {
    startWithPhoto();
    app::EditViewEvent toggle(app::EditViewEvent::TOGGLE_MENU);
    context->eventBus().dispatchEvent(toggle);
    // Covers the group's half-second motion with 100 ms to spare, so positions are read at rest.
    stage().advance(600);
    ASSERT_FALSE(view->isMenuOpen());
    const QRectF group = topMenu().toolsBar()->getBounds(nullptr);
    // Two movements cancel out here: the bar goes up by its height while the group drops by the
    // same height within it. With a height of h the group's top is at -h + h, which is 0. The
    // small tolerance allows for rounding in the conversion to stage coordinates.
    EXPECT_NEAR(group.left(), 0, 1e-9);
    EXPECT_NEAR(group.top(), 0, 1e-9) << "its top on the screen's top edge";
    EXPECT_LT(topMenu().background()->getBounds(nullptr).bottom(), 1) << "the bar itself is off the screen";
    tapOn(*topMenu().greyButton());
    EXPECT_EQ(model->currentTool(), ToolTypes::ERASE);
    EXPECT_EQ(view->editView()->currentTool(), ToolTypes::ERASE);
    expectSelected(topMenu(), *topMenu().greyButton());

    // Back in: the group returns into the bar's middle.
    context->eventBus().dispatchEvent(toggle);
    stage().advance(600);
    EXPECT_FALSE(topMenu().isExtended());
    // The right edge of the options button is where the layout starts the group, so this holds
    // whatever the bar's width or scale.
    EXPECT_DOUBLE_EQ(topMenu().toolsBar()->x(),
                     topMenu().optionsButton()->x() + topMenu().optionsButton()->width());
    EXPECT_DOUBLE_EQ(topMenu().toolsBar()->y(), 0);
}

TEST_F(TopMenuTest, TheOptionsButtonOpensThePanelAndTheWholeBarLeaves) {
    startWithPhoto();
    int forwarded = 0;
    const auto onBus = context->eventBus().connect<ToolsMenuEvent>(
        ToolsMenuEvent::SHOW_OPTIONS, [&forwarded](ToolsMenuEvent&) { ++forwarded; });
    tapOn(*topMenu().optionsButton());
    // Unlike a tool click, which stays between bar and model, the request for the options does go
    // out on the bus, and once only.
    EXPECT_EQ(forwarded, 1);
    EXPECT_TRUE(view->isOptionsOpen());
    stage().advance(600);
    EXPECT_FALSE(topMenu().isExtended()) << "the tool group goes with the bar";
    // A bottom edge at or above 0 means the group lies wholly above the screen.
    EXPECT_LE(topMenu().toolsBar()->getBounds(nullptr).bottom(), 0);
}

TEST_F(TopMenuTest, TheToggleFlipsRedModeInTheModelAndTheCanvasAndTheModelEchoesBack) {
    startWithPhoto();
    tapOn(*topMenu().redModeButton());
    EXPECT_TRUE(topMenu().redMode());
    EXPECT_EQ(topMenu().redModeButton()->currentFrame(), 2);
    EXPECT_TRUE(model->redMode());
    EXPECT_TRUE(view->editView()->editMode());
    tapOn(*topMenu().redModeButton());
    EXPECT_FALSE(model->redMode());
    EXPECT_EQ(topMenu().redModeButton()->currentFrame(), 1);
    // Red mode is off again at this point, so this is a real change made without the bar. It shows
    // the way back from model to toggle, which ends there because writing red mode raises nothing.
    model->setRedMode(true);
    EXPECT_TRUE(topMenu().redMode());
    EXPECT_EQ(topMenu().redModeButton()->currentFrame(), 2);
}

TEST_F(TopMenuTest, APressOnTheBarsBackgroundReachesNeitherTheCanvasNorAButton) {
    startWithPhoto();
    listenToTheBus();
    // Compared with its value after the drag: a stroke on the canvas adds a history entry, so an
    // unchanged size means nothing was painted.
    const auto history = model->historyList().size();
    const QRectF bg = topMenu().background()->getBounds(nullptr);
    // Far left of the bar: background only. A drag from there across the photo paints nothing.
    stage().drag(QPointF(bg.left() + 10, bg.center().y()), QPointF(600, 400), 20);
    EXPECT_EQ(pressesBelowTheBar, 0);
    EXPECT_EQ(model->historyList().size(), history);
    EXPECT_EQ(modelToolAnnouncements, 0);
    EXPECT_FALSE(view->isOptionsOpen());
    EXPECT_FALSE(model->redMode());
}

} // namespace
