#pragma once

#include "platform/display/Clip.h"
#include "platform/display/PushButton.h"
#include "platform/display/Sprite.h"
#include "platform/display/TextField.h"
#include "platform/events/EventDispatcher.h"

#include <QString>

#include <memory>

namespace app {

// A switch with a caption: a click anywhere on its row turns it on or off and
// raises a ChangeEvent "changed" with the new state (a bool) as newValue.
// Writing the state raises nothing.
class Toggle : public platform::Sprite {
public:
    static inline const QString kAsset = QStringLiteral("ui/ToggleAssets");
    static constexpr double kDefaultWidth = 200;

    Toggle();

    bool isOn() const { return _on; }
    void setOn(bool on);

    // The row's width; the switch stays at its right end.
    void setWidth(double width) override;
    void setLabel(const QString& text);

    const std::shared_ptr<platform::PushButton>& button() const { return _button; }
    const std::shared_ptr<platform::Clip>& switchClip() const { return _switch; }
    const std::shared_ptr<platform::TextField>& titleText() const { return _titleText; }

private:
    std::shared_ptr<platform::PushButton> _button;
    std::shared_ptr<platform::Clip> _switch;
    std::shared_ptr<platform::TextField> _titleText;
    double _buttonAssetWidth = 1;
    bool _on = false;
    platform::ListenerConnection _click;
};

} // namespace app
