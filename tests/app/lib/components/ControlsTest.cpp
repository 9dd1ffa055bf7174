/*
 * Exercises a slider, a labelled button and a simple dialog on a simulated stage. The slider
 * samples the pointer once per frame between press and release and reports each sample as a change
 * event, so its tests must advance frames to see anything; positions written by code are silent.
 * The button tests cover which object a click is reported for and how the label follows the size.
 * The dialog tests check the layout of the button row, where the order of the sizing calls
 * matters, and the closing of a dialog that is shown.
 */
#include "app/dialogs/SimpleDialog.h"
#include "app/lib/components/LabelButton.h"
#include "app/lib/components/Slider.h"
#include "app/lib/dialogs/DialogEvent.h"
#include "app/lib/events/ChangeEvent.h"
#include "platform/events/MouseEvent.h"
#include "support/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using app::Slider;

// Puts one slider on the stage and collects the new value of each change event it raises, so a
// test can count events as well as compare values.
class SliderTest : public shell::ShellTest {
protected:
    void SetUp() override {
        makeStage(800, 600);
        slider = std::make_shared<Slider>();
        // With two arguments this places the control on the stage; with one, as in the tests
        // below, it sets the slider's value between 0 and 1.
        slider->setPosition(100, 100);
        stage().stage().addChild(slider);
        connection =
            slider->connect<app::ChangeEvent>(app::ChangeEvent::CHANGED, [this](app::ChangeEvent& e) {
                values.push_back(e.newValue.toDouble());
                // The slider's events carry just the new value; the old one is left unset.
                EXPECT_FALSE(e.oldValue.isValid());
            });
    }

    // A point on the track, in stage coordinates, `fraction` of the way along.
    QPointF onTrack(double fraction) const {
        // The bounds are measured at each call, so the point stays right after the slider has been
        // resized.
        const QRectF track = slider->track()->getBounds(nullptr);
        return {track.left() + track.width() * fraction, track.center().y()};
    }

    std::shared_ptr<Slider> slider;
    std::vector<double> values;
    // Declared after the values its listener writes to, so it is destroyed before them.
    platform::ListenerConnection connection;
};

TEST_F(SliderTest, StartsHalfFullAtWidth200) {
    EXPECT_DOUBLE_EQ(slider->position(), 0.5);
    EXPECT_DOUBLE_EQ(slider->trackWidth(), 200);
    EXPECT_DOUBLE_EQ(slider->barWidth(), 100);
}

TEST_F(SliderTest, WritingThePositionClampsAndRaisesNothing) {
    for (const auto& [given, stored] :
         std::vector<std::pair<double, double>>{{1.7, 1}, {-0.2, 0}, {0.25, 0.25}}) {
        // A value outside 0 to 1 is stored as the nearer end, 1.7 as 1 and -0.2 as 0, and the bar
        // is drawn from the stored value.
        slider->setPosition(given);
        EXPECT_DOUBLE_EQ(slider->position(), stored) << given;
        EXPECT_DOUBLE_EQ(slider->barWidth(), 200 * stored) << given;
    }
    EXPECT_TRUE(values.empty());
}

// The bar is a share of the track, so a new width has to redraw it: 0.25 × 300 = 75, with the
// position itself unchanged.
TEST_F(SliderTest, TheBarFollowsTheWidth) {
    slider->setPosition(0.25);
    slider->setWidth(300);
    EXPECT_DOUBLE_EQ(slider->trackWidth(), 300);
    EXPECT_DOUBLE_EQ(slider->barWidth(), 75);
}

// A bar resized in proportion to its present width would stay at 0 once emptied; it has to be
// sized from the track, 0.5 × 200 = 100.
TEST_F(SliderTest, AnEmptyBarGrowsAgain) {
    slider->setPosition(0);
    slider->setPosition(0.5);
    EXPECT_DOUBLE_EQ(slider->barWidth(), 100);
}

TEST_F(SliderTest, TheRightCaptionEndsWhereTheTrackEnds) {
    slider->setLabelLeft(QStringLiteral("Soft"));
    slider->setLabelRight(QStringLiteral("Hard"));
    EXPECT_EQ(slider->titleText()->text(), QStringLiteral("Soft"));
    EXPECT_EQ(slider->titleText2()->parent(), slider.get());
    // The width changes after the caption was set, so the caption must be placed again for its
    // right edge to meet the track's.
    slider->setWidth(320);
    EXPECT_DOUBLE_EQ(slider->titleText2()->x() + slider->titleText2()->width(), slider->track()->x() + 320);
}

TEST_F(SliderTest, TheRightCaptionIsAttachedOnlyOnceSet) {
    EXPECT_FALSE(slider->titleText2()->parent());
    EXPECT_EQ(slider->titleText()->text(), QString());
}

TEST_F(SliderTest, ADragFollowsOncePerFrameWithAnEventEveryFrame) {
    const QPointF start = onTrack(0.5);
    stage().press(start.x(), start.y());
    // Both moves fall before the next frame, so just the last one, at 0.3, is reported. The bar is
    // then 0.3 × 200 = 60 wide.
    stage().move(onTrack(0.2).x(), start.y());
    stage().move(onTrack(0.3).x(), start.y());
    EXPECT_TRUE(values.empty()) << "pointer moves alone do nothing";
    stage().frames(1);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0], 0.3, 1e-9);
    stage().frames(2); // the pointer stands still: still one event per frame
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[2], 0.3, 1e-9);
    EXPECT_NEAR(slider->barWidth(), 60, 1e-9);

    stage().release(onTrack(0.3).x(), start.y());
    stage().frames(2);
    EXPECT_EQ(values.size(), 3u) << "the release ends the drag";
    EXPECT_FALSE(slider->isDragging());
}

TEST_F(SliderTest, DraggingPastEitherEndPinsThePosition) {
    const QPointF start = onTrack(0.5);
    stage().press(start.x(), start.y());
    // The move also goes 200 down, which must neither end the drag nor affect the value.
    stage().move(start.x() + 1000, start.y() + 200);
    stage().frames(1);
    stage().move(start.x() - 1000, start.y());
    stage().frames(1);
    stage().frames(1);
    // The frames report 1 for the right end, 0 for the left, and 0 again because the pointer is
    // still held there.
    EXPECT_EQ(values, (std::vector<double>{1, 0, 0}));
    // The release counts anywhere on the display root.
    stage().release(5, 5);
    stage().frames(1);
    EXPECT_EQ(values.size(), 3u);
    EXPECT_DOUBLE_EQ(slider->position(), 0);
}

TEST_F(SliderTest, APressAndReleaseBetweenTwoFramesChangeNothing) {
    const QPointF at = onTrack(0.9);
    // The tap is at 0.9, but no frame passes while the button is down, so the position is never
    // sampled and stays at 0.5.
    stage().tap(at.x(), at.y());
    stage().frames(3);
    EXPECT_TRUE(values.empty());
    EXPECT_DOUBLE_EQ(slider->position(), 0.5);
}

TEST_F(SliderTest, ThePressAreaIsTallerThanTheDrawnTrack) {
    const QRectF bar = slider->bar()->getBounds(nullptr);
    // This point is 8 below the bar's lower edge, outside what is drawn, and must still start a
    // drag.
    const double belowBar = bar.bottom() + 8;
    stage().press(onTrack(0.2).x(), belowBar);
    stage().frames(1);
    stage().release(onTrack(0.2).x(), belowBar);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0], 0.2, 1e-9);
}

using LabelButtonTest = shell::ShellTest;

// The click reaches the stage's listener with the outer button as its target, and a listener on
// the inner button hears nothing. Code that compares targets can therefore rely on the LabelButton
// itself.
TEST_F(LabelButtonTest, IsClickedOnceAsItself) {
    makeStage(800, 600);
    auto button = std::make_shared<app::LabelButton>();
    button->setLabel(QStringLiteral("Save"));
    button->setWidth(150);
    button->setPosition(50, 50);
    stage().stage().addChild(button);

    std::vector<platform::EventDispatcher*> targets;
    int innerClicks = 0;
    auto onStage = stage().stage().connect(platform::MouseEvent::CLICK,
                                           [&](platform::Event& e) { targets.push_back(e.target()); });
    auto onInner =
        button->button()->connect(platform::MouseEvent::CLICK, [&](platform::Event&) { ++innerClicks; });
    stage().tap(60, 60);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], button.get());
    EXPECT_EQ(innerClicks, 0);
    EXPECT_EQ(button->label(), QStringLiteral("Save"));
}

TEST_F(LabelButtonTest, KeepsItsLabelInsideAndCentred) {
    makeStage(800, 600);
    app::LabelButton button;
    // Read before resizing, because the same inset has to be kept on both sides of the label at
    // the new width.
    const double inset = button.labelText()->x();
    button.setWidth(150);
    EXPECT_DOUBLE_EQ(button.button()->width(), 150);
    EXPECT_DOUBLE_EQ(button.labelText()->width(), 150 - 2 * inset);
    button.setHeight(61);
    EXPECT_DOUBLE_EQ(button.button()->height(), 61);
    // The height of 61 is odd, so the expected offset goes through halve instead of a plain
    // division by 2, and the comparison is exact.
    EXPECT_EQ(button.labelText()->y(), app::SizableView::halve(61 - button.labelText()->height()));
}

using SimpleDialogTest = shell::DialogHostTest;

TEST_F(SimpleDialogTest, ByDefaultItHasOkAndCancelAHundredWideTenApart) {
    app::SimpleDialog dialog;
    const auto& row = dialog.buttonContainer();
    ASSERT_EQ(row->numChildren(), 2);
    const auto ok = std::dynamic_pointer_cast<app::LabelButton>(row->getChildAt(0));
    const auto cancel = std::dynamic_pointer_cast<app::LabelButton>(row->getChildAt(1));
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->label(), QStringLiteral("Ok"));
    EXPECT_EQ(cancel->label(), QStringLiteral("Cancel"));
    EXPECT_DOUBLE_EQ(ok->width(), 100);
    EXPECT_DOUBLE_EQ(cancel->x(), 110);
    EXPECT_DOUBLE_EQ(row->width(), 210);
    // The background leaves at least 50 beyond the row: 210 + 50 = 260.
    EXPECT_GE(dialog.background()->width(), 260);
}

TEST_F(SimpleDialogTest, OneWideButtonSitsCentredThreeLeftAndTwentyAboveTheBottom) {
    app::SimpleDialog dialog;
    dialog.setButtonWidth(150);
    dialog.setButtons({QStringLiteral("Ok")});
    dialog.setSize(500, 220);
    const auto& row = dialog.buttonContainer();
    EXPECT_DOUBLE_EQ(dialog.background()->width(), 500);
    EXPECT_DOUBLE_EQ(dialog.background()->height(), 220);
    EXPECT_DOUBLE_EQ(row->x(), 172); // 250 − 75 − 3
    EXPECT_DOUBLE_EQ(row->y() + row->height(), 200);
    // The message has the same margin on the right as on the left.
    EXPECT_DOUBLE_EQ(dialog.message()->width(), 500 - 2 * dialog.message()->x());
}

// The last call wins. Two buttons of 150 with a gap of 10 need 310, so setButtons widens the
// background from 200 to 360, but a setSize made afterwards brings it back to 200 although the row
// is wider.
TEST_F(SimpleDialogTest, AWideRowWidensTheBackgroundUnlessTheSizeComesAfter) {
    app::SimpleDialog dialog;
    dialog.setSize(200, 150);
    dialog.setButtonWidth(150);
    dialog.setButtons({QStringLiteral("One"), QStringLiteral("Two")});
    EXPECT_DOUBLE_EQ(dialog.background()->width(), 310 + 50);
    dialog.setSize(200, 150);
    EXPECT_DOUBLE_EQ(dialog.background()->width(), 200);
}

TEST_F(SimpleDialogTest, SettingButtonsTwiceLeavesOnlyTheSecondRow) {
    app::SimpleDialog dialog;
    dialog.setButtons({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    dialog.setButtons({QStringLiteral("Ok")});
    // If the first row were kept, there would be four children.
    ASSERT_EQ(dialog.buttonContainer()->numChildren(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<app::LabelButton>(dialog.buttonContainer()->getChildAt(0))->label(),
              QStringLiteral("Ok"));
}

// The activity state hides the contents but leaves the background up, and turning it off brings
// both parts back.
TEST_F(SimpleDialogTest, ActivityHidesMessageAndButtons) {
    app::SimpleDialog dialog;
    dialog.setActivity(true);
    EXPECT_FALSE(dialog.message()->visible());
    EXPECT_FALSE(dialog.buttonContainer()->visible());
    EXPECT_TRUE(dialog.background()->visible());
    dialog.setActivity(false);
    EXPECT_TRUE(dialog.message()->visible());
    EXPECT_TRUE(dialog.buttonContainer()->visible());
}

TEST_F(SimpleDialogTest, OkAndCancelBothRaiseButtonClickedAndClose) {
    for (int index : {0, 1}) {
        auto dialog = std::make_shared<app::SimpleDialog>();
        int clicked = 0;
        int closes = 0;
        auto listener =
            dialog->connect(app::DialogEvent::BUTTON_CLICKED, [&](platform::Event&) { ++clicked; });
        app::DialogManager::closeCallback = [&] { ++closes; };
        app::DialogManager::showDialog(dialog, QStringLiteral("Message"));
        // The button's place on the stage is read after showDialog, which is what puts the dialog
        // there.
        const QRectF button = dialog->buttonContainer()->getChildAt(index)->getBounds(nullptr);
        stage().tap(button.center().x(), button.center().y());
        EXPECT_EQ(clicked, 1) << index;
        EXPECT_EQ(closes, 1) << index;
        EXPECT_FALSE(app::DialogManager::isShowing()) << index;
        // The callback refers to a counter local to this pass of the loop, so it must not stay set
        // after the counter is gone.
        app::DialogManager::closeCallback = nullptr;
    }
}

} // namespace
