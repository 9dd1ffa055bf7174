/*
 * Lays out a message box and decides which button a key clicks. The background's size is the
 * reference for the layout: setButtons may widen it to fit the row, updateLayout sets it to the
 * view's size, and positionButtons then centres the row near its lower edge. A click raises the
 * same event whichever button it was, and closes the dialogs.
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
        // The width is read as each button is made, so setButtonWidth must be called before
        // setButtons to have an effect.
        button->setWidth(_buttonWidth);
        button->setX((button->width() + kButtonGap) * i);
        // The buttons live in this dialog's row, so they never outlive it.
        button->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) {
            // Raised before the dialogs are removed, so listeners hear of the click while the box
            // is still open.
            DialogEvent clicked(DialogEvent::BUTTON_CLICKED);
            dispatchEvent(clicked);
            DialogManager::removeDialogs();
        });
        _buttonContainer->addChild(std::move(button));
    }
    // This can widen the background but not narrow it. Two buttons of 100 with the gap of 10 make
    // a row of 210, which needs a background of at least 260.
    _bg->setWidth(std::max(_bg->width(), _buttonContainer->width() + kRowMargin));
    positionButtons();
}

void SimpleDialog::setKeyAnswers(QString returnButton, QString escapeButton) {
    _returnButton = std::move(returnButton);
    _escapeButton = std::move(escapeButton);
}

platform::InteractiveObject* SimpleDialog::keyAnswer(DialogKey key) {
    // While the activity is shown there is no button to click.
    if (!_buttonContainer || !_buttonContainer->visible() || _buttonContainer->numChildren() == 0)
        return nullptr;
    const bool onReturn = key == DialogKey::Return;
    const QString& named = onReturn ? _returnButton : _escapeButton;
    const LabelButton* button = nullptr;
    if (!named.isEmpty()) {
        button = LabelButton::inRow(*_buttonContainer, named);
    } else {
        // The check for an empty row above keeps both indices valid: with three buttons, Return
        // takes 0 and Escape 2.
        const int at = onReturn ? 0 : _buttonContainer->numChildren() - 1;
        button = dynamic_cast<const LabelButton*>(_buttonContainer->getChildAt(at).get());
    }
    return button ? button->button().get() : nullptr;
}

void SimpleDialog::setActivity(bool active) {
    _message->setVisible(!active);
    // Hiding the row also silences the keys, since keyAnswer() checks its visibility.
    if (_buttonContainer) _buttonContainer->setVisible(!active);
}

void SimpleDialog::updateLayout() {
    _bg->setWidth(viewWidth());
    _bg->setHeight(viewHeight());
    // Leaves the same margin on the right as on the left: at x 20 in a view 400 wide, the message
    // is 360 wide.
    _message->setWidth(viewWidth() - 2 * _message->x());
    positionButtons();
}

void SimpleDialog::positionButtons() {
    if (!_buttonContainer) return;
    _buttonContainer->setX(_bg->width() / 2 - _buttonContainer->width() / 2 - kRowLeftShift);
    _buttonContainer->setY(_bg->height() - _buttonContainer->height() - kRowBottomMargin);
}

} // namespace app
