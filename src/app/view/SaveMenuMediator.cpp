/*
 * Ties the bar to the model and the bus in both directions: model events set what the bar lets
 * through, and the bar's events run the handlers here. Shortcut keys and dropped files don't call
 * those handlers; they go through the bar's trigger(), so they obey the same availability as a
 * click and come back as the same SaveMenuEvent. The export key is the exception and calls its
 * opener directly. inject() has to supply the model before onRegister() runs, as nothing is bound
 * without it.
 */
#include "app/view/SaveMenuMediator.h"

#include "app/dialogs/SimpleDialog.h"
#include "app/events/LoadImageEvent.h"
#include "app/events/ModelEvent.h"
#include "app/events/SaveMenuEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "app/view/KeyboardShortcuts.h"
#include "platform/device/DeviceServices.h"
#include "platform/display/Stage.h"
#include "platform/events/FileDropEvent.h"
#include "platform/framework/Injector.h"

#include <QDebug>

#include <utility>

namespace app {
namespace {

// The push button that takes the clicks is a child of the clip, so the children's flag has to
// change along with the clip's own.
void setAvailable(platform::Clip& button, bool available) {
    button.setMouseEnabled(available);
    button.setMouseChildren(available);
    button.setAlpha(available ? 1 : SaveMenuMediator::kUnavailableAlpha);
}

} // namespace

void SaveMenuMediator::inject(platform::Injector& injector) {
    _model = injector.getInstance<MainModel>();
    _tracker = injector.getInstance<AnalyticsTracker>();
}

void SaveMenuMediator::onRegister() {
    // Leaving before any listener is added is what lets updateButtonStates() and the undo and redo
    // handlers use _model without testing it.
    if (!_model) {
        qWarning() << "[SaveMenuMediator] No model to bind the action bar to";
        return;
    }
    _saveFlow = std::make_unique<SaveDialogFlow>(_model, eventBus());
    // 1. The model's changes.
    const auto updateStates = [this](ModelEvent&) { updateButtonStates(); };
    addContextListener<ModelEvent>(ModelEvent::HISTORY_CHANGED, updateStates);
    addContextListener<ModelEvent>(ModelEvent::MASK_CHANGED, updateStates);
    // This opens the bar as a whole. Single buttons keep the flags setAvailable() gave them, so
    // undo stays off in an enabled bar while there is nothing to undo.
    addContextListener<ModelEvent>(ModelEvent::BITMAP_CHANGED,
                                   [this](ModelEvent&) { view().setEnabled(true); });
    // 2. The bar's buttons.
    const auto onButton = [this](const QString& type, void (SaveMenuMediator::*handler)()) {
        // The handler is captured by value, because onButton's parameters are gone by the time the
        // event arrives.
        addViewListener<SaveMenuEvent>(type, [this, handler](SaveMenuEvent&) { (this->*handler)(); });
    };
    onButton(SaveMenuEvent::PHOTO_CLICKED, &SaveMenuMediator::onPhotoClicked);
    onButton(SaveMenuEvent::OPEN_CLICKED, &SaveMenuMediator::onOpenClicked);
    onButton(SaveMenuEvent::SAVE_CLICKED, &SaveMenuMediator::onSaveClicked);
    onButton(SaveMenuEvent::REDO_CLICKED, &SaveMenuMediator::onRedoClicked);
    onButton(SaveMenuEvent::UNDO_CLICKED, &SaveMenuMediator::onUndoClicked);
    // 3. The states as the model has them now.
    updateButtonStates();
    // 4. The page view of the home screen.
    if (_tracker) _tracker->pageView(kPageView);

    // Has to exist before a shortcut can fire: the export binding made in bindKeys() uses the
    // pointer without a test.
    _exportOpener = std::make_unique<ExportOpener>(_model, eventBus(), view());
    // Without a stage at this moment no file drops are heard; the buttons and keys work all the
    // same.
    if (platform::Stage* stage = view().stage())
        _stageListeners.push_back(stage->connect<platform::FileDropEvent>(
            platform::FileDropEvent::FILES_DROPPED,
            [this](platform::FileDropEvent& drop) { onFilesDropped(drop.files); }));
    bindKeys();
}

void SaveMenuMediator::bindKeys() {
    using Shortcut = KeyboardShortcuts::Shortcut;
    KeyRouter* keys = KeyRouter::of(contextView());
    if (!keys) return;
    SaveMenu& bar = view();
    const std::pair<Shortcut, std::shared_ptr<platform::Clip>> buttons[] = {
        {Shortcut::Open, bar.openButton()},
        {Shortcut::Save, bar.saveButton()},
        {Shortcut::Undo, bar.undoButton()},
        {Shortcut::Redo, bar.redoButton()}};
    // Each binding copies the clip's shared pointer, since the array ends with this function, but
    // holds the bar by reference, so the bar must outlive the bindings in _keys. The result of
    // trigger() is dropped: a key whose button can't be clicked now does nothing.
    for (const auto& [shortcut, clip] : buttons)
        _keys.push_back(keys->onShortcut(shortcut, [&bar, button = clip] { bar.trigger(*button); }));
    _keys.push_back(keys->onShortcut(Shortcut::Export, [this] { _exportOpener->open(); }));
}

void SaveMenuMediator::updateButtonStates() {
    SaveMenu& bar = view();
    setAvailable(*bar.saveButton(), _model->sourceData() != nullptr);
    setAvailable(*bar.undoButton(), _model->undoEnabled());
    setAvailable(*bar.redoButton(), _model->redoEnabled());
}

void SaveMenuMediator::onPhotoClicked() {
    const platform::DeviceServices* device = platform::DeviceServices::current();
    // No device services count as no camera. Without a camera only a PlayBook shows the message;
    // elsewhere the click has no effect.
    if (device && device->cameraCaptureSupported()) {
        LoadImageEvent camera(LoadImageEvent::CAMERA);
        dispatch(camera);
    } else if (Devices::onPlayBook()) {
        showCameraMessage();
    }
}

void SaveMenuMediator::showCameraMessage() {
    auto dialog = std::make_shared<SimpleDialog>();
    dialog->setButtonWidth(kCameraMessageButtonWidth);
    dialog->setButtons({QStringLiteral("Ok")});
    dialog->setSize(kCameraMessageWidth, kCameraMessageHeight);
    DialogManager::showDialog(DialogType(dialog), kCameraMessage, QString(), false, true);
}

void SaveMenuMediator::onOpenClicked() {
    LoadImageEvent library(LoadImageEvent::LIBRARY);
    dispatch(library);
}

void SaveMenuMediator::onSaveClicked() {
    if (_saveFlow) _saveFlow->open();
}

void SaveMenuMediator::onUndoClicked() {
    _model->previousHistory();
    // Refreshed here as well as in the HISTORY_CHANGED listener, so the buttons are right after
    // the step even if the model raised no event for it.
    updateButtonStates();
}

void SaveMenuMediator::onRedoClicked() {
    _model->nextHistory();
    updateButtonStates();
}

void SaveMenuMediator::onFilesDropped(const QStringList& files) {
    platform::DeviceServices* device = platform::DeviceServices::current();
    // The empty test also guards files.front() below, which needs at least one entry. Only that
    // first file is used: of three dropped together, two are ignored.
    if (!device || files.isEmpty() || !KeyboardShortcuts::barsUncovered(contextView())) return;
    // The open button's own road, with the dropped file as the picker's
    // answer: a folder, a device or anything else that is no photo file is
    // refused there, with the failure notice a pick gets.
    device->handOverPick(platform::MediaPromise::fromFile(files.front()));
    // Raises OPEN_CLICKED, which leads through onOpenClicked() to the LIBRARY request, so the pick
    // must already be in place.
    view().trigger(*view().openButton());
    // If the button could not be reached, no request was raised to use the pick. Left in place, it
    // could answer a later, ordinary open.
    device->withdrawHandedOverPick();
}

} // namespace app
