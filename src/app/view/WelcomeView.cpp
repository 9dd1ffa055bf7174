/*
 * Shows the welcome picture and, on request, a button below it that raises CONTINUE a single time.
 * offerContinue() creates and connects the button, and onContinueClicked() shuts it off before it
 * dispatches.
 */
#include "app/view/WelcomeView.h"

#include "app/view/MainView.h"
#include "platform/assets/SvgAsset.h"
#include "platform/events/Event.h"
#include "platform/events/MouseEvent.h"

namespace app {

WelcomeView::WelcomeView()
    : _picture(platform::SvgAsset::load(kAsset)->instantiate().rootClip()) {
    _picture->gotoAndStop(1);
    addChild(_picture);
}

void WelcomeView::offerContinue() {
    if (_continueButton) return;
    _continueButton = std::make_shared<LabelButton>();
    _continueButton->setLabel(kContinueLabel);
    _continueButton->setWidth(kContinueWidth);
    _continueButton->setHeight(kContinueHeight);
    // Measured in this view's coordinates, as the drawing need not start at 0. A picture from x
    // 100, 600 wide, with its bottom at 400 puts the button at x 300 and y 416.
    const QRectF drawn = _picture->getBounds(this);
    _continueButton->setX(drawn.left() + halve(drawn.width() - kContinueWidth));
    _continueButton->setY(drawn.bottom() + kContinueGap);
    _continueClicked = _continueButton->connect(platform::MouseEvent::CLICK,
                                                [this](platform::Event&) { onContinueClicked(); });
    addChild(_continueButton);
}

void WelcomeView::onContinueClicked() {
    // One edit to continue: later presses, while the photo opens, do nothing.
    _continueClicked.disconnect();
    _continueButton->setMouseEnabled(false);
    _continueButton->setMouseChildren(false);
    MainView::click();
    platform::Event pressed(CONTINUE);
    dispatchEvent(pressed);
}

} // namespace app
