/*
 * Flips an on/off state at each click on its button and then announces it. setOn stores the state
 * and puts the switch on the matching frame without raising anything, so code can set the state
 * without setting off its own listeners.
 */
#include "app/lib/components/Toggle.h"

#include "app/lib/events/ChangeEvent.h"
#include "platform/assets/SvgAsset.h"
#include "platform/events/MouseEvent.h"

namespace app {
namespace {

constexpr int kOffFrame = 1;
constexpr int kOnFrame = 2;

} // namespace

Toggle::Toggle() {
    const auto parts = platform::SvgAsset::load(kAsset)->instantiate();
    _button = parts.button(QStringLiteral("bg"));
    _switch = parts.clip(QStringLiteral("switch"));
    _titleText = parts.textField(QStringLiteral("titleText"));
    const double buttonWidth = _button->width();
    // setWidth divides by this, so it must not be 0.
    _buttonAssetWidth = buttonWidth > 0 ? buttonWidth : 1;

    _titleText->setText({});
    _titleText->setMouseEnabled(false);
    _titleText->setSelectable(false);
    // The switch lies over the button and would otherwise take clicks meant for it.
    _switch->setMouseEnabled(false);
    _switch->setMouseChildren(false);
    addChild(_button);
    addChild(_titleText);
    addChild(_switch);

    _click = _button->connect(platform::MouseEvent::CLICK, [this](platform::Event&) {
        setOn(!_on);
        ChangeEvent changed(ChangeEvent::CHANGED, _on);
        dispatchEvent(changed);
    });
    setOn(false);
    setWidth(kDefaultWidth);
}

void Toggle::setOn(bool on) {
    _on = on;
    _switch->gotoAndStop(on ? kOnFrame : kOffFrame);
}

void Toggle::setWidth(double width) {
    // An asset 100 wide set to 160 has its button scaled by 1.6, while the switch keeps its size
    // and moves to x = 60.
    _button->setScaleX(width / _buttonAssetWidth);
    // The switch is drawn ending at the asset's right edge.
    _switch->setX(width - _buttonAssetWidth);
}

void Toggle::setLabel(const QString& text) {
    _titleText->setText(text);
}

} // namespace app
