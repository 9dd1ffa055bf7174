/*
 * Turns bus events, stage events and two keyboard shortcuts into calls on the main view, and
 * copies the stage's size into the model. onRegister makes the connections, and the handlers then
 * share a little state. The canvas's menu toggle sets the orientation lock, which the two rotation
 * handlers read together with the recorded orientation. The photo's name is kept between events,
 * so the window title can be composed again when only the history changes.
 */
#include "app/view/MainViewMediator.h"

#include "app/events/EditViewEvent.h"
#include "app/events/LoadingOverlayEvent.h"
#include "app/events/ModelEvent.h"
#include "app/events/ToasterEvent.h"
#include "app/events/ToolsMenuEvent.h"
#include "app/lib/components/Toaster.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "app/view/KeyboardShortcuts.h"
#include "app/view/WelcomeView.h"
#include "app/view/WindowTitle.h"
#include "platform/display/Stage.h"
#include "platform/events/EventTypes.h"
#include "platform/events/WindowTitleEvent.h"
#include "platform/framework/Injector.h"

namespace app {

void MainViewMediator::inject(platform::Injector& injector) {
    _model = injector.getInstance<MainModel>();
}

void MainViewMediator::onRegister() {
    addContextListener<ToasterEvent>(ToasterEvent::SHOW_TOAST, [this](ToasterEvent& event) {
        view().toaster()->show(event.message, kToastSeconds);
    });
    addContextListener<ModelEvent>(ModelEvent::BITMAP_CHANGED, [this](ModelEvent&) {
        // The welcome view stays attached, out of sight, from the first photo on.
        if (_model && _model->sourceData()) view().welcomeView()->setVisible(false);
        // Kept for the history events, which compose the title again without working out the name.
        if (_model) _photoName = WindowTitle::photoName(*_model);
        showTitle();
    });
    addContextListener<ModelEvent>(ModelEvent::HISTORY_CHANGED, [this](ModelEvent&) { showTitle(); });
    addContextListener<EditViewEvent>(EditViewEvent::TOGGLE_MENU, [this](EditViewEvent&) { onToggleMenu(); });
    addContextListener<ToolsMenuEvent>(ToolsMenuEvent::SHOW_OPTIONS,
                                       [this](ToolsMenuEvent&) { view().showOptions(true); });
    addContextListener<LoadingOverlayEvent>(LoadingOverlayEvent::HIDE,
                                            [this](LoadingOverlayEvent&) { view().showLoader(false); });
    addContextListener<LoadingOverlayEvent>(LoadingOverlayEvent::SHOW, [this](LoadingOverlayEvent& event) {
        view().showLoader(true, event.text);
    });

    // The bus listeners above work without a stage; everything below needs one, so with none the
    // size, keys and rotations are left out.
    platform::Stage* stage = view().stage();
    if (!stage) return;
    _stageListeners.push_back(
        stage->connect(platform::EventTypes::RESIZE, [this](platform::Event&) { onWindowResized(); }));
    // RESIZE reports later changes only, so the size at the start is copied here.
    copyWindowSize();
    _keys.push_back(
        view().keys().onShortcut(KeyboardShortcuts::Shortcut::ToggleBars, [this] { toggleMenus(); }));
    _keys.push_back(view().keys().onShortcut(
        KeyboardShortcuts::Shortcut::ClosePanel, [this] { view().closeOptions(); },
        KeyRouter::Rule::OverTheOptionsPanel));
    _stageListeners.push_back(stage->connect<platform::StageOrientationEvent>(
        platform::StageOrientationEvent::ORIENTATION_CHANGING,
        [this](platform::StageOrientationEvent& rotation) { onOrientationChanging(rotation); }));
    if (Devices::onAndroid())
        _stageListeners.push_back(stage->connect<platform::StageOrientationEvent>(
            platform::StageOrientationEvent::ORIENTATION_CHANGE,
            [this](platform::StageOrientationEvent& rotation) { onOrientationChange(rotation); }));
}

void MainViewMediator::showTitle() {
    platform::Stage* stage = view().stage();
    if (!stage || !_model) return;
    const QString title = WindowTitle::compose(_photoName, _model->hasUnsavedPainting());
    // _shownTitle starts as the application's name, so a first title equal to it sends no request.
    if (title == _shownTitle) return;
    _shownTitle = title;
    platform::WindowTitleEvent request(title);
    stage->dispatchEvent(request);
}

void MainViewMediator::toggleMenus() {
    view().showMenus(!view().isMenuOpen());
}

void MainViewMediator::onToggleMenu() {
    toggleMenus();
    // Read back from the view after the request, because the view ignores requests while a bar is
    // moving. The lock is on when the view reports its bars hidden. The bars key calls toggleMenus
    // directly and leaves the lock as it was.
    _orientationLocked = !view().isMenuOpen();
    if (!_orientationLocked) return;
    // Before any rotation was recorded, the lock holds the orientation it found.
    if (!_currentOrientation)
        if (const platform::Stage* stage = view().stage()) _currentOrientation = stage->orientation();
    ToasterEvent toast(ToasterEvent::SHOW_TOAST, kLockMessage);
    dispatch(toast);
}

void MainViewMediator::onWindowResized() {
    copyWindowSize();
    DialogManager::removeDialogs();
}

void MainViewMediator::copyWindowSize() {
    const platform::Stage* stage = view().stage();
    if (!_model || !stage) return;
    _model->stageWidth = stage->stageWidth();
    _model->stageHeight = stage->stageHeight();
}

void MainViewMediator::onOrientationChanging(platform::StageOrientationEvent& rotation) {
    if (_orientationLocked) rotation.preventDefault();
}

void MainViewMediator::onOrientationChange(const platform::StageOrientationEvent& rotation) {
    // While locked, a turn away from the recorded orientation is undone and not recorded, or the
    // lock would follow the device. For example, with portrait recorded, a change to landscape
    // asks the stage for portrait again and returns; a change that ends in portrait matches,
    // passes the test and records portrait once more. Unlocked, each change is recorded.
    if (_orientationLocked && _currentOrientation && rotation.afterOrientation != *_currentOrientation) {
        if (platform::Stage* stage = view().stage()) stage->setOrientation(*_currentOrientation);
        return;
    }
    _currentOrientation = rotation.afterOrientation;
}

} // namespace app
