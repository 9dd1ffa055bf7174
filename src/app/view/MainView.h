#pragma once

#include "app/lib/view/SizableView.h"
#include "app/view/KeyRouter.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"
#include "platform/time/Scheduler.h"
#include "platform/tween/Tween.h"

#include <QString>

#include <memory>
#include <vector>

namespace app {

class EditView;
class LoadingOverlay;
class OptionsPanel;
class SaveMenu;
class Toaster;
class TopMenu;
class WelcomeView;

// The root of everything the user sees. It makes the canvas, the two bars,
// the options panel and the notices once; computes the view scale at which
// every control is drawn; lays the children out for the window; slides the
// bars and the options panel; hosts the dialogs; and plays the tap feedback.
//
// One bar or panel motion runs at a time: while one is under way (0.5 s),
// further show, hide and options requests are ignored.
class MainView : public SizableView {
public:
    // The scale all controls are drawn at; 1 until first computed.
    static inline double viewScale = 1;

    static constexpr double kMenusDelayMs = 1650;
    static constexpr double kMotionSeconds = 0.5;
    // Screen density that counts as scale 1, and window side that counts as 1.
    static constexpr double kBaseDpi = 160;
    static constexpr double kBaseSide = 800;
    // Small windows draw a little larger.
    static constexpr int kSmallSide = 480;
    static constexpr double kSmallBonus = 0.05;

    MainView();
    ~MainView() override;

    // Plays the tap feedback at the pointer, over everything on the display
    // root; not for a control worked from the keyboard, which was not tapped
    // (the pointer may be anywhere, over a dialog for one).
    static void click();

    bool isMenuOpen() const { return _isMenuOpen; }
    bool isTweening() const { return _isTweening; }
    // What a tap beside the open options panel does: the panel slides out
    // (its settings are saved if changed) and the bars come back.
    void closeOptions();
    bool isOptionsOpen() const { return _isOptionsOpen; }

    // Attaches the loading overlay on top with `text` (empty keeps the text
    // shown before), or detaches it.
    void showLoader(bool show = true, const QString& text = {});
    // The help, through the dialog host.
    void showHelp();
    void showWelcome();
    // Slides both bars in or out. With `extendMenu`, hiding them leaves the
    // tool group reachable in the top-left corner.
    void showMenus(bool value, bool extendMenu = true);
    // Slides the options panel in from the left (the bars go) or out (they come back).
    void showOptions(bool value);

    void updateLayout() override;

    const std::shared_ptr<EditView>& editView() const { return _editView; }
    const std::shared_ptr<SaveMenu>& saveMenu() const { return _saveMenu; }
    const std::shared_ptr<TopMenu>& topMenu() const { return _topMenu; }
    const std::shared_ptr<OptionsPanel>& optionsMenu() const { return _optionsMenu; }
    const std::shared_ptr<WelcomeView>& welcomeView() const { return _welcomeView; }
    const std::shared_ptr<Toaster>& toaster() const { return _toaster; }
    const std::shared_ptr<LoadingOverlay>& loadingView() const { return _loadingView; }
    // The keyboard's one listener, where the bars and the canvas register their keys.
    KeyRouter& keys() { return *_keys; }
    const std::shared_ptr<platform::Sprite>& underlay() const { return _underlay; }

private:
    void onFirstAttachment();
    void onWindowResized();
    void calculateViewScale();
    // Draws a child at the view scale and gives it the view's size in layout units.
    void scaleAndSize(SizableView& child);

    static inline std::weak_ptr<platform::Stage> _displayRoot;
    // Whether the latest input on the display root was a key rather than the pointer.
    static inline bool _latestInputIsKey = false;

    std::shared_ptr<platform::Sprite> _underlay;
    std::shared_ptr<EditView> _editView;
    std::shared_ptr<WelcomeView> _welcomeView;
    std::shared_ptr<SaveMenu> _saveMenu;
    std::shared_ptr<TopMenu> _topMenu;
    std::shared_ptr<OptionsPanel> _optionsMenu;
    std::shared_ptr<LoadingOverlay> _loadingView;
    std::shared_ptr<Toaster> _toaster;
    platform::Tween _topMenuTween;
    platform::Tween _bottomMenuTween;
    platform::Tween _optionsMenuTween;

    bool _isMenuOpen = false;
    bool _isTweening = false;
    bool _isOptionsOpen = false;
    bool _attachedOnce = false;

    platform::ScopedTimer _menusTimer;
    platform::ListenerConnection _addedToStage;
    platform::ListenerConnection _windowResized;
    std::vector<platform::ListenerConnection> _inputKind;
    platform::ListenerConnection _underlayPress;
    platform::ListenerConnection _underlayClick;
    std::unique_ptr<KeyRouter> _keys;
};

} // namespace app
