#include "app/view/SaveDialogFlow.h"

#include "app/events/SaveImageEvent.h"
#include "app/lib/dialogs/DialogEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/model/MainModel.h"
#include "app/view/MainView.h"
#include "platform/display/Runtime.h"

#include <algorithm>

namespace app {

SaveDialogFlow::SaveDialogFlow(std::shared_ptr<MainModel> model, platform::EventDispatcher& bus)
    : _model(std::move(model))
    , _bus(bus) {}

QSize SaveDialogFlow::proposedSize(int photoWidth, int photoHeight) {
    // 1600 / (width / height), without the rounding errors of the real
    // aspect; a sliver of a photo still gets a row.
    const int height = SaveDialog::roundedQuotient(std::int64_t{kProposedWidth} * photoHeight, photoWidth);
    return {kProposedWidth, std::max(1, height)};
}

std::shared_ptr<SaveDialog> SaveDialogFlow::open() {
    const platform::BitmapPtr& photo = _model->sourceData();
    if (!photo || photo->isEmpty()) return nullptr;
    // A confirmed save is on its way: its notice stays, and so does its request.
    if (_request.pending()) return _saveDialog;
    const QSize proposed = proposedSize(photo->width(), photo->height());
    _saveDialog = std::make_shared<SaveDialog>(proposed.width(), proposed.height(), &MainView::click);
    _saveListener = _saveDialog->connect(DialogEvent::SAVE, [this](platform::Event&) { onSave(); });
    DialogManager::showDialog(DialogType(_saveDialog), {}, {}, true, true);
    return _saveDialog;
}

void SaveDialogFlow::onSave() {
    // One request per dialog, however often its "save" comes.
    _saveListener.disconnect();
    _saveDialog->setProgress(0);
    const int width = _saveDialog->imageWidth();
    const int height = _saveDialog->imageHeight();
    platform::Scheduler& scheduler = platform::Runtime::current()->scheduler();
    _request = platform::ScopedTimer(scheduler, scheduler.setTimeout(
                                                    [this, width, height] {
                                                        SaveImageEvent save(width, height);
                                                        _bus.dispatchEvent(save);
                                                    },
                                                    kRequestDelayMs));
}

} // namespace app
