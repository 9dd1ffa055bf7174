/*
 * Checks how a push button picks the state object it shows, where it can be hit and who owns its
 * state objects. Pointer input through the headless stage changes the button's state, and the
 * state selects one of the shapes passed in, or the up shape where one is missing. The shapes
 * belong to the button without being its children.
 */
#include "support/HeadlessStage.h"

#include "platform/display/PushButton.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/events/MouseEvent.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

std::shared_ptr<Shape> square(double side) {
    auto shape = std::make_shared<Shape>();
    shape->graphics().beginFill(0);
    shape->graphics().drawRect(0, 0, side, side);
    return shape;
}

// Member order matters: the three shapes must exist before the button that is built from them. The
// button covers 100 to 150 on both axes of the stage.
struct Button : ::testing::Test {
    support::HeadlessStage headless;
    std::shared_ptr<Shape> up = square(50);
    std::shared_ptr<Shape> over = square(50);
    std::shared_ptr<Shape> down = square(50);
    std::shared_ptr<PushButton> button = std::make_shared<PushButton>(up, over, down);

    Button() {
        button->setPosition(100, 100);
        headless.stage().addChild(button);
    }
};

} // namespace

TEST_F(Button, StatesFollowThePointer) {
    EXPECT_EQ(button->currentState(), up);
    headless.move(110, 110);
    EXPECT_EQ(button->currentState(), over);
    headless.press(110, 110);
    EXPECT_EQ(button->currentState(), down);
    headless.move(300, 300); // pressed but away
    // Leaving while pressed shows the up state but doesn't forget the press, so coming back shows
    // down again instead of over.
    EXPECT_EQ(button->currentState(), up);
    headless.move(110, 110);
    EXPECT_EQ(button->currentState(), down);
    headless.release(110, 110);
    EXPECT_EQ(button->currentState(), over);
    headless.move(0, 0);
    EXPECT_EQ(button->currentState(), up);
}

TEST_F(Button, IsTheTargetNeverItsStates) {
    int clicks = 0;
    button->addEventListener(MouseEvent::CLICK, [&](Event& e) {
        EXPECT_EQ(e.target(), button.get());
        ++clicks;
    });
    headless.tap(120, 120);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(up->parent(), nullptr); // states are not children
    // A state has no parent, yet it reports the stage its button is on.
    EXPECT_EQ(up->stage(), &headless.stage());
}

TEST_F(Button, HitStateDecidesWhereItIsPressed) {
    auto hit = square(10);
    button->setHitTestState(hit);
    // The hit state covers stage 100 to 110, so 105 hits. At 140 the shown 50 by 50 shape is still
    // there but no longer counts.
    EXPECT_EQ(headless.stage().targetAt(105, 105).get(), button.get());
    EXPECT_EQ(headless.stage().targetAt(140, 140).get(), &headless.stage());
    // The bounds stay those of the shown state.
    EXPECT_DOUBLE_EQ(button->width(), 50);
}

TEST_F(Button, MissingStatesFallBackToUp) {
    auto onlyUp = square(20);
    auto plain = std::make_shared<PushButton>(onlyUp);
    plain->setPosition(300, 0);
    headless.stage().addChild(plain);
    headless.press(310, 10);
    // The state really is Down. Only the shape shown falls back to up.
    EXPECT_EQ(plain->state(), PushButton::State::Down);
    EXPECT_EQ(plain->currentState(), onlyUp);
    // A state object serves one button only.
    auto thief = std::make_shared<PushButton>(onlyUp);
    EXPECT_EQ(thief->upState(), nullptr);
}

TEST_F(Button, DisabledButtonShowsUp) {
    button->setEnabled(false);
    headless.press(110, 110);
    EXPECT_EQ(button->state(), PushButton::State::Up);
    EXPECT_EQ(button->currentState(), up);
}

TEST_F(Button, StateChangeAsksForAPaint) {
    // Clears the paint request left by building the fixture, so the one seen below must come from
    // the move.
    headless.stage().markPainted();
    headless.move(110, 110);
    EXPECT_TRUE(headless.stage().needsPaint());
}

TEST_F(Button, StateCannotAlsoBeAChild) {
    auto group = std::make_shared<Sprite>();
    // The group refuses the shape by returning null, and the shape stays with its button.
    EXPECT_EQ(group->addChild(up), nullptr);
    EXPECT_EQ(up->stage(), &headless.stage());
}
