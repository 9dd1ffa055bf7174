/*
 * Lays out a message box whose background, text and button row depend on each other's sizes. The
 * background is widened to fit new buttons or set to the view's size, and the row is then centred
 * on it again. A press on a button is announced before the dialogs are removed.
 */
#include "app/dialogs/SimpleDialog.h"

#include "app/lib/dialogs/DialogEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "platform/assets/SvgAsset.h"
#include "platform/events/MouseEvent.h"

#include <algorithm>

namespace app {

SimpleDialog::SimpleDialog() {
    const auto parts = platform::SvgAsset::load(kAsset)->instantiate();
    _bg = parts.sprite(QStringLiteral("bg"));
    _message = parts.textField(QStringLiteral("message"));
    _message->setAutoSize(platform::TextFieldAutoSize::Left);
    _message->setSelectable(false);
    addChild(_bg);
    addChild(_message);
    setButtons({QStringLiteral("Ok"), QStringLiteral("Cancel")});
}

void SimpleDialog::setButtons(const QStringList& labels) {
    if (!_buttonContainer) {
        _buttonContainer = std::make_shared<platform::Sprite>();
        addChild(_buttonContainer);
    }
    _buttonContainer->removeChildren();
    for (int i = 0; i < labels.size(); ++i) {
        auto button = std::make_shared<LabelButton>();
        button->setLabel(labels[i]);
        button->setWidth(_buttonWidth);
        button->setX((button->width() + kButtonGap) * i);
        // The buttons live in this dialog's row, so they never outlive it.
        button->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) {
            DialogEvent clicked(DialogEvent::BUTTON_CLICKED);
            dispatchEvent(clicked);
            DialogManager::removeDialogs();
        });
        _buttonContainer->addChild(std::move(button));
    }
    // Only ever widens the background, so fewer buttons do not shrink it. Two buttons 100 wide
    // with the gap of 10 make a row of 210 and need at least 260.
    _bg->setWidth(std::max(_bg->width(), _buttonContainer->width() + kRowMargin));
    positionButtons();
}

void SimpleDialog::setActivity(bool active) {
    _message->setVisible(!active);
    if (_buttonContainer) _buttonContainer->setVisible(!active);
}

void SimpleDialog::updateLayout() {
    _bg->setWidth(viewWidth());
    _bg->setHeight(viewHeight());
    // Leaves the same margin on the right as on the left: a view 400 wide with the text at 20
    // gives it 360.
    _message->setWidth(viewWidth() - 2 * _message->x());
    positionButtons();
}

void SimpleDialog::positionButtons() {
    if (!_buttonContainer) return;
    _buttonContainer->setX(_bg->width() / 2 - _buttonContainer->width() / 2 - kRowLeftShift);
    _buttonContainer->setY(_bg->height() - _buttonContainer->height() - kRowBottomMargin);
}

} // namespace app
