/*
 * Rests, presses and drags the pointer over the real bars and the options panel, moving the
 * stage's clock by hand to test the time limits to the millisecond. Hints are read from the bar
 * that owns the button, and a slider's value label counts as shown while it has a parent. The
 * slider tests check both the control and the model, because a drag or a reset has to reach the
 * two of them.
 */
#include "app/lib/components/ButtonHints.h"
#include "app/lib/components/Slider.h"
#include "app/model/MainModel.h"
#include "app/panels/OptionsPanel.h"
#include "app/view/SaveMenu.h"
#include "app/view/TopMenu.h"
#include "support/ControlsTestSupport.h"

#include <QPointF>

#include <gtest/gtest.h>

namespace {

// The bars' buttons and the options panel's sliders saying what they do,
// through the whole app: the hints, a slider's value and its reset.
using ControlHintsTest = controls_test::ControlsTest;

TEST_F(ControlHintsTest, ButtonsShowTheirNameAndKeyAfterTheMouseRests600Ms) {
    // A stroke, so that undo can be used.
    stage.drag({300, 280}, {600, 280});
    const auto& top = *mainView().topMenu();
    const auto& bottom = *mainView().saveMenu();
    // Holds references, as the buttons and hints belong to the bars, which outlive the table.
    struct Case {
        const platform::DisplayObject& button;
        const app::ButtonHints& hints;
        const char* hint;
    };
    const Case cases[] = {
        {*top.greyButton(), top.hints(), "Erase (E)"},
        {*top.colorButton(), top.hints(), "Colour (C)"},
        {*top.moveButton(), top.hints(), "Move (M)"},
        {*top.redModeButton(), top.hints(), "Red Mode (R)"},
        {*top.optionsButton(), top.hints(), "Options"},
        {*bottom.undoButton(), bottom.hints(), "Undo (Ctrl+Z)"},
        {*bottom.saveButton(), bottom.hints(), "Save (Ctrl+S)"},
    };
    for (const Case& c : cases) {
        const QPointF at = centreOf(c.button);
        stage.move(at.x(), at.y());
        // Stops 1 ms short of the delay, and the single step below completes it, so a hint that
        // comes early or late fails.
        stage.advance(app::ButtonHints::kDelayMs - 1);
        EXPECT_FALSE(c.hints.isShowing()) << c.hint << ": not before 600 ms";
        stage.advance(1);
        ASSERT_TRUE(c.hints.isShowing()) << c.hint;
        EXPECT_EQ(c.hints.label()->text().toStdString(), c.hint);
        // Beside the button, whole on the screen.
        const QRectF label = c.hints.label()->getBounds(&stage.stage());
        // The label may be pushed sideways to fit the screen but must still reach the button: one
        // 100 pixels wide may be off centre by at most 51.
        EXPECT_NEAR(label.center().x(), at.x(), label.width() / 2 + 1) << c.hint;
        EXPECT_TRUE(QRectF(0, 0, 1024, 560).contains(label)) << c.hint;
        // Leaving the button takes it away.
        stage.move(512, 384);
        // No time passes after the move, so the hint has to go at once. It also leaves the next
        // case with a clean start.
        EXPECT_FALSE(c.hints.isShowing()) << c.hint;
    }
}

TEST_F(ControlHintsTest, APressTakesTheHintAwayAndAFingerNeverShowsOne) {
    const auto& top = *mainView().topMenu();
    const QPointF erase = centreOf(*top.greyButton());
    stage.move(erase.x(), erase.y());
    stage.advance(1000);
    ASSERT_TRUE(top.hints().isShowing());
    stage.press(erase.x(), erase.y());
    EXPECT_FALSE(top.hints().isShowing());
    stage.release(erase.x(), erase.y());
    stage.advance(1000);
    // The mouse is still over the button and longer than the delay has passed, so only a new move
    // may start another rest.
    EXPECT_FALSE(top.hints().isShowing()) << "the press ended this rest";

    // The mouse leaves first, so a hint shown below could only come from the finger.
    stage.move(512, 384);
    stage.touchPress(erase.x(), erase.y());
    stage.advance(1000);
    EXPECT_FALSE(top.hints().isShowing());
    stage.touchRelease(erase.x(), erase.y());
}

TEST_F(ControlHintsTest, ASliderShowsItsValueWhileDraggedAndADoubleClickPutsItBack) {
    openPanel();
    app::Slider& size = *panel().sizeSlider();
    const QPointF at = onTrack(size, 0.8);
    stage.press(at.x(), at.y());
    // The press itself does not add the label; that happens on a frame, which is why frames are
    // run before it is read.
    EXPECT_FALSE(size.valueLabel()->parent()) << "nothing before the first frame of the drag";
    stage.frames(2);
    ASSERT_EQ(size.valueLabel()->parent(), &size);
    EXPECT_EQ(size.valueLabel()->text().toStdString(), "80%");
    const QPointF further = onTrack(size, 0.25);
    stage.move(further.x(), further.y());
    stage.frames(1);
    EXPECT_EQ(size.valueLabel()->text().toStdString(), "25%");
    stage.release(further.x(), further.y());
    EXPECT_FALSE(size.valueLabel()->parent());
    // The tolerance allows for the pointer's place on the track being turned into a value.
    EXPECT_NEAR(model()->currentBrushSize(), 0.25, 0.01);

    // Two presses less than the double-click time apart: back to the default.
    stage.advance(app::Slider::kDoubleClickMs + 1);
    // The wait before this tap is just over the limit, so it cannot pair with the drag's press and
    // counts as the first of two.
    stage.tap(at.x(), at.y());
    stage.advance(100);
    stage.tap(at.x(), at.y());
    stage.frames(2);
    // Compared exactly, because a reset sets the default itself; a value taken from the pointer
    // would be near 0.8.
    EXPECT_DOUBLE_EQ(size.position(), app::MainModel::DEFAULT_BRUSH_SIZE);
    EXPECT_DOUBLE_EQ(model()->currentBrushSize(), app::MainModel::DEFAULT_BRUSH_SIZE);

    // The edge softening goes back to its own default.
    app::Slider& hardness = *panel().hardnessSlider();
    const QPointF onHardness = onTrack(hardness, 0.9);
    // This drag is also the first press of the double click, as the tap comes only 100 ms after
    // its release.
    stage.press(onHardness.x(), onHardness.y());
    stage.frames(2);
    stage.release(onHardness.x(), onHardness.y());
    // Makes sure the value has left its default, or the reset below would prove nothing.
    ASSERT_GT(model()->currentHardness(), 0.8);
    stage.advance(100);
    stage.tap(onHardness.x(), onHardness.y());
    EXPECT_DOUBLE_EQ(model()->currentHardness(), app::MainModel::DEFAULT_HARDNESS);
}

TEST_F(ControlHintsTest, PressesFurtherApartThanADoubleClickDragAsEver) {
    openPanel();
    app::Slider& size = *panel().sizeSlider();
    const QPointF at = onTrack(size, 0.7);
    stage.tap(at.x(), at.y());
    // Waits exactly the limit, which already counts as too late, so the second press drags and the
    // slider stays near 0.7.
    stage.advance(app::Slider::kDoubleClickMs);
    stage.press(at.x(), at.y());
    stage.frames(2);
    stage.release(at.x(), at.y());
    EXPECT_NEAR(size.position(), 0.7, 0.01);
}

} // namespace
