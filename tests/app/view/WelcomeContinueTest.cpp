/*
 * Tests the button that the welcome view can offer under its picture: absent at first, created
 * once on request, and good for a single press. Each test puts a fresh view on an 800 by 600 stage
 * and counts the CONTINUE events it raises while real taps are sent through the stage.
 */
#include "app/view/WelcomeView.h"
#include "support/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class WelcomeContinueTest : public shell::ShellTest {
protected:
    void SetUp() override {
        // The stage has to exist before the view can be added to it, and the view has to be on it
        // for taps to arrive.
        makeStage(800, 600);
        welcome = std::make_shared<app::WelcomeView>();
        stage().stage().addChild(welcome);
        welcome->addEventListener(app::WelcomeView::CONTINUE, [this](platform::Event&) { ++pressed; });
    }
    // Needs offerContinue() first, as there is no button to measure before that. It also relies on
    // the button still existing after a press.
    void tapContinue() {
        const QPointF centre = welcome->continueButton()->getBounds(nullptr).center();
        stage().tap(centre.x(), centre.y());
    }

    std::shared_ptr<app::WelcomeView> welcome;
    int pressed = 0;
};

TEST_F(WelcomeContinueTest, UnofferedTheViewHoldsItsPictureAlone) {
    EXPECT_FALSE(welcome->continueButton());
    EXPECT_EQ(welcome->numChildren(), 1);
    // Nothing invisible may widen the view, so its bounds are exactly the picture's.
    EXPECT_EQ(welcome->getBounds(welcome.get()), welcome->picture()->getBounds(welcome.get()));
}

TEST_F(WelcomeContinueTest, OfferedOnceTheButtonStandsCentredUnderThePicture) {
    welcome->offerContinue();
    const auto button = welcome->continueButton();
    ASSERT_TRUE(button);
    welcome->offerContinue();
    EXPECT_EQ(welcome->continueButton(), button) << "one button however often it is offered";
    EXPECT_EQ(welcome->numChildren(), 2);

    EXPECT_EQ(button->label(), QStringLiteral("Continue"));
    const QRectF picture = welcome->picture()->getBounds(welcome.get());
    const QRectF drawn = button->getBounds(welcome.get());
    // Positions are compared in the view's own coordinates, within a pixel.
    EXPECT_NEAR(drawn.top(), picture.bottom() + app::WelcomeView::kContinueGap, 1);
    EXPECT_NEAR(drawn.center().x(), picture.center().x(), 1);
    EXPECT_NEAR(drawn.width(), app::WelcomeView::kContinueWidth, 1);
}

TEST_F(WelcomeContinueTest, APressRaisesContinueOnceAndLaterPressesNothing) {
    welcome->offerContinue();
    tapContinue();
    EXPECT_EQ(pressed, 1);
    // Tried at once and again half a second later, so neither a quick double tap nor a late one
    // counts as a second press.
    tapContinue();
    stage().advance(500);
    tapContinue();
    EXPECT_EQ(pressed, 1);
}

TEST_F(WelcomeContinueTest, APressBesideTheButtonRaisesNothing) {
    welcome->offerContinue();
    const QRectF picture = welcome->picture()->getBounds(nullptr);
    // The middle of the picture lies inside the view but above the button.
    stage().tap(picture.center().x(), picture.center().y());
    EXPECT_EQ(pressed, 0);
}

} // namespace
