/*
 * Builds the rating prompt from one drawn picture and a row of buttons laid over its lower part. A
 * label does double duty: it is the text on the button and the type of the event that a click
 * raises, so a listener has to register under the very same string.
 */
#include "app/dialogs/ReviewDialog.h"

#include "app/lib/components/LabelButton.h"
#include "platform/assets/SvgAsset.h"
#include "platform/events/MouseEvent.h"

namespace app {

ReviewDialog::ReviewDialog()
    : _artwork(platform::SvgAsset::load(kAsset)->instantiate().root()) {
    addChild(_artwork);
    setButtons({CONFIRM_KEY, REMIND_KEY, DENY_KEY});
}

void ReviewDialog::setButtons(const QStringList& labels) {
    if (!_row) {
        _row = std::make_shared<platform::Sprite>();
        addChild(_row);
    }
    _row->removeChildren();
    for (int i = 0; i < labels.size(); ++i) {
        auto button = std::make_shared<LabelButton>();
        button->setLabel(labels[i]);
        button->setWidth(kButtonWidth);
        button->setX((button->width() + kButtonGap) * i);
        // The buttons live in this dialog's row, so they never outlive it.
        button->addEventListener(platform::MouseEvent::CLICK, [this, label = labels[i]](platform::Event&) {
            platform::Event answer(label);
            dispatchEvent(answer);
        });
        _row->addChild(std::move(button));
    }
    // Placed after the buttons are in, because the row's measured size decides both coordinates.
    _row->setX(_artwork->width() / 2 - _row->width() / 2 - kRowLeftShift);
    _row->setY(_artwork->height() - _row->height() - kRowBottomMargin);
}

platform::InteractiveObject* ReviewDialog::keyAnswer(DialogKey /*key*/) {
    // If setButtons left out the "Later..." label, the keys get no answer.
    const LabelButton* later = LabelButton::inRow(*_row, REMIND_KEY);
    return later ? later->button().get() : nullptr;
}

} // namespace app
