/*
 * Builds the export dialog for the loaded photo and turns its EXPORT event into an
 * ExportImageEvent on the bus. open() stores the dialog that onExport() later reads its settings
 * from.
 */
#include "app/view/ExportDialogFlow.h"

#include "app/events/ExportImageEvent.h"
#include "app/lib/dialogs/DialogEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/model/MainModel.h"
#include "app/view/MainView.h"

namespace app {

ExportDialogFlow::ExportDialogFlow(std::shared_ptr<MainModel> model, platform::EventDispatcher& bus)
    : _model(std::move(model))
    , _bus(bus) {}

std::shared_ptr<ExportDialog> ExportDialogFlow::open() {
    const platform::BitmapPtr& photo = _model->sourceData();
    if (!photo || photo->isEmpty()) return nullptr;
    // An empty sourceFullSize falls back to the size of the bitmap in memory, which the check
    // above has found not empty.
    const QSize full =
        _model->sourceFullSize.isEmpty() ? QSize(photo->width(), photo->height()) : _model->sourceFullSize;
    _dialog = std::make_shared<ExportDialog>(full, &MainView::click);
    _exportListener = _dialog->connect(ExportDialog::EXPORT, [this](platform::Event&) { onExport(); });
    DialogManager::showDialog(DialogType(_dialog), {}, {}, false, true);
    return _dialog;
}

void ExportDialogFlow::onExport() {
    // Dropped first, so a second EXPORT from the same dialog sends no second request.
    _exportListener.disconnect();
    const QSize size = _dialog->pictureSize();
    ExportImageEvent request(size.width(), size.height(), _dialog->quality(), _dialog->keepLocation());
    DialogManager::removeDialogs();
    _bus.dispatchEvent(request);
}

} // namespace app
