/*
 * Runs the main view on a simulated stage and checks that the frame ticker is awake only as long
 * as something needs frames. Each test starts one kind of motion, lets simulated time pass until
 * it is over, and then looks for a sleeping ticker as well as the motion's end result. The common
 * setup first lets the start-up motions finish.
 */
#include "app/lib/components/Slider.h"
#include "app/lib/events/ChangeEvent.h"
#include "app/view/ClickAnimation.h"
#include "app/view/MainView.h"
#include "app/view/TopMenu.h"
#include "support/MainViewTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// An app with nothing moving lets the frame ticker sleep (no timer is left
// to wake the program), and whatever moves wakes it again: the menus' motion,
// a slider's drag, the click animation. Each starts from a sleeping ticker.

namespace {

using app::MainView;

class IdleFramesTest : public shell::MainViewShellTest {
protected:
    // A failed ASSERT here keeps the test body from running, so no test starts with a ticker that
    // is already awake.
    void SetUp() override {
        makeStage(800, 600);
        view = attachMainView();
        stage().advance(10000); // past the start-up motions
        ASSERT_FALSE(stage().ticker().isAwake()) << "idle after start";
        ASSERT_FALSE(stage().scheduler().nextDue());
    }

    std::shared_ptr<MainView> view;
};

TEST_F(IdleFramesTest, TheMenusMotionRunsToItsEndAndTheTickerSleepsAfterIt) {
    view->showMenus(false);
    EXPECT_TRUE(view->isTweening());
    EXPECT_TRUE(stage().ticker().isAwake());
    // The motion length is in seconds and the clock in milliseconds; the extra 50 leaves room for
    // the last frame.
    stage().advance(MainView::kMotionSeconds * 1000 + 50);
    EXPECT_FALSE(view->isTweening()) << "the motion's frames came and it ended";
    // Hidden means shifted up by the menu's own height, just out of view.
    EXPECT_DOUBLE_EQ(view->topMenu()->y(), -view->topMenu()->height());
    stage().advance(500);
    EXPECT_FALSE(stage().ticker().isAwake());
    view->showMenus(true);
    stage().advance(MainView::kMotionSeconds * 1000 + 50);
    EXPECT_FALSE(view->isTweening());
    EXPECT_DOUBLE_EQ(view->topMenu()->y(), 0) << "back where it was";
}

TEST_F(IdleFramesTest, ASliderDragFollowsThePointerEveryFrame) {
    auto slider = std::make_shared<app::Slider>();
    slider->setPosition(100, 100);
    stage().stage().addChild(slider);
    std::vector<double> values;
    const auto connection = slider->connect<app::ChangeEvent>(
        app::ChangeEvent::CHANGED, [&](app::ChangeEvent& e) { values.push_back(e.newValue.toDouble()); });
    stage().advance(500);
    ASSERT_FALSE(stage().ticker().isAwake());

    const QRectF track = slider->track()->getBounds(nullptr);
    const double y = track.center().y();
    // Press and move both come before the next frame, and only one event with 0.25 follows. The
    // slider reads the pointer on the frame, so the 0.5 of the press is never reported.
    stage().press(track.left() + track.width() * 0.5, y);
    stage().move(track.left() + track.width() * 0.25, y);
    stage().frames(1);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0], 0.25, 1e-9);
    // The pointer rests, yet two more frames bring two more events: 1 + 2 = 3.
    stage().frames(2);
    EXPECT_EQ(values.size(), 3u) << "an event every frame while held";
    stage().release(track.left() + track.width() * 0.25, y);
    stage().advance(500);
    EXPECT_EQ(values.size(), 3u);
    EXPECT_FALSE(stage().ticker().isAwake()) << "asleep again once the drag ended";
}

TEST_F(IdleFramesTest, TheClickAnimationPlaysThroughAndRemovesItself) {
    stage().move(123, 45);
    MainView::click();
    // MainView::click() hands nothing back, so the animation is fetched as the topmost child of
    // the stage.
    const auto top = stage().stage().getChildAt(stage().stage().numChildren() - 1);
    const auto animation = std::dynamic_pointer_cast<app::ClickAnimation>(top);
    ASSERT_TRUE(animation);
    // The shared pointer keeps the animation alive after it leaves the stage, so its parent can
    // still be asked for.
    stage().frames(14);
    EXPECT_FALSE(animation->parent());
    stage().advance(500);
    EXPECT_FALSE(stage().ticker().isAwake());
}

} // namespace
