#include "app/lib/dialogs/DialogManager.h"

#include "app/lib/dialogs/DialogEvent.h"
#include "app/lib/dialogs/IDialog.h"
#include "app/lib/utils/SpriteUtils.h"
#include "app/lib/view/SizableView.h"
#include "platform/device/DeviceServices.h"
#include "platform/display/TextField.h"
#include "platform/events/EventTypes.h"
#include "platform/events/MouseEvent.h"

#include <QDebug>

#include <algorithm>
#include <vector>

namespace app {

namespace {

// What a screen is taken to have when no device reports its density.
constexpr double kFallbackDpi = 160;

double screenDpi() {
    const auto* device = platform::DeviceServices::current();
    return device ? device->screenDpi() : kFallbackDpi;
}

// The text entries under `object` that are shown, in drawing order.
void collectEntries(platform::DisplayObject& object, std::vector<platform::TextField*>& entries) {
    if (!object.visible()) return;
    if (auto* field = dynamic_cast<platform::TextField*>(&object)) {
        if (field->type() == platform::TextFieldType::Input) entries.push_back(field);
        return;
    }
    if (auto* container = dynamic_cast<platform::DisplayObjectContainer*>(&object))
        for (int i = 0; i < container->numChildren(); ++i)
            collectEntries(*container->getChildAt(i), entries);
}

// Tab's step through the dialog's entries, round and round.
bool moveFocus(platform::Stage& stage, platform::DisplayObject& dialog, bool backwards) {
    std::vector<platform::TextField*> entries;
    collectEntries(dialog, entries);
    if (entries.empty()) return false;
    const auto at = std::find(entries.begin(), entries.end(), stage.focus());
    const auto count = static_cast<std::ptrdiff_t>(entries.size());
    std::ptrdiff_t next = 0;
    if (at != entries.end())
        next = (at - entries.begin() + (backwards ? count - 1 : 1)) % count;
    else if (backwards)
        next = count - 1;
    stage.setFocus(entries[static_cast<std::size_t>(next)]);
    return true;
}

// A click on `control` at its centre, as the pointer would give it.
void click(platform::InteractiveObject& control) {
    platform::MouseEvent event(platform::MouseEvent::CLICK, true);
    const QPointF centre = control.getBounds(nullptr).center();
    event.stageX = centre.x();
    event.stageY = centre.y();
    const QPointF local = control.globalToLocal(centre);
    event.localX = local.x();
    event.localY = local.y();
    control.dispatchEvent(event);
}

} // namespace

// Tells apart, for the log, a type with no maker from one whose maker returned nothing.
QString DialogType::describe() const {
    return _make ? QStringLiteral("a dialog class that made no dialog") : QStringLiteral("null");
}

void DialogManager::init(const std::shared_ptr<platform::DisplayObjectContainer>& rootView) {
    _root = rootView;
    _displayRoot.reset();
    _resizeListener.disconnect();
    if (rootView && rootView->stage()) {
        platform::Stage* stage = rootView->stage();
        // stage() gives a plain pointer; shared_from_this() supplies the shared one that the weak
        // reference is made from.
        _displayRoot = std::static_pointer_cast<platform::Stage>(stage->shared_from_this());
        _viewWidth = stage->stageWidth();
        _viewHeight = stage->stageHeight();
        _resizeListener = stage->connect(platform::EventTypes::RESIZE, [](platform::Event&) {
            if (const auto stage = _displayRoot.lock()) setSize(stage->stageWidth(), stage->stageHeight());
        });
    }
    // A new overlay, so that one left on an old root stays behind with it.
    _overlay = SpriteUtils::getUnderlay(0x000000, kOverlayAlpha);
    _overlayClick = _overlay->connect(platform::MouseEvent::CLICK, [](platform::Event&) {
        if (!_lockModal) removeDialogs();
    });
}

bool DialogManager::isShowing() {
    const auto root = _root.lock();
    // _dialog keeps its value after closing, so only a dialog still attached to the current root
    // counts as showing.
    return root && _dialog && _dialog->parent() == root.get();
}

platform::DisplayObjectPtr DialogManager::showDialog(const DialogType& type, const QString& message,
                                                     const QString& /*title*/, bool lockModal,
                                                     bool autoScale) {
    const auto root = _root.lock();
    if (!root || !_overlay) {
        qDebug().noquote()
            << "[DialogManager] 'rootView' is undefined, make sure you called DialogManaer.init(root)";
        return nullptr;
    }
    removeDialogs();

    root->addChild(_overlay);
    blockPresses(true);
    _lockModal = lockModal;

    auto dialog = type.resolve();
    if (!dialog) {
        qDebug().noquote() << "[DialogManager] Error: Unable to find dialog for type:" << type.describe();
        // Nothing is shown, so nothing may stay dimmed or blocked either.
        removeDialogs();
        return nullptr;
    }
    _dialog = dialog;

    if (auto* shown = dynamic_cast<IDialog*>(dialog.get())) shown->setMessage(message);
    if (autoScale) dialog->setScale(viewScale);
    root->addChild(dialog);

    if (_viewWidth <= 0)
        setSize(static_cast<int>(root->width()), static_cast<int>(root->height()));
    else
        setSize(_viewWidth, _viewHeight);

    _cancelListener = dialog->connect(DialogEvent::CANCEL, [](platform::Event&) { removeDialogs(); });
    answerKeys(true);
    return dialog;
}

void DialogManager::removeDialogs() {
    if (isShowing()) {
        _cancelListener.disconnect();
        _dialog->parent()->removeChild(_dialog.get());
        // A copy: the callback may clear or replace itself while it runs.
        if (auto callback = closeCallback) callback();
    }
    if (_overlay && _overlay->parent()) _overlay->parent()->removeChild(_overlay.get());
    blockPresses(false);
    answerKeys(false);
}

void DialogManager::setSize(int width, int height) {
    _viewWidth = width;
    _viewHeight = height;
    if (_overlay) SpriteUtils::stretchUnderlay(*_overlay, width, height);
    // The cast gives null both for no dialog and for one without IDialog, and the fitting is then
    // skipped.
    if (auto* shown = dynamic_cast<IDialog*>(_dialog.get()))
        shown->fitToScreen({width, height, width > height, viewScale, screenDpi()});
    if (_dialog) {
        // Measured after fitToScreen(), which may change the dialog's size. A dialog 300 wide in
        // an area of 800 lands at x 250.
        const double areaWidth = _overlay ? _overlay->width() : width;
        const double areaHeight = _overlay ? _overlay->height() : height;
        _dialog->setX(SizableView::halve(areaWidth - _dialog->width()));
        _dialog->setY(SizableView::halve(areaHeight - _dialog->height()));
    }
}

void DialogManager::blockPresses(bool block) {
    // Dropped first in either case, so repeated calls do not stack up blocks.
    _pressBlock.disconnect();
    if (!block) return;
    const auto stage = _displayRoot.lock();
    if (!stage) return;
    // On the display root alone: the press has already reached the element
    // under the pointer and its ancestors by the time it gets here.
    _pressBlock = stage->connect(
        platform::MouseEvent::MOUSE_DOWN, [](platform::Event& press) { press.stopImmediatePropagation(); },
        false, kPressBlockPriority);
}

void DialogManager::answerKeys(bool answer) {
    _keyListener.disconnect();
    if (!answer) return;
    const auto stage = _displayRoot.lock();
    if (!stage) return;
    // On the display root: a key on a focused entry bubbles up to it, and one
    // with nothing focused is dispatched on it.
    _keyListener = stage->connect<platform::KeyboardEvent>(
        platform::KeyboardEvent::KEY_DOWN, [](platform::KeyboardEvent& key) { onKeyDown(key); }, false,
        kKeyPriority);
}

void DialogManager::onKeyDown(platform::KeyboardEvent& key) {
    const auto stage = _displayRoot.lock();
    if (!stage || !isShowing()) return;
    // Kept: the click may close the dialog and let it go.
    const platform::DisplayObjectPtr dialog = _dialog;
    if (key.keyCode == platform::Keyboard::TAB) {
        if (!moveFocus(*stage, *dialog, key.shiftKey)) return;
    } else if (key.keyCode == platform::Keyboard::ENTER || key.keyCode == platform::Keyboard::ESCAPE) {
        auto* answers = dynamic_cast<IDialog*>(dialog.get());
        const DialogKey which =
            key.keyCode == platform::Keyboard::ENTER ? DialogKey::Return : DialogKey::Escape;
        platform::InteractiveObject* control = answers ? answers->keyAnswer(which) : nullptr;
        if (!control) return;
        click(*control);
    } else {
        return;
    }
    key.stopImmediatePropagation();
    key.preventDefault();
}

void DialogManager::reset() {
    // Forgetting is not closing: the callback's owner may be gone already.
    closeCallback = nullptr;
    removeDialogs();
    _resizeListener.disconnect();
    _overlayClick.disconnect();
    _cancelListener.disconnect();
    _keyListener.disconnect();
    _root.reset();
    _displayRoot.reset();
    _overlay.reset();
    _dialog.reset();
    _viewWidth = 0;
    _viewHeight = 0;
    _lockModal = false;
    viewScale = 1;
}

} // namespace app
