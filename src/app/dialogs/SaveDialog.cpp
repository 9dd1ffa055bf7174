/*
 * Runs the size entries, the ratio lock, the buttons and the progress notice of the save dialog.
 * The text fields themselves hold the sizes: value() parses them and setValue() writes them back.
 * Losing focus drives the corrections, through entered(), check() and derived(), which is why the
 * lock and "Save" first take the focus away with leaveEntries(). The lock's state is the frame its
 * icon shows, and the ratio is kept as two whole sides.
 */
#include "app/dialogs/SaveDialog.h"

#include "app/dialogs/EntryKeys.h"
#include "app/lib/components/LabelButton.h"
#include "app/lib/dialogs/DialogEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "platform/assets/SvgAsset.h"
#include "platform/display/Runtime.h"
#include "platform/display/Stage.h"
#include "platform/events/EventTypes.h"
#include "platform/events/FocusEvent.h"
#include "platform/events/Keyboard.h"
#include "platform/events/KeyboardEvent.h"
#include "platform/events/MouseEvent.h"

#include <QDebug>

#include <algorithm>
#include <limits>
#include <utility>

namespace app {

int SaveDialog::roundedQuotient(std::int64_t numerator, std::int64_t denominator) {
    // floor(n / d + 1/2) for d > 0, in integers.
    const std::int64_t twice = 2 * numerator + denominator;
    const std::int64_t twiceDenominator = 2 * denominator;
    // Integer division cuts towards zero, so a negative remainder means the result is one above
    // the floor. For -5 / 3, twice is -7 and twiceDenominator 6: the quotient -1 with remainder -1
    // becomes -2.
    std::int64_t quotient = twice / twiceDenominator;
    if (twice % twiceDenominator < 0) --quotient;
    // A result beyond int is pinned to the nearest end of its range, so that a huge side still
    // compares as above the maximum instead of wrapping.
    return static_cast<int>(
        std::clamp<std::int64_t>(quotient, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

SaveDialog::SaveDialog(int width, int height, PressFeedback pressFeedback)
    : _pressFeedback(std::move(pressFeedback)) {
    const auto parts = platform::SvgAsset::load(kAsset)->instantiate();
    _bg = parts.sprite(QStringLiteral("bg"));
    _title = parts.textField(QStringLiteral("title"));
    _message = parts.textField(QStringLiteral("message"));
    _resizeControl = parts.sprite(QStringLiteral("resizeControl"));
    _lockButton = parts.button(QStringLiteral("lockButton"));
    _lockIcon = parts.clip(QStringLiteral("lockIcon"));
    _widthText = parts.textField(QStringLiteral("widthText"));
    _heightText = parts.textField(QStringLiteral("heightText"));
    _widthBox = parts.sprite(QStringLiteral("widthBox"));
    _heightBox = parts.sprite(QStringLiteral("heightBox"));

    // 1. The fixed texts, and the parts in their drawing order.
    _title->setSelectable(false);
    _message->setSelectable(false);
    _message->setText(QStringLiteral("Maximum image size: %1 x %2").arg(maxWidth).arg(maxHeight));
    addChild(_bg);
    addChild(_title);
    addChild(_message);

    // 2. The lock starts open, its icon deaf to presses.
    _lockIcon->gotoAndStop(1);
    // Presses on the icon belong to the lock button under it.
    _lockIcon->setMouseEnabled(false);
    _lockIcon->setMouseChildren(false);
    addChild(_resizeControl);
    for (const auto& entry : {_widthText, _heightText}) {
        entry->setType(platform::TextFieldType::Input);
        entry->setMaxChars(kEntryChars);
    }

    // 3.–5. The entries filled, the ratio taken from them, both checked.
    setValue(Axis::Width, width);
    setValue(Axis::Height, height);
    // The ratio is taken before the checks cut the sides. An image of 5760 x 2880 is held to a
    // width of 2880 and gets the height 1440; with the initial ratio of 1:1 it would get 2880.
    takeRatio();
    check(Axis::Width);
    check(Axis::Height);

    // 6.–7. The buttons, on a background without the unused option row.
    setButtons({CANCEL_LABEL, SAVE_LABEL});
    _bg->setHeight(_bg->height() - kUnusedRowHeight);
    // setButtons placed the row against the taller background, so it has to be placed again now
    // that the height has changed.
    positionButtons();

    listenToEntry(Axis::Width, _widthBox);
    listenToEntry(Axis::Height, _heightBox);
    _listeners.push_back(
        _lockButton->connect(platform::MouseEvent::CLICK, [this](platform::Event&) { toggleLock(); }));
    _listeners.push_back(connect<platform::KeyboardEvent>(
        platform::KeyboardEvent::KEY_DOWN, [this](platform::KeyboardEvent& key) { onKeyDown(key); }));
}

// Ties one entry to its edited flag: taking focus clears it, a change sets it, and losing focus
// runs entered() if it is set. An entry merely passed through is therefore not rounded or derived
// anew.
void SaveDialog::listenToEntry(Axis axis, const std::shared_ptr<platform::Sprite>& box) {
    using platform::FocusEvent;
    platform::TextField& field = entry(axis);
    _listeners.push_back(field.connect(FocusEvent::FOCUS_IN, [this, axis](platform::Event&) {
        edited(axis) = false;
        pressed();
    }));
    _listeners.push_back(
        field.connect(platform::EventTypes::CHANGE, [this, axis](platform::Event&) { edited(axis) = true; }));
    _listeners.push_back(field.connect(FocusEvent::FOCUS_OUT, [this, axis](platform::Event&) {
        if (edited(axis)) entered(axis);
        edited(axis) = false;
    }));
    // The box around the field is the entry for the pointer too. The press
    // has taken the focus away by now; it comes back to the entry.
    _listeners.push_back(box->connect(platform::MouseEvent::MOUSE_DOWN, [this, axis](platform::Event&) {
        if (platform::Stage* onStage = stage()) onStage->setFocus(&entry(axis));
    }));
}

SaveDialog::Axis SaveDialog::other(Axis axis) {
    return axis == Axis::Width ? Axis::Height : Axis::Width;
}

platform::TextField& SaveDialog::entry(Axis axis) const {
    return axis == Axis::Width ? *_widthText : *_heightText;
}

// QString::toInt gives 0 for text that is not a number, so an empty entry counts as below each
// limit.
int SaveDialog::value(Axis axis) const {
    return entry(axis).text().toInt();
}

void SaveDialog::setValue(Axis axis, int value) {
    entry(axis).setText(QString::number(value));
}

int SaveDialog::maximum(Axis axis) {
    return axis == Axis::Width ? maxWidth : maxHeight;
}

void SaveDialog::takeRatio() {
    const int width = imageWidth();
    const int height = imageHeight();
    // A ratio needs two sides; without them the last one stays.
    if (width <= 0 || height <= 0) return;
    // derived() calculates with these whole sides; the real quotient below is for currentScale()
    // and the log.
    _ratioWidth = width;
    _ratioHeight = height;
    _currentScale = double(width) / height;
}

int SaveDialog::derived(Axis axis) const {
    const bool width = axis == Axis::Width;
    const std::int64_t from = value(other(axis));
    // The other side is multiplied before it is divided, so rounding happens once. At a ratio of
    // 1920:1080 a width of 1000 gives 1080000 / 1920 = 562.5, hence a height of 563.
    const int side = width ? roundedQuotient(from * _ratioWidth, _ratioHeight)
                           : roundedQuotient(from * _ratioHeight, _ratioWidth);
    return std::max(1, side);
}

// Looks at the maximum of the given axis alone. The side derived from it may still come out too
// large, which entered() settles afterwards.
void SaveDialog::check(Axis axis) {
    if (value(axis) > maximum(axis)) setValue(axis, maximum(axis));
    if (lockRatio()) setValue(other(axis), derived(other(axis)));
}

void SaveDialog::entered(Axis axis) {
    // The minimum applies to the edited entry, not to the derived one: at 2:1 a width of 100
    // leaves a height of 50.
    if (entry(axis).text().isEmpty() || value(axis) < kMinSide) setValue(axis, kMinSide);
    check(axis);
    const Axis second = other(axis);
    // A second pass for a partner that is too large. With a locked ratio of 1:2, a width of 2880
    // derives a height of 5760; that is cut to 2880 and the width becomes 1440. The ratio holds
    // and both sides fit.
    if (value(second) > maximum(second)) {
        setValue(second, maximum(second));
        if (lockRatio()) setValue(axis, derived(axis));
    }
}

void SaveDialog::leaveEntries() {
    platform::Stage* onStage = stage();
    if (!onStage) return;
    const platform::InteractiveObject* focused = onStage->focus();
    // Clearing the focus makes the field raise FOCUS_OUT, and the listener from listenToEntry does
    // the correcting. Off the stage there is no focus to clear, so nothing is corrected.
    if (focused == _widthText.get() || focused == _heightText.get()) onStage->setFocus(nullptr);
}

void SaveDialog::toggleLock() {
    // Comes before the frame changes, so that a pending edit is settled under the lock state in
    // which it was typed.
    leaveEntries();
    // Frame 1 means locked and frame 2 unlocked, so lockRatio() gives the new state from here on.
    _lockIcon->gotoAndStop(lockRatio() ? 2 : 1);
    if (lockRatio()) {
        // Locking again adopts the sides now shown as the new ratio; it does not bring back the
        // earlier one.
        takeRatio();
        qDebug().noquote() << "currentScale: " + QString::number(_currentScale);
    }
    pressed();
}

void SaveDialog::setButtons(const QStringList& labels) {
    if (!_buttonRow) {
        _buttonRow = std::make_shared<platform::Sprite>();
        addChild(_buttonRow);
    }
    _buttonRow->removeChildren();
    for (int i = 0; i < labels.size(); ++i) {
        auto button = std::make_shared<LabelButton>();
        button->setLabel(labels[i]);
        button->setWidth(kButtonWidth);
        button->setX((kButtonWidth + kButtonGap) * i);
        // The buttons live in this dialog's row, so they never outlive it.
        button->addEventListener(platform::MouseEvent::CLICK,
                                 [this, label = labels[i]](platform::Event&) { pressButton(label); });
        _buttonRow->addChild(std::move(button));
    }
    positionButtons();
}

void SaveDialog::pressed() const {
    if (_pressFeedback) _pressFeedback();
}

void SaveDialog::positionButtons() {
    _buttonRow->setX(_bg->width() / 2 - _buttonRow->width() / 2 - kRowLeftShift);
    _buttonRow->setY(_bg->height() - _buttonRow->height() - kRowBottomMargin);
}

// Any label other than "Save" closes the dialogs, including labels passed to a later setButtons
// call. "Save" leaves the dialog open, so that its opener can go on to setProgress().
void SaveDialog::pressButton(const QString& label) {
    pressed();
    if (label == SAVE_LABEL) {
        // Has to precede the event, because a listener that reads imageWidth() and imageHeight()
        // would otherwise get an unchecked edit.
        leaveEntries();
        DialogEvent save(DialogEvent::SAVE);
        dispatchEvent(save);
    } else {
        DialogManager::removeDialogs();
    }
}

platform::InteractiveObject* SaveDialog::keyAnswer(DialogKey key) {
    // Once setProgress() has emptied the row there is no button to find, and both keys go without
    // an answer.
    const LabelButton* button =
        LabelButton::inRow(*_buttonRow, key == DialogKey::Return ? SAVE_LABEL : CANCEL_LABEL);
    return button ? button->button().get() : nullptr;
}

void SaveDialog::onKeyDown(platform::KeyboardEvent& key) {
    // The listener sits on the dialog, so keys from its other children arrive here too and pass
    // untouched.
    if (key.target() != _widthText.get() && key.target() != _heightText.get()) return;
    if (EntryKeys::isDigit(key) || EntryKeys::isEditing(key.keyCode) || EntryKeys::isDialogKey(key.keyCode) ||
        key.standardKey == platform::StandardKey::SelectAll)
        return;
    // A refused key is stopped on its way up and its default action, typing the character, is
    // cancelled.
    key.stopPropagation();
    key.preventDefault();
}

void SaveDialog::setProgress(int value) {
    // True for the first value from 0 up while _progress is still -1. Calls with 0, 50 and 100
    // rebuild the dialog at 0 and afterwards just store the value.
    const bool starting = value >= 0 && _progress == -1;
    _progress = value;
    if (starting) {
        leaveEntries();
        if (_resizeControl->parent()) _resizeControl->parent()->removeChild(_resizeControl.get());
        _buttonRow->removeChildren();
        // Down by half of what the background loses, on the parent's scale,
        // so that the notice stays centred where the dialog was.
        const double drop = (_bg->height() - kProgressHeight) / 2 * scaleY();
        // The tween needs the runtime's frame ticker. Without a runtime the same final height and
        // position are set at once. For a background 285 high at scale 1 the dialog moves down by
        // (285 - 85) / 2 = 100.
        if (platform::Runtime* runtime = platform::Runtime::current()) {
            _shrink = std::make_unique<platform::Tween>(runtime->frameTicker(), kProgressSeconds,
                                                        platform::Ease::quartOut);
            // shared_from_this() requires that a shared_ptr already owns the dialog, so progress
            // must not start on one built on the stack.
            auto self = std::static_pointer_cast<SaveDialog>(shared_from_this());
            _shrink->setValues({{platform::TweenProperty::height(_bg), kProgressHeight},
                                {platform::TweenProperty::y(self), y() + drop}});
        } else {
            _bg->setHeight(kProgressHeight);
            setY(y() + drop);
        }
    }
    _message->setText(PROGRESS_MESSAGE);
}

} // namespace app
