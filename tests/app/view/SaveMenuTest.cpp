/*
 * Drives the save bar with taps on a headless stage and checks what comes out at the far end. The
 * first fixture holds the bar alone: five listeners collect the events it raises, so layout, press
 * handling and disabling are tested with no mediator present. A plain test then feeds a small SVG
 * to the static button preparation. The second fixture runs inside the app's bars, where a tap
 * passes from the bar to its mediator and on to the model, the event bus or a dialog. There the
 * bar is started first, with or without a photo, and listeners or counters set up afterwards see
 * just what the test itself causes.
 */
#include "app/view/SaveMenu.h"
#include "app/dialogs/SaveDialog.h"
#include "app/view/SaveDialogFlow.h"

#include "MenuTestSupport.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/events/LoadImageEvent.h"
#include "app/events/SaveMenuEvent.h"
#include "app/lib/components/LabelButton.h"
#include "app/lib/dialogs/DialogManager.h"
#include "platform/assets/SvgAsset.h"
#include "platform/events/MouseEvent.h"
#include "support/HeadlessStage.h"
#include "support/LabelButtonSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using app::SaveMenu;
using app::SaveMenuEvent;
using app::SaveMenuMediator;

// ---- The view alone ------------------------------------------------------------------

class SaveMenuViewTest : public testing::Test {
protected:
    // One handler serves all five event types and appends the type, so raised shows which events
    // came, how often and in what order. A missing, doubled or swapped event changes the list.
    SaveMenuViewTest() {
        stage.stage().addChild(bar);
        for (const QString& type :
             {SaveMenuEvent::PHOTO_CLICKED, SaveMenuEvent::OPEN_CLICKED, SaveMenuEvent::SAVE_CLICKED,
              SaveMenuEvent::UNDO_CLICKED, SaveMenuEvent::REDO_CLICKED})
            _listeners.push_back(
                bar->connect<SaveMenuEvent>(type, [this](SaveMenuEvent& e) { raised << e.type(); }));
    }
    // Taps through the stage at the object's centre in stage coordinates, so the press must find
    // its own way to the button. An object lying over that point would take it instead, which a
    // direct call to the button would not reveal.
    void tapOn(const platform::DisplayObject& object) {
        const QPointF at = object.getBounds(nullptr).center();
        stage.tap(at.x(), at.y());
    }

    // The order of these members matters: they are built top down before the constructor body
    // connects the listeners, and destroyed bottom up, so the connections go first, then the bar,
    // and the stage last.
    support::HeadlessStage stage;
    std::shared_ptr<SaveMenu> bar = std::make_shared<SaveMenu>();
    QStringList raised;

private:
    std::vector<platform::ListenerConnection> _listeners;
};

TEST_F(SaveMenuViewTest, IsBuiltOnAnOpaqueBlackBackgroundInItsOrder) {
    EXPECT_EQ(bar->opaqueBackground(), std::optional<std::uint32_t>(0x000000));
    ASSERT_EQ(bar->numChildren(), 5);
    // Index 0 is the back of the display list, so the background lies behind everything else. The
    // photo and open buttons are not direct children; they sit in the group, which lets the two
    // move as one.
    EXPECT_EQ(bar->getChildAt(0), bar->background());
    EXPECT_EQ(bar->getChildAt(1), bar->buttonGroup());
    EXPECT_EQ(bar->getChildAt(2), bar->saveButton());
    EXPECT_EQ(bar->getChildAt(3), bar->undoButton());
    EXPECT_EQ(bar->getChildAt(4), bar->redoButton());
    EXPECT_EQ(bar->photoButton()->parent(), bar->buttonGroup().get());
    EXPECT_EQ(bar->openButton()->parent(), bar->buttonGroup().get());
    // Starts sensitive and opaque: nothing of "disabled" is applied.
    EXPECT_FALSE(bar->enabled());
    // Alpha is 1 although enabled() already reads false: the dimming comes from a call of
    // setEnabled, not from the initial value of the flag.
    EXPECT_DOUBLE_EQ(bar->alpha(), 1);
    EXPECT_TRUE(bar->mouseChildren());
    // The artwork is drawn from its origin, its buttons from theirs.
    const QRectF drawn = bar->getBounds(bar.get());
    EXPECT_DOUBLE_EQ(drawn.left(), 0);
    EXPECT_DOUBLE_EQ(drawn.top(), 0);
    // Measured in its own coordinates, a button must begin at 0,0. The width test below relies on
    // this when it takes x() as the left edge and x() plus the width as the right edge.
    for (const auto* button : {bar->photoButton().get(), bar->openButton().get(), bar->saveButton().get(),
                               bar->undoButton().get(), bar->redoButton().get()}) {
        EXPECT_DOUBLE_EQ(button->getBounds(button).left(), 0);
        EXPECT_DOUBLE_EQ(button->getBounds(button).top(), 0);
    }
}

TEST_F(SaveMenuViewTest, PlacesSaveFlushRightAndTheGroupJustRightOfTheMiddleAtEveryWidth) {
    // The photo button starts the group; the open button keeps its distance.
    EXPECT_DOUBLE_EQ(bar->photoButton()->x(), 0);
    // These positions are read before the first setSize and must come out the same at every width.
    // The open button's x is relative to the group, so it stays put even while the group moves.
    const double openX = bar->openButton()->x();
    EXPECT_GE(openX, bar->photoButton()->width());
    const double undoX = bar->undoButton()->x();
    const double redoX = bar->redoButton()->x();
    const double group = bar->buttonGroup()->width();
    const double save = bar->saveButton()->width();
    // The widths go down and then up, so a layout that built on its previous result instead of
    // starting afresh would drift. 480 is the tightest of them and the hardest case for the
    // overlap checks.
    for (const int width : {899, 480, 1201}) {
        SCOPED_TRACE(width);
        bar->setSize(width, 600);
        EXPECT_DOUBLE_EQ(bar->background()->width(), width);
        EXPECT_DOUBLE_EQ(bar->saveButton()->x() + save, width);
        // The group's centre lies 12 right of the bar's middle. At 480 that is 240 + 12 = 252, so
        // its left edge is 252 less half the group's width.
        EXPECT_DOUBLE_EQ(bar->buttonGroup()->x(), width / 2.0 - group / 2 + 12) << "a real value, not halved";
        EXPECT_DOUBLE_EQ(bar->undoButton()->x(), undoX);
        EXPECT_DOUBLE_EQ(bar->redoButton()->x(), redoX);
        EXPECT_DOUBLE_EQ(bar->openButton()->x(), openX);
        // Nothing overlaps.
        EXPECT_LE(redoX + bar->redoButton()->width(), bar->buttonGroup()->x());
        EXPECT_LE(bar->buttonGroup()->x() + group, bar->saveButton()->x());
    }
    // Coming back to 899 after 1201 must give the first result again. The odd width puts the
    // middle at 449.5; integer division would make it 449 and fail here.
    bar->setSize(899, 600);
    EXPECT_DOUBLE_EQ(bar->buttonGroup()->x(), 449.5 - group / 2 + 12);
}

TEST_F(SaveMenuViewTest, AClickIsTakenByTheButtonsParentAndBetweenButtonsNothingHappens) {
    bar->setSize(899, 600);
    int pressesBelow = 0;
    const auto below =
        stage.stage().connect(platform::MouseEvent::MOUSE_DOWN, [&pressesBelow](platform::Event& e) {
            // A press on the bare stage has the stage as its target and is not counted. The
            // bubbling phase means that the press began on something deeper and was let through.
            if (e.eventPhase() == platform::EventPhase::Bubbling) ++pressesBelow;
        });
    tapOn(*bar->photoButton());
    tapOn(*bar->openButton());
    tapOn(*bar->saveButton());
    tapOn(*bar->undoButton());
    tapOn(*bar->redoButton());
    EXPECT_EQ(raised, (QStringList{SaveMenuEvent::PHOTO_CLICKED, SaveMenuEvent::OPEN_CLICKED,
                                   SaveMenuEvent::SAVE_CLICKED, SaveMenuEvent::UNDO_CLICKED,
                                   SaveMenuEvent::REDO_CLICKED}));
    // Emptied so that the taps in the gaps are judged on their own.
    raised.clear();
    // Between camera and open, between redo and the group, on the background at the far left.
    const QRectF photo = bar->photoButton()->getBounds(nullptr);
    const QRectF open = bar->openButton()->getBounds(nullptr);
    const QRectF redo = bar->redoButton()->getBounds(nullptr);
    // The last point, 2 pixels from the left edge, hits the background itself; the other two fall
    // in gaps between buttons.
    for (const QPointF at : {QPointF((photo.right() + open.left()) / 2, photo.center().y()),
                             QPointF(redo.right() + 20, redo.center().y()), QPointF(2, redo.center().y())}) {
        stage.tap(at.x(), at.y());
    }
    EXPECT_TRUE(raised.isEmpty());
    // The listener was connected before the first tap, so the zero covers the five button taps as
    // well as the three beside them.
    EXPECT_EQ(pressesBelow, 0) << "presses on the bar go no further";
}

TEST_F(SaveMenuViewTest, ADisabledBarIsHalfSeenAndKeepsItsPresses) {
    bar->setSize(899, 600);
    bar->setEnabled(false);
    EXPECT_DOUBLE_EQ(bar->alpha(), SaveMenu::kDisabledAlpha);
    tapOn(*bar->openButton());
    // trigger acts as the button without a pointer, so a disabled bar has to refuse this route
    // separately. The false return tells the caller that nothing was done.
    EXPECT_FALSE(bar->trigger(*bar->openButton()));
    EXPECT_TRUE(raised.isEmpty());
    bar->setEnabled(true);
    EXPECT_DOUBLE_EQ(bar->alpha(), 1);
    // Exactly one event is expected after two taps: the press made while disabled is dropped, not
    // held back until the bar is enabled.
    tapOn(*bar->openButton());
    EXPECT_EQ(raised, QStringList{SaveMenuEvent::OPEN_CLICKED});
}

TEST(SaveMenuButtons, InteractiveChildrenBeforeTheFirstPushButtonAreMadeInsensitive) {
    support::HeadlessStage stage;
    // The order of the children is what counts here. The label and the badge come before the push
    // button and the last group after it, so the two sides of the walk can be told apart.
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="60">
      <g id="button" class="clip">
        <g class="frame"><rect x="0" y="0" width="60" height="40"/></g>
        <text id="label" x="0" y="12" font-size="10">Label</text>
        <g id="badge"><rect id="dot" x="0" y="0" width="4" height="4"/><rect x="5" y="0" width="4" height="4"/></g>
        <g id="push" class="button"><rect class="up" x="0" y="0" width="60" height="40"/></g>
        <g id="after"><rect id="a1" x="0" y="0" width="4" height="4"/><rect x="5" y="0" width="4" height="4"/></g>
      </g></svg>)";
    const auto parts = platform::SvgAsset::fromData(svg, QStringLiteral("ButtonTest"))->instantiate();
    const auto clip = parts.clip(QStringLiteral("button"));
    // The walk goes through the clip's children in order, switches off the interactive ones it
    // passes and returns the first push button it meets.
    const auto pushButton = SaveMenu::prepareButton(*clip);
    EXPECT_EQ(pushButton, parts.button(QStringLiteral("push")));
    EXPECT_FALSE(parts.textField(QStringLiteral("label"))->mouseEnabled());
    EXPECT_FALSE(parts.sprite(QStringLiteral("badge"))->mouseEnabled());
    // Turning off the badge alone would not be enough: its inner dot could still take a press
    // meant for the button, so its children are shut out too.
    EXPECT_FALSE(parts.sprite(QStringLiteral("badge"))->mouseChildren());
    EXPECT_TRUE(pushButton->mouseEnabled());
    EXPECT_TRUE(parts.sprite(QStringLiteral("after"))->mouseEnabled()) << "the walk stops at the push button";
    EXPECT_TRUE(parts.sprite(QStringLiteral("after"))->mouseChildren());

    // With no children there is no push button to find, and the result is null rather than an
    // error.
    const auto empty = std::make_shared<platform::Clip>();
    EXPECT_EQ(SaveMenu::prepareButton(*empty), nullptr);
}

// ---- With the mediator ----------------------------------------------------------------

class SaveMenuTest : public menu_test::BarsTest {
protected:
    // Reads a button's state from both mouse flags and checks on the way that the alpha agrees, so
    // a button that is dimmed but still live, or the reverse, fails here. The cast is to a
    // reference and throws if the button is not a Clip.
    bool available(const platform::DisplayObject& button) const {
        const auto& clip = dynamic_cast<const platform::Clip&>(button);
        const bool sensitive = clip.mouseEnabled() && clip.mouseChildren();
        EXPECT_DOUBLE_EQ(clip.alpha(), sensitive ? 1 : SaveMenuMediator::kUnavailableAlpha);
        return sensitive;
    }
    // Takes the three states that vary. Photo and open are expected to be available whatever the
    // arguments, so every call also checks that they were left alone.
    void expectStates(bool save, bool undo, bool redo) {
        EXPECT_EQ(available(*saveMenu().saveButton()), save);
        EXPECT_EQ(available(*saveMenu().undoButton()), undo);
        EXPECT_EQ(available(*saveMenu().redoButton()), redo);
        EXPECT_TRUE(available(*saveMenu().photoButton()));
        EXPECT_TRUE(available(*saveMenu().openButton()));
    }
    // Records load requests from the app's event bus in loads. Call it after the start, so that
    // nothing from loading the first photo gets into the list.
    void listenForLoads() {
        for (const QString& type : {app::LoadImageEvent::CAMERA, app::LoadImageEvent::LIBRARY})
            _loads.push_back(context->eventBus().connect<app::LoadImageEvent>(
                type, [this](app::LoadImageEvent& e) { loads << e.type(); }));
    }

    QStringList loads;

private:
    std::vector<platform::ListenerConnection> _loads;
};

TEST_F(SaveMenuTest, ReportsTheHomePageViewAndStartsWithOnlyCameraAndOpen) {
    // The capture must exist before start(), because the page view is logged while the app starts.
    support::LogCapture log;
    start();
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Analytics] PageView: ")),
              QStringList{QStringLiteral("[Analytics] PageView: PlayBook/home")});
    expectStates(false, false, false);
    EXPECT_FALSE(saveMenu().enabled());
}

TEST_F(SaveMenuTest, TheStatesFollowAStrokeUndoAndRedo) {
    startWithPhoto();
    EXPECT_TRUE(saveMenu().enabled());
    expectStates(true, false, false);
    stroke();
    // Two entries, with the index on the second: there is a step back but none forward. After the
    // undo the index is 0 and the two buttons change places.
    ASSERT_EQ(model->historyList().size(), 2u);
    expectStates(true, true, false);
    tapOn(*saveMenu().undoButton());
    EXPECT_EQ(model->historyIndex(), 0);
    expectStates(true, false, true);
    // The index is already 0, so an undo that got through would have to leave the range of the
    // history.
    tapOn(*saveMenu().undoButton());
    EXPECT_EQ(model->historyIndex(), 0) << "the dimmed undo does nothing";
    tapOn(*saveMenu().redoButton());
    EXPECT_EQ(model->historyIndex(), 1);
    expectStates(true, true, false);
    // A new photo: history from the start again.
    loadPhoto();
    // The history is changed directly on the model, with no tap on the bar. A single entry leaves
    // nothing to undo or redo, and the buttons must follow from the model's change alone.
    model->clearHistory();
    model->addHistory(editor_test::makeBitmap(10, 10, 0));
    expectStates(true, false, false);
}

TEST_F(SaveMenuTest, OpenAsksForALibraryPhoto) {
    startWithPhoto();
    listenForLoads();
    tapOn(*saveMenu().openButton());
    // The whole list is compared, so a second request or an additional camera request would fail
    // too.
    EXPECT_EQ(loads, QStringList{app::LoadImageEvent::LIBRARY});
}

TEST_F(SaveMenuTest, TheCameraButtonOnTheDesktopTabletShowsTheCameraMessage) {
    startWithPhoto();
    listenForLoads();
    tapOn(*saveMenu().photoButton());
    // No request may go out along with the message; the dialog takes the place of the load.
    EXPECT_TRUE(loads.isEmpty());
    ASSERT_TRUE(app::DialogManager::isShowing());
    const auto dialog = std::dynamic_pointer_cast<app::SimpleDialog>(app::DialogManager::dialog());
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(app::DialogManager::lockModal());
    EXPECT_EQ(dialog->message()->text(), SaveMenuMediator::kCameraMessage);
    // The line above compares with the constant, this one with the words themselves, so a change
    // to the constant is noticed. The first two lines keep a space before their line break.
    EXPECT_EQ(dialog->message()->text().split(u'\n'),
              (QStringList{QStringLiteral("Huvela was unable to access the camera. "),
                           QStringLiteral("You may have disabled permissions when installing the app. "),
                           QStringLiteral("Check your system settings, and restart the app.")}));
    EXPECT_EQ(dialog->viewWidth(), 500);
    EXPECT_EQ(dialog->viewHeight(), 220);
    // Being the sole child, the button at index 0 is the one that closes the dialog.
    ASSERT_EQ(dialog->buttonContainer()->numChildren(), 1);
    const auto ok = std::dynamic_pointer_cast<app::LabelButton>(dialog->buttonContainer()->getChildAt(0));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->label(), QStringLiteral("Ok"));
    EXPECT_EQ(dialog->buttonWidth(), 150);
    // "Ok" closes it, and nothing else happens.
    const QPointF at = ok->getBounds(nullptr).center();
    stage().tap(at.x(), at.y());
    EXPECT_FALSE(app::DialogManager::isShowing());
    EXPECT_TRUE(loads.isEmpty());
}

TEST_F(SaveMenuTest, TheCameraButtonWithCaptureAsksForACameraPhotoAndOtherwiseDoesNothing) {
    startWithPhoto(QStringLiteral("Android 13"));
    listenForLoads();
    tapOn(*saveMenu().photoButton());
    EXPECT_TRUE(loads.isEmpty()) << "no capture on this Android, and it is not the tablet";
    EXPECT_FALSE(app::DialogManager::isShowing());
    // The answer is changed after the start and the next tap already acts on it, so the ability to
    // capture is asked at the press and not remembered from startup.
    device().answers.cameraCapture = true;
    tapOn(*saveMenu().photoButton());
    EXPECT_EQ(loads, QStringList{app::LoadImageEvent::CAMERA});
    EXPECT_FALSE(app::DialogManager::isShowing());
}

TEST_F(SaveMenuTest, AButtonClickPlaysTheTapFeedbackAndABackgroundClickDoesNot) {
    startWithPhoto();
    tapOn(*saveMenu().openButton());
    // The counter runs on through the test, so the same 1 after the later steps means that they
    // added nothing.
    EXPECT_EQ(clickAnimations(), 1);
    const QRectF redo = saveMenu().redoButton()->getBounds(nullptr);
    stage().tap(redo.right() + 20, redo.center().y());
    EXPECT_EQ(clickAnimations(), 1);
    // A key press acts as the button without the feedback, which belongs to a tap.
    ctrlKey('O', platform::StandardKey::Open);
    EXPECT_EQ(clickAnimations(), 1);
}

TEST_F(SaveMenuTest, SaveDoesNothingWithoutAPhoto) {
    start();
    waitForBars();
    // Tried both directly and by a tap: the first shows that the action itself is refused without
    // a photo, the second that the dimmed button does not react either.
    EXPECT_FALSE(saveMenu().trigger(*saveMenu().saveButton()));
    tapOn(*saveMenu().saveButton());
    EXPECT_FALSE(app::DialogManager::isShowing());
}

TEST_F(SaveMenuTest, SaveAndItsKeyOpenTheSaveDialogWithTheProposalForThePhoto) {
    startWithPhoto();
    tapOn(*saveMenu().saveButton());
    auto dialog = std::dynamic_pointer_cast<app::SaveDialog>(app::DialogManager::dialog());
    ASSERT_TRUE(dialog);
    // The expected proposal is worked out from the size of the model's source photo, not from the
    // size at which the canvas shows it.
    const QSize photo = model->sourceData()->rect().size();
    EXPECT_EQ(QSize(dialog->imageWidth(), dialog->imageHeight()),
              app::SaveDialogFlow::proposedSize(photo.width(), photo.height()));
    // The first dialog has to be gone before the key is pressed, or the last check would find the
    // old one and pass without the key doing anything.
    app::DialogManager::removeDialogs();
    stage().frames(1);
    ASSERT_FALSE(app::DialogManager::isShowing());

    ctrlKey('S', platform::StandardKey::Save);
    EXPECT_TRUE(std::dynamic_pointer_cast<app::SaveDialog>(app::DialogManager::dialog()));
}

TEST_F(SaveMenuTest, TheSaveDialogsPressesPlayTheTapFeedback) {
    startWithPhoto();
    tapOn(*saveMenu().saveButton());
    auto dialog = std::dynamic_pointer_cast<app::SaveDialog>(app::DialogManager::dialog());
    ASSERT_TRUE(dialog);
    // The tap on save has already played the feedback, so the presses inside the dialog are
    // counted from here.
    const int afterSave = clickAnimations();
    ASSERT_GE(afterSave, 1);
    tapOn(*dialog->lockButton());
    EXPECT_EQ(clickAnimations(), afterSave + 1) << "the lock";
    // The focus is set directly, without a tap, so the feedback counted next comes from the entry
    // gaining focus and not from a press.
    stage().stage().setFocus(dialog->widthText().get());
    EXPECT_EQ(clickAnimations(), afterSave + 2) << "an entry taking focus";
    support::tapLabelButton(stage(), *dialog->buttonRow(), app::SaveDialog::CANCEL_LABEL);
    EXPECT_EQ(clickAnimations(), afterSave + 3) << "a button";
}

TEST_F(SaveMenuTest, APressBetweenButtonsReachesNeitherTheCanvasNorAButton) {
    startWithPhoto();
    listenForLoads();
    const auto history = model->historyList().size();
    const QRectF photo = saveMenu().photoButton()->getBounds(nullptr);
    const QRectF open = saveMenu().openButton()->getBounds(nullptr);
    const QPointF between((photo.right() + open.left()) / 2, photo.center().y());
    // Had the bar let the press go on up the tree, the stage would see it.
    int pressesPastTheBar = 0;
    auto past = stage().stage().connect(platform::MouseEvent::MOUSE_DOWN, [&](platform::Event& press) {
        // Presses aimed at the stage itself are left out, as they never met the bar.
        if (press.target() != &stage().stage()) ++pressesPastTheBar;
    });
    // A drag and not a tap, because a stroke needs movement before it begins. Had the canvas
    // received the press, the history would have grown.
    stage().drag(between, QPointF(500, 300), 20);
    EXPECT_EQ(pressesPastTheBar, 0) << "the bar keeps the press";
    EXPECT_EQ(model->historyList().size(), history) << "no stroke began";
    EXPECT_TRUE(loads.isEmpty());
    EXPECT_FALSE(app::DialogManager::isShowing());
}

} // namespace
