#pragma once

#include "app/lib/components/ButtonHints.h"
#include "app/lib/view/SizableView.h"
#include "platform/display/Clip.h"
#include "platform/display/PushButton.h"
#include "platform/display/Sprite.h"
#include "platform/events/EventDispatcher.h"

#include <QString>

#include <memory>
#include <vector>

namespace app {

// The action bar along the bottom edge, on an opaque black background: the
// camera and open buttons side by side a little right of the middle, save
// flush with the right edge, undo and redo where the artwork puts them.
//
// Each button is a clip whose click is taken by the plain push button inside
// it; a click raises the button's SaveMenuEvent on the bar, then the tap
// feedback plays. Presses anywhere on the bar go no further.
class SaveMenu : public SizableView {
public:
    static inline const QString kAsset = QStringLiteral("ui/BottomMenuAssets");
    static constexpr double kDisabledAlpha = 0.5;
    // The camera and open buttons sit this far right of the middle.
    static constexpr double kGroupShift = 12;

    SaveMenu();
    ~SaveMenu() override;

    bool enabled() const { return _enabled; }
    // Opacity 1 or 0.5; a disabled bar takes presses but none of its buttons does.
    void setEnabled(bool enabled);

    void updateLayout() override;

    // Raises what a click on `button` (one of the five clips) raises, without
    // the tap feedback, when a click could reach it now; false otherwise.
    bool trigger(const platform::Clip& button);

    // Makes every interactive child of `button` met before its first plain
    // push button insensitive to the pointer (with its children), and gives
    // that push button: what takes the button's clicks. Null when it has none.
    static std::shared_ptr<platform::PushButton> prepareButton(platform::Clip& button);

    const std::shared_ptr<platform::Sprite>& background() const { return _bg; }
    const std::shared_ptr<platform::Sprite>& buttonGroup() const { return _buttonGroup; }
    const std::shared_ptr<platform::Clip>& photoButton() const { return _photoButton; }
    const std::shared_ptr<platform::Clip>& openButton() const { return _openButton; }
    const std::shared_ptr<platform::Clip>& saveButton() const { return _saveButton; }
    const std::shared_ptr<platform::Clip>& undoButton() const { return _undoButton; }
    const std::shared_ptr<platform::Clip>& redoButton() const { return _redoButton; }
    const ButtonHints& hints() const { return _hints; }

private:
    struct Button {
        std::shared_ptr<platform::Clip> clip;
        std::shared_ptr<platform::PushButton> pushButton;
        QString eventType;
    };

    void onClick(platform::Event& click);
    // The type a click on something inside `clip` raises; empty for anything but a button.
    QString eventTypeOf(const platform::DisplayObjectContainer* clip) const;
    void raise(const QString& type);

    std::shared_ptr<platform::Sprite> _bg;
    std::shared_ptr<platform::Sprite> _buttonGroup;
    std::shared_ptr<platform::Clip> _photoButton;
    std::shared_ptr<platform::Clip> _openButton;
    std::shared_ptr<platform::Clip> _saveButton;
    std::shared_ptr<platform::Clip> _undoButton;
    std::shared_ptr<platform::Clip> _redoButton;
    std::vector<Button> _buttons;
    bool _enabled = false;
    ButtonHints _hints;
    platform::ListenerConnection _press;
    platform::ListenerConnection _click;
};

} // namespace app
