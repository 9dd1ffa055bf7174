#pragma once

#include "app/view/MainView.h"
#include "app/view/WindowTitle.h"
#include "platform/events/EventDispatcher.h"
#include "platform/events/StageOrientationEvent.h"
#include "platform/framework/Mediator.h"

#include <memory>
#include <optional>
#include <vector>

namespace app {

class MainModel;

// Connects the main view to the bus: toasts, the loading overlay, the
// options request, the menu toggle from the canvas with its orientation
// lock, the bars key (KeyboardShortcuts), the window's size and rotations,
// and the window's title (WindowTitle).
class MainViewMediator : public platform::ViewMediator<MainView> {
public:
    static inline const QString kLockMessage = QStringLiteral("Orientation Lock: ON");
    static constexpr double kToastSeconds = 1.5;

    void onRegister() override;

    bool orientationLocked() const { return _orientationLocked; }
    std::optional<platform::StageOrientation> currentOrientation() const { return _currentOrientation; }

protected:
    void inject(platform::Injector& injector) override;

private:
    // Shows the bars when hidden, hides them when shown.
    void toggleMenus();
    void onToggleMenu();
    void onWindowResized();
    void onOrientationChanging(platform::StageOrientationEvent& rotation);
    void onOrientationChange(const platform::StageOrientationEvent& rotation);
    void copyWindowSize();
    // Asks the host for the title of what is open now, when it changed.
    void showTitle();

    std::shared_ptr<MainModel> _model;
    bool _orientationLocked = false;
    std::optional<platform::StageOrientation> _currentOrientation;
    std::vector<platform::ListenerConnection> _stageListeners;
    std::vector<KeyRouter::Binding> _keys;
    QString _photoName;
    QString _shownTitle = WindowTitle::APP_NAME;
};

} // namespace app
