/*
 * Takes the bar's parts out of one SVG asset and keeps a row per button in _buttons: the clip, the
 * push button inside it and the event type. A pointer click and a call of trigger() both search
 * those rows and end in raise(), so listeners can't tell them apart; only the pointer click goes
 * on to MainView::click(). Disabling shuts the pointer out of the bar's children but leaves the
 * bar itself listening.
 */
#include "app/view/SaveMenu.h"

#include "app/events/SaveMenuEvent.h"
#include "app/view/KeyboardShortcuts.h"
#include "app/view/MainView.h"
#include "platform/assets/SvgAsset.h"
#include "platform/events/MouseEvent.h"

#include <QDebug>

#include <tuple>

namespace app {

SaveMenu::SaveMenu()
    : _hints(*this, ButtonHints::Side::Above) {
    setOpaqueBackground(0x000000);
    const auto parts = platform::SvgAsset::load(kAsset)->instantiate();
    _bg = parts.sprite(QStringLiteral("bg"));
    _photoButton = parts.clip(QStringLiteral("photoButton"));
    _openButton = parts.clip(QStringLiteral("openButton"));
    _saveButton = parts.clip(QStringLiteral("saveButton"));
    _undoButton = parts.clip(QStringLiteral("undoButton"));
    _redoButton = parts.clip(QStringLiteral("redoButton"));

    // The photo button starts at the group's left edge; the open button keeps
    // its distance from it.
    _buttonGroup = std::make_shared<platform::Sprite>();
    // Read before either button moves, because both new positions need the old one. With the photo
    // button at 300 and the open button at 380, the shift of 300 gives 0 and 80.
    const double shift = _photoButton->x();
    _buttonGroup->addChild(_photoButton);
    _photoButton->setX(_photoButton->x() - shift);
    _buttonGroup->addChild(_openButton);
    _openButton->setX(_openButton->x() - shift);

    addChild(_bg);
    addChild(_buttonGroup);
    addChild(_saveButton);
    addChild(_undoButton);
    addChild(_redoButton);

    // Each button: what a click raises and its hint, with the keys KeyboardShortcuts gives it.
    const std::tuple<const std::shared_ptr<platform::Clip>&, const QString&, QString> buttons[] = {
        {_photoButton, SaveMenuEvent::PHOTO_CLICKED, QStringLiteral("Camera")},
        {_openButton, SaveMenuEvent::OPEN_CLICKED, QStringLiteral("Open (Ctrl+O)")},
        {_saveButton, SaveMenuEvent::SAVE_CLICKED, QStringLiteral("Save (Ctrl+S)")},
        {_undoButton, SaveMenuEvent::UNDO_CLICKED, QStringLiteral("Undo (Ctrl+Z)")},
        {_redoButton, SaveMenuEvent::REDO_CLICKED, QStringLiteral("Redo (Ctrl+Shift+Z)")}};
    for (const auto& [clip, type, hint] : buttons) {
        auto pushButton = prepareButton(*clip);
        // A button without a push button is only logged. Its row is still stored, with a null
        // pushButton that trigger() has to test for. The test here must come before the move
        // below, which empties the pointer.
        if (!pushButton) qWarning().noquote() << "[SaveMenu] No push button in" << type << "of" << kAsset;
        _buttons.push_back({clip, std::move(pushButton), type});
        _hints.add(clip, hint);
    }

    _press =
        connect(platform::MouseEvent::MOUSE_DOWN, [](platform::Event& press) { press.stopPropagation(); });
    _click = connect(platform::MouseEvent::CLICK, [this](platform::Event& click) { onClick(click); });
}

SaveMenu::~SaveMenu() = default;

std::shared_ptr<platform::PushButton> SaveMenu::prepareButton(platform::Clip& button) {
    for (const platform::DisplayObjectPtr& child : button.children()) {
        // Tested first, or the push button would be switched off like any other interactive child.
        // The walk ends here, so children after it keep their settings: of icon, push button and
        // label, only the icon is silenced.
        if (auto pushButton = std::dynamic_pointer_cast<platform::PushButton>(child)) return pushButton;
        if (auto* interactive = dynamic_cast<platform::InteractiveObject*>(child.get()))
            interactive->setMouseEnabled(false);
        if (auto* container = dynamic_cast<platform::DisplayObjectContainer*>(child.get()))
            container->setMouseChildren(false);
    }
    return nullptr;
}

void SaveMenu::setEnabled(bool enabled) {
    _enabled = enabled;
    // The bar itself keeps taking presses, so that they stop here.
    setMouseChildren(enabled);
    setAlpha(enabled ? 1 : kDisabledAlpha);
}

void SaveMenu::updateLayout() {
    _bg->setWidth(viewWidth());
    _saveButton->setX(viewWidth() - _saveButton->width());
    // Dividing by 2.0 keeps the half pixel of an odd width: a view of 801 and a group of 100 give
    // 400.5 - 50 + 12 = 362.5.
    _buttonGroup->setX(viewWidth() / 2.0 - _buttonGroup->width() / 2 + kGroupShift);
}

QString SaveMenu::eventTypeOf(const platform::DisplayObjectContainer* clip) const {
    for (const Button& button : _buttons)
        if (button.clip.get() == clip) return button.eventType;
    return {};
}

void SaveMenu::onClick(platform::Event& click) {
    const auto* clicked = dynamic_cast<const platform::DisplayObject*>(click.target());
    // The push button takes the click, so the clip to look up is the target's parent. A click on
    // the background has the bar as parent, matches no row and ends below without event or
    // feedback.
    const QString type = clicked ? eventTypeOf(clicked->parent()) : QString();
    if (type.isEmpty()) return;
    raise(type);
    MainView::click();
}

bool SaveMenu::trigger(const platform::Clip& clip) {
    for (const Button& button : _buttons) {
        if (button.clip.get() != &clip) continue;
        // The null test has to come first, since reachable() is given the push button by
        // reference.
        if (!button.pushButton || !KeyboardShortcuts::reachable(*button.pushButton, *this)) return false;
        raise(button.eventType);
        return true;
    }
    return false;
}

void SaveMenu::raise(const QString& type) {
    SaveMenuEvent event(type);
    dispatchEvent(event);
}

} // namespace app
