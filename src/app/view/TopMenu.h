#pragma once

#include "app/data/ToolTypes.h"
#include "app/lib/components/ButtonHints.h"
#include "app/lib/view/SizableView.h"
#include "platform/display/BitmapFilter.h"
#include "platform/display/Clip.h"
#include "platform/display/PushButton.h"
#include "platform/display/Sprite.h"
#include "platform/events/EventDispatcher.h"
#include "platform/tween/Tween.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace app {

// The tool bar along the top edge: the tool group (a button for each row of
// ToolTable: colour, move, erase) in its middle, the options button left of
// it and the red-mode toggle right of it, over the bar's background. The
// selected tool carries an inner glow. When the bars hide by a toggle the
// tool group drops out of the hidden bar and stays usable in the top-left
// corner (extendControls).
//
// It raises ToolsMenuEvent on itself: "toolChanged" with the clicked tool,
// "editModeChanged" after the toggle flipped, "showOptions". Writing the
// current tool, red mode or enabled from outside raises nothing.
class TopMenu : public SizableView {
public:
    static inline const QString kToolsAsset = QStringLiteral("ui/MainToolMenuAssets");
    static inline const QString kSettingsAsset = QStringLiteral("ui/OptionsToolMenuAssets");
    static constexpr double kToolAlpha = 0.75;
    static constexpr double kDisabledAlpha = 0.25;
    static constexpr double kMotionSeconds = 0.5;
    // The hints of the two buttons beside the tools (the tools' own come from ToolTable).
    static inline const QString kOptionsHint = QStringLiteral("Options");
    static inline const QString kRedModeHint = QStringLiteral("Red Mode (R)");
    // An inner glow: a shadow at distance 0.
    static inline const platform::Shadow kSelectedGlow{.distance = 0,
                                                       .color = 0x000000,
                                                       .alpha = 0.5,
                                                       .blurX = 15,
                                                       .blurY = 15,
                                                       .strength = 2,
                                                       .quality = 3,
                                                       .inner = true};

    TopMenu();
    ~TopMenu() override;

    // Only the background counts (the dropped tool group never does), times
    // the bar's scale.
    double height() const override;

    bool redMode() const { return _redMode; }
    // Shows the toggle on (frame 2) or off (frame 1).
    void setRedMode(bool on);
    bool enabled() const { return _enabled; }
    // Opacity 1 or 0.25; a disabled bar takes presses but none of its parts does.
    void setEnabled(bool enabled);
    // Selects the button of that tool name; a name no button has changes nothing.
    void setCurrentTool(const QString& tool);
    // The tool name of the selected button.
    QString currentTool() const;
    bool isExtended() const { return _isExtended; }
    // Moves the tool group below the bar at the left edge (true) or back into
    // the bar's middle (false), in 0.5 s.
    void setExtendControls(bool extend);

    void updateLayout() override;

    // Does what a click on `button` does (without the tap feedback), when a
    // click could reach it now; false when it could not and nothing happened.
    bool trigger(const platform::DisplayObject& button);

    const std::shared_ptr<platform::Sprite>& settingsBar() const { return _settingsBar; }
    const std::shared_ptr<platform::Sprite>& toolsBar() const { return _toolsBar; }
    const std::shared_ptr<platform::Sprite>& background() const { return _bg; }
    const std::shared_ptr<platform::PushButton>& optionsButton() const { return _optionsButton; }
    const std::shared_ptr<platform::Clip>& redModeButton() const { return _redModeButton; }
    // The button of a tool (see ToolTable); null for a name no button has.
    const std::shared_ptr<platform::Clip>& buttonFor(const QString& tool) const;
    const std::shared_ptr<platform::Clip>& colorButton() const { return buttonFor(ToolTypes::COLOR); }
    const std::shared_ptr<platform::Clip>& moveButton() const { return buttonFor(ToolTypes::MOVE); }
    // The erase tool's button, named for the grey it paints back; the name is
    // fixed, so it differs from the tool's on purpose.
    const std::shared_ptr<platform::Clip>& greyButton() const { return buttonFor(ToolTypes::ERASE); }
    // The tool buttons in the order colour, grey, move.
    const std::vector<std::shared_ptr<platform::Clip>>& buttonList() const { return _buttonList; }
    // The tool name of a tool button; empty for anything else.
    QString toolOf(const platform::DisplayObject& button) const;

    const ButtonHints& hints() const { return _hints; }

private:
    void onClick(platform::Event& click);
    // The effect of a click on one of the bar's buttons; false for anything else.
    bool handle(const platform::DisplayObject* clicked);
    void select(const platform::Clip& button);
    int groupCentredX() const;

    std::shared_ptr<platform::Sprite> _settingsBar;
    std::shared_ptr<platform::Sprite> _toolsBar;
    std::shared_ptr<platform::Sprite> _bg;
    std::shared_ptr<platform::PushButton> _optionsButton;
    std::shared_ptr<platform::Clip> _redModeButton;
    // In ToolTable's order.
    std::vector<std::pair<std::shared_ptr<platform::Clip>, QString>> _typesByButton;
    std::vector<std::shared_ptr<platform::Clip>> _buttonList;
    const platform::Clip* _selected = nullptr;

    bool _redMode = false;
    bool _enabled = true;
    bool _isExtended = false;
    platform::Tween _controlsTween;
    ButtonHints _hints;
    platform::ListenerConnection _press;
    platform::ListenerConnection _click;
};

} // namespace app
