#include "app/panels/OptionsPanelMediator.h"

#include "app/events/SettingsEvent.h"
#include "app/lib/components/Slider.h"
#include "app/lib/components/Toggle.h"
#include "app/lib/events/ChangeEvent.h"
#include "app/model/MainModel.h"
#include "app/panels/BrushSelector.h"
#include "app/renderers/FilterStrip.h"
#include "platform/framework/Injector.h"

#include <QDebug>

namespace app {

void OptionsPanelMediator::inject(platform::Injector& injector) {
    _model = injector.getInstance<MainModel>();
}

template <typename Write>
void OptionsPanelMediator::bindSlider(Slider& slider, double position, double defaultPosition, Write write) {
    _controlListeners.push_back(
        slider.connect<ChangeEvent>(ChangeEvent::CHANGED, [this, write](ChangeEvent& changed) {
            touched();
            (_model.get()->*write)(changed.newValue.toDouble());
        }));
    slider.setPosition(position);
    slider.setDefaultPosition(defaultPosition);
}

void OptionsPanelMediator::onRegister() {
    if (!_model) {
        qWarning() << "[OptionsPanelMediator] No model to bind the options to";
        return;
    }
    OptionsPanel& panel = view();
    MainModel& model = *_model;
    _registering = true;

    // 1. Thumbnails from the working copy as it is now.
    panel.setSourceData(model.workingData.get());

    // 2. The filter strip: its listener, the model's filter, the strip scrolled to it.
    FilterStrip& strip = *panel.filterSelector();
    _controlListeners.push_back(
        strip.connect<ChangeEvent>(ChangeEvent::CHANGED, [this](ChangeEvent& changed) {
            touched();
            _model->setCurrentFilter(changed.newValue.toString());
        }));
    strip.setCurrentType(model.currentFilter());
    strip.updatePosition();

    // 3. Setting a position raises nothing.
    //    A double click puts a slider back at the value a new photo starts with.
    bindSlider(*panel.hardnessSlider(), model.currentHardness(), MainModel::DEFAULT_HARDNESS,
               &MainModel::setCurrentHardness);
    bindSlider(*panel.sizeSlider(), model.currentBrushSize(), MainModel::DEFAULT_BRUSH_SIZE,
               &MainModel::setCurrentBrushSize);
    bindSlider(*panel.blurSlider(), model.currentBlur(), MainModel::DEFAULT_BLUR, &MainModel::setCurrentBlur);
    bindSlider(*panel.contrastSlider(), model.currentContrast(), MainModel::DEFAULT_CONTRAST,
               &MainModel::setCurrentContrast);
    bindSlider(*panel.colorSlider(), model.currentColor(), MainModel::DEFAULT_COLOR,
               &MainModel::setCurrentColor);
    bindSlider(*panel.tintSlider(), model.currentTint(), MainModel::DEFAULT_TINT, &MainModel::setCurrentTint);
    // The tolerance is not in the settings file: its change asks for no save.
    Slider& tolerance = *panel.toleranceSlider();
    _controlListeners.push_back(
        tolerance.connect<ChangeEvent>(ChangeEvent::CHANGED, [this](ChangeEvent& changed) {
            _model->setCurrentTolerance(changed.newValue.toDouble());
        }));
    tolerance.setPosition(model.currentTolerance());
    // Nor is the one-tap switch, which the canvas turns off again after its tap.
    Toggle& selectColour = *panel.selectColourToggle();
    _controlListeners.push_back(
        selectColour.connect<ChangeEvent>(ChangeEvent::CHANGED, [this](ChangeEvent& changed) {
            _model->setSelectColourNext(changed.newValue.toBool());
        }));
    selectColour.setOn(model.selectColourNext());

    // 4. A brush the selector does not hold makes it choose round, and that
    //    choice comes back into the model through the listener.
    BrushSelector& selector = *panel.brushSelector();
    _controlListeners.push_back(selector.connect<ChangeEvent>(ChangeEvent::CHANGED, [this](ChangeEvent&) {
        touched();
        _model->setCurrentBrush(view().brushSelector()->currentBrush());
    }));
    selector.setCurrentBrush(model.currentBrush());

    _registering = false;

    // 5. The options as the panel opens, for the log.
    qDebug().noquote() << kInitialOptions + model.currentFilter();
}

void OptionsPanelMediator::onRemove() {
    _controlListeners.clear();
    if (!_dirty) return;
    SettingsEvent save(SettingsEvent::SAVE);
    dispatch(save);
}

} // namespace app
