#include "app/view/EditViewMediator.h"

#include "app/data/ToolTypes.h"
#include "app/events/EditViewEvent.h"
#include "app/events/ModelEvent.h"
#include "app/events/SettingsEvent.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "platform/display/Runtime.h"
#include "platform/framework/Injector.h"

#include <QDebug>

#include <algorithm>

namespace app {

void EditViewMediator::inject(platform::Injector& injector) {
    _model = injector.getInstance<MainModel>();
}

void EditViewMediator::onRegister() {
    if (!_model) {
        qWarning() << "[EditViewMediator] No model to bind the canvas to";
        return;
    }
    EditView& canvas = view();
    MainModel& model = *_model;
    // Each row applies one model value; the values reach the canvas from the
    // first photo's reset sequence on, not now.
    const auto onModel = [this](const QString& type, auto apply) {
        addContextListener<ModelEvent>(type, [apply](ModelEvent&) { apply(); });
    };
    onModel(ModelEvent::MODE_CHANGED, [&canvas, &model] { canvas.setEditMode(model.redMode()); });
    onModel(ModelEvent::BITMAP_CHANGING, [&canvas] { canvas.setBitmapData(nullptr); });
    onModel(ModelEvent::BITMAP_CHANGED, [this] { bitmapChanged(); });
    onModel(ModelEvent::MASK_CHANGED, [&canvas, &model] { canvas.setMaskData(model.currentMaskData); });
    onModel(ModelEvent::TOOL_CHANGED, [&canvas, &model] { canvas.setCurrentTool(model.currentTool()); });
    onModel(ModelEvent::BLUR_CHANGED, [this, &canvas, &model] {
        canvas.setBlur(model.calculatedBlur);
        shareDisplayObjects();
    });
    onModel(ModelEvent::HARDNESS_CHANGED, [this, &canvas, &model] {
        canvas.setBrushHardness(model.calculatedHardness);
        shareDisplayObjects();
    });
    onModel(ModelEvent::CONTRAST_CHANGED, [this, &canvas, &model] {
        canvas.setContrast(model.currentContrast());
        shareDisplayObjects();
    });
    onModel(ModelEvent::FILTER_CHANGED,
            [&canvas, &model] { canvas.setCurrentFilter(model.currentFilter()); });
    onModel(ModelEvent::COLOR_CHANGED, [&canvas, &model] { canvas.setCurrentColor(model.currentColor()); });
    onModel(ModelEvent::TINT_CHANGED, [&canvas, &model] { canvas.setCurrentTint(model.currentTint()); });
    onModel(ModelEvent::BRUSH_CHANGED, [&canvas, &model] { canvas.setCurrentBrush(model.currentBrush()); });
    onModel(ModelEvent::BRUSH_SIZE_CHANGED,
            [&canvas, &model] { canvas.setCurrentBrushSize(model.currentBrushSize()); });
    onModel(ModelEvent::TOLERANCE_CHANGED,
            [&canvas, &model] { canvas.setCurrentTolerance(model.currentTolerance()); });
    onModel(ModelEvent::SELECT_COLOUR_CHANGED,
            [&canvas, &model] { canvas.setSelectsColourNext(model.selectColourNext()); });

    addViewListener<EditViewEvent>(EditViewEvent::MASK_CHANGED,
                                   [this](EditViewEvent&) { strokeCommitted(); });
    addViewListener<EditViewEvent>(EditViewEvent::SELECT_COLOUR_USED,
                                   [&model](EditViewEvent&) { model.setSelectColourNext(false); });
    addViewListener<EditViewEvent>(EditViewEvent::TOGGLE_MENU, [this](EditViewEvent&) {
        EditViewEvent toggle(EditViewEvent::TOGGLE_MENU);
        dispatch(toggle);
    });
    if (KeyRouter* keys = KeyRouter::of(contextView())) {
        _keys = std::make_unique<CanvasKeys>(*keys, canvas, model);
        _wholeMaskKeys = std::make_unique<WholeMaskKeys>(*keys, canvas);
        _zoomKeys = std::make_unique<ZoomKeys>(*keys, canvas);
    }
}

void EditViewMediator::bitmapChanged() {
    EditView& canvas = view();
    canvas.setBitmapData(_model->workingData);
    if (!_model->workingData) return;
    // The new photo's empty mask is the first entry (unless there was no
    // memory for a mask, which the canvas has reported).
    // The canvas hands out a new bitmap after every change and never writes
    // into one it has handed out, so the history keeps it as it is.
    if (canvas.maskData()) _model->addHistory(canvas.maskData());
    // After a new photo the canvas paints colour, whatever the tool bar says.
    canvas.setCurrentTool(ToolTypes::COLOR);
    shareDisplayObjects();
}

void EditViewMediator::strokeCommitted() {
    EditView& canvas = view();
    if (!canvas.maskData()) return;
    // The log line's text is fixed; the misspelling is deliberate.
    qDebug() << "[EditVieMediator] Add History";
    _model->addHistory(canvas.maskData());
    if (Devices::onIOS()) return;
    platform::Runtime* runtime = platform::Runtime::current();
    if (!runtime) {
        qWarning() << "[EditViewMediator] No timers; the session is saved at once";
        saveSession();
        return;
    }
    // The save runs as an event of its own, after the stroke's handling.
    std::erase_if(_pendingSaves, [](const platform::ScopedTimer& timer) { return !timer.pending(); });
    platform::Scheduler& scheduler = runtime->scheduler();
    _pendingSaves.emplace_back(scheduler, scheduler.setTimeout([this] { saveSession(); }, kSaveDelayMs));
}

void EditViewMediator::saveSession() {
    SettingsEvent save(SettingsEvent::SAVE);
    dispatch(save);
}

void EditViewMediator::shareDisplayObjects() {
    EditView& canvas = view();
    _model->canvas = CanvasLayers{canvas.drawContainer(), canvas.image(), canvas.greyImage(),
                                  canvas.greyData(), canvas.maskBitmap()};
}

} // namespace app
