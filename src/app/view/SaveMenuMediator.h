#pragma once

#include "app/view/ExportOpener.h"
#include "app/view/KeyRouter.h"
#include "app/view/SaveDialogFlow.h"
#include "app/view/SaveMenu.h"
#include "platform/events/EventDispatcher.h"
#include "platform/framework/Mediator.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace app {

class AnalyticsTracker;
class MainModel;

// Binds the action bar to the model and the bus: the camera and open
// buttons ask for a photo, undo and redo move through the history, save
// starts the save dialog; the save, undo and redo buttons are available only
// when the model has something for them. On the desktop the keys Open, Save,
// Undo and Redo act as the buttons, and a photo file dropped on the window
// opens as the open button's pick; Ctrl+Shift+S, a right-click and a long press on save
// open the export dialog (ExportOpener).
class SaveMenuMediator : public platform::ViewMediator<SaveMenu> {
public:
    static constexpr double kUnavailableAlpha = 0.3;
    static constexpr int kCameraMessageButtonWidth = 150;
    static constexpr int kCameraMessageWidth = 500;
    static constexpr int kCameraMessageHeight = 220;
    static inline const QString kCameraMessage =
        QStringLiteral("Huvela was unable to access the camera. \nYou may have disabled permissions when "
                       "installing the app. "
                       "\nCheck your system settings, and restart the app.");
    static inline const QString kPageView = QStringLiteral("home");

    void onRegister() override;

protected:
    void inject(platform::Injector& injector) override;

private:
    void updateButtonStates();
    void onPhotoClicked();
    void onOpenClicked();
    void onSaveClicked();
    void onUndoClicked();
    void onRedoClicked();
    void showCameraMessage();
    // Open, save, undo and redo from the keyboard act as the buttons.
    void bindKeys();
    void onFilesDropped(const QStringList& files);

    std::shared_ptr<MainModel> _model;
    std::shared_ptr<AnalyticsTracker> _tracker;
    std::unique_ptr<SaveDialogFlow> _saveFlow;
    std::unique_ptr<ExportOpener> _exportOpener;
    std::vector<platform::ListenerConnection> _stageListeners;
    std::vector<KeyRouter::Binding> _keys;
};

} // namespace app
