/*
 * Builds the export dialog from its asset and keeps the size entries at the photo's ratio within
 * what a bitmap can hold. The text fields and the location box's frame hold the chosen values
 * themselves; there is no separate copy to keep in step. A typed side goes through entered() to
 * setWidth(), which writes both sides together. That check hangs on the loss of focus, so the code
 * that acts on a click takes the focus off an entry first.
 */
#include "app/dialogs/ExportDialog.h"

#include "app/dialogs/EntryKeys.h"
#include "app/dialogs/SaveDialog.h"
#include "app/lib/components/LabelButton.h"
#include "app/lib/dialogs/DialogEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "platform/assets/SvgAsset.h"
#include "platform/display/Stage.h"
#include "platform/events/EventTypes.h"
#include "platform/events/FocusEvent.h"
#include "platform/events/KeyboardEvent.h"
#include "platform/events/MouseEvent.h"
#include "platform/raster/Bitmap.h"

#include <algorithm>
#include <cmath>

namespace app {

QSize ExportDialog::largestSize(QSize photoSize) {
    // At least 1 each, as both sides serve as divisors below; 64 bits keep the products from
    // overflowing an int.
    const std::int64_t w = std::max(1, photoSize.width());
    const std::int64_t h = std::max(1, photoSize.height());
    // The widest picture within both sides' limit and the pixel limit.
    const double byPixels = std::sqrt(double(platform::Bitmap::kMaxPixels) * w / h);
    // Solving width * height = limit at the ratio w : h gives the root above: a limit of 1200
    // pixels at 4 : 3 would give a width of 40, and so a height of 30.
    std::int64_t width =
        std::min<std::int64_t>(platform::Bitmap::kMaxSide, static_cast<std::int64_t>(byPixels));
    // Holds the height within kMaxSide too: for an upright 3 : 4 photo the width stops at three
    // quarters of kMaxSide.
    width = std::min<std::int64_t>(width, platform::Bitmap::kMaxSide * w / h);
    width = std::max<std::int64_t>(width, 1);
    const int height = std::max(1, SaveDialog::roundedQuotient(width * h, w));
    return {static_cast<int>(width), height};
}

// An empty or invalid photo size becomes 1 x 1, so the ratio can always be divided by. _largest is
// computed from _photoSize, which must therefore stay declared before it.
ExportDialog::ExportDialog(QSize photoSize, PressFeedback pressFeedback)
    : _photoSize(photoSize.isValid() && !photoSize.isEmpty() ? photoSize : QSize(1, 1))
    , _largest(largestSize(_photoSize))
    , _pressFeedback(std::move(pressFeedback)) {
    const auto parts = platform::SvgAsset::load(kAsset)->instantiate();
    _bg = parts.sprite(QStringLiteral("bg"));
    auto title = parts.textField(QStringLiteral("title"));
    _message = parts.textField(QStringLiteral("message"));
    auto sizeControl = parts.sprite(QStringLiteral("sizeControl"));
    auto optionRow = parts.sprite(QStringLiteral("optionRow"));
    _widthText = parts.textField(QStringLiteral("widthText"));
    _heightText = parts.textField(QStringLiteral("heightText"));
    _qualityText = parts.textField(QStringLiteral("qualityText"));
    _locationButton = parts.button(QStringLiteral("locationButton"));
    _locationBox = parts.clip(QStringLiteral("locationBox"));

    title->setSelectable(false);
    _message->setSelectable(false);
    _message->setText(QStringLiteral("Full size: %1 x %2").arg(_photoSize.width()).arg(_photoSize.height()));
    addChild(_bg);
    addChild(title);
    addChild(_message);
    addChild(sizeControl);
    addChild(optionRow);

    // Off at first: a shared picture should not tell where it was taken.
    _locationBox->gotoAndStop(1);
    // The box only shows the state, frame 1 for off and 2 for on; the click listener of
    // _locationButton changes it.
    _locationBox->setMouseEnabled(false);
    _locationBox->setMouseChildren(false);
    for (const auto& entry : {_widthText, _heightText, _qualityText}) {
        entry->setType(platform::TextFieldType::Input);
        entry->setMaxChars(kEntryChars);
    }
    // Three characters are enough for 100, the highest quality.
    _qualityText->setMaxChars(3);
    setWidth(std::min(_photoSize.width(), _largest.width()));
    _qualityText->setText(QString::number(kDefaultQuality));

    _buttonRow = std::make_shared<platform::Sprite>();
    addChild(_buttonRow);
    const QString labels[] = {CANCEL_LABEL, EXPORT_LABEL};
    for (int i = 0; i < 2; ++i) {
        auto button = std::make_shared<LabelButton>();
        button->setLabel(labels[i]);
        button->setWidth(kButtonWidth);
        button->setX((kButtonWidth + kButtonGap) * i);
        button->addEventListener(platform::MouseEvent::CLICK,
                                 [this, label = labels[i]](platform::Event&) { pressButton(label); });
        _buttonRow->addChild(std::move(button));
    }
    // Centred by its measured width, so the buttons must already be in the row.
    _buttonRow->setX(_bg->width() / 2 - _buttonRow->width() / 2);
    _buttonRow->setY(_bg->height() - _buttonRow->height() - kRowBottomMargin);

    using platform::FocusEvent;
    for (const auto& entry : {_widthText, _heightText, _qualityText}) {
        platform::TextField* field = entry.get();
        _listeners.push_back(
            entry->connect(FocusEvent::FOCUS_OUT, [this, field](platform::Event&) { entered(*field); }));
        _listeners.push_back(entry->connect(FocusEvent::FOCUS_IN, [this](platform::Event&) { pressed(); }));
    }
    _listeners.push_back(_locationButton->connect(platform::MouseEvent::CLICK, [this](platform::Event&) {
        leaveEntries();
        _locationBox->gotoAndStop(keepLocation() ? 1 : 2);
        pressed();
    }));
    // Return, Escape and Tab are the dialog host's (keyAnswer); the entries
    // take digits and the editing keys only.
    _listeners.push_back(connect<platform::KeyboardEvent>(
        platform::KeyboardEvent::KEY_DOWN, [this](platform::KeyboardEvent& key) { onKey(key); }));
}

ExportDialog::~ExportDialog() = default;

void ExportDialog::pressed() const {
    if (_pressFeedback) _pressFeedback();
}

platform::InteractiveObject* ExportDialog::keyAnswer(DialogKey key) {
    const LabelButton* button =
        LabelButton::inRow(*_buttonRow, key == DialogKey::Return ? EXPORT_LABEL : CANCEL_LABEL);
    return button ? button->button().get() : nullptr;
}

// The height follows from the width: on a 4000 x 3000 photo, 1000 gives 750. On a very flat photo
// the quotient may round to 0, hence the lower bound of 1. kMinSide is left to entered(), so a
// smaller photo is still proposed at its own size.
void ExportDialog::setWidth(int width) {
    width = std::clamp(width, 1, _largest.width());
    const int height =
        std::clamp(SaveDialog::roundedQuotient(std::int64_t{width} * _photoSize.height(), _photoSize.width()),
                   1, _largest.height());
    _widthText->setText(QString::number(width));
    _heightText->setText(QString::number(height));
}

void ExportDialog::entered(platform::TextField& entry) {
    if (&entry == _qualityText.get()) {
        // An empty entry reads as 0 and becomes 1; 250 becomes 100.
        _qualityText->setText(QString::number(std::clamp(value(entry), 1, 100)));
        return;
    }
    if (&entry == _widthText.get()) {
        setWidth(std::max(value(entry), kMinSide));
        return;
    }
    // A height: the width that goes with it, then the height again from that width.
    const int height = std::clamp(value(entry), kMinSide, _largest.height());
    // The typed height may shift, since widths are whole pixels: on a 1000 x 3000 photo, 100 gives
    // width 33, and that gives height 99.
    setWidth(SaveDialog::roundedQuotient(std::int64_t{height} * _photoSize.width(), _photoSize.height()));
}

// Focus held by anything other than the three entries is left where it is.
void ExportDialog::leaveEntries() {
    platform::Stage* onStage = stage();
    if (!onStage) return;
    const platform::InteractiveObject* focused = onStage->focus();
    if (focused == _widthText.get() || focused == _heightText.get() || focused == _qualityText.get())
        onStage->setFocus(nullptr);
}

void ExportDialog::pressButton(const QString& label) {
    pressed();
    if (label == EXPORT_LABEL) {
        // Before the event, so that its listeners read corrected entries. The dialog does not
        // close itself here, unlike on "Cancel".
        leaveEntries();
        DialogEvent exportRequest(EXPORT);
        dispatchEvent(exportRequest);
    } else {
        DialogManager::removeDialogs();
    }
}

void ExportDialog::onKey(platform::KeyboardEvent& key) {
    const auto* target = key.target();
    if (target != _widthText.get() && target != _heightText.get() && target != _qualityText.get()) return;
    if (EntryKeys::isDigit(key) || EntryKeys::isEditing(key.keyCode) || EntryKeys::isDialogKey(key.keyCode) ||
        key.standardKey == platform::StandardKey::SelectAll)
        return;
    // Held back here, the key types nothing into the entry.
    key.stopPropagation();
    key.preventDefault();
}

} // namespace app
