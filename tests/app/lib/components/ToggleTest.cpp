/*
 * Checks an on/off switch with a caption on a simulated stage. Taps go to points worked out from
 * the control's current bounds, and the fixture records the state reported by each change event. A
 * tap changes the state, the frame shown and the record, whereas setOn changes just the first two.
 */
#include "app/lib/components/Toggle.h"
#include "app/lib/events/ChangeEvent.h"
#include "support/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using app::Toggle;

class ToggleTest : public shell::ShellTest {
protected:
    void SetUp() override {
        makeStage(800, 600);
        toggle = std::make_shared<Toggle>();
        toggle->setPosition(100, 100);
        stage().stage().addChild(toggle);
        connection =
            toggle->connect<app::ChangeEvent>(app::ChangeEvent::CHANGED, [this](app::ChangeEvent& e) {
                values.push_back(e.newValue.toBool());
            });
    }

    void tapAt(QPointF at) { stage().tap(at.x(), at.y()); }

    std::shared_ptr<Toggle> toggle;
    std::vector<bool> values;
    // Destroyed before the vector its listener fills, as it is declared after it.
    platform::ListenerConnection connection;
};

TEST_F(ToggleTest, ATapOnTheCaptionOrTheSwitchTurnsItOverAndReportsTheNewState) {
    ASSERT_FALSE(toggle->isOn());
    EXPECT_EQ(toggle->switchClip()->currentFrame(), 1);
    tapAt(toggle->switchClip()->getBounds(nullptr).center());
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(toggle->switchClip()->currentFrame(), 2);
    const QRectF row = toggle->getBounds(nullptr);
    // Ten units in from the row's left end the tap lands on the caption, away from the switch at
    // the right.
    tapAt(QPointF(row.left() + 10, row.center().y()));
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(toggle->switchClip()->currentFrame(), 1);
    EXPECT_EQ(values, (std::vector<bool>{true, false}));
}

TEST_F(ToggleTest, WritingTheStateShowsItAndRaisesNothing) {
    toggle->setOn(true);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(toggle->switchClip()->currentFrame(), 2);
    toggle->setOn(false);
    EXPECT_EQ(toggle->switchClip()->currentFrame(), 1);
    EXPECT_TRUE(values.empty());
}

TEST_F(ToggleTest, TheSwitchStaysAtTheRowsRightEnd) {
    // The widths go up and then down, so the switch has to move both ways and not just outwards.
    for (const double width : {200.0, 320.0, 150.0}) {
        toggle->setWidth(width);
        const QRectF row = toggle->button()->getBounds(toggle.get());
        EXPECT_DOUBLE_EQ(row.width(), width) << width;
        EXPECT_NEAR(toggle->switchClip()->getBounds(toggle.get()).right(), width, 0.5) << width;
    }
}

} // namespace
