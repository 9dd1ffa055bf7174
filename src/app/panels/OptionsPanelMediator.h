#pragma once

#include "app/panels/OptionsPanel.h"
#include "platform/events/EventDispatcher.h"
#include "platform/framework/Mediator.h"

#include <memory>
#include <vector>

namespace app {

class MainModel;
class Slider;

// Binds the options panel to the model for one opening: fills the controls
// from the model (and the filter strip from the working copy), writes every
// change straight into the model, and when the panel has gone asks for the
// settings to be saved if anything was changed.
class OptionsPanelMediator : public platform::ViewMediator<OptionsPanel> {
public:
    static inline const QString kInitialOptions = QStringLiteral("Initial Options: ");

    void onRegister() override;
    void onRemove() override;

    // Whether a control has been changed since the opening.
    bool dirty() const { return _dirty; }

protected:
    void inject(platform::Injector& injector) override;

private:
    template <typename Write>
    void bindSlider(Slider& slider, double position, double defaultPosition, Write write);
    void touched() { _dirty = _dirty || !_registering; }

    std::shared_ptr<MainModel> _model;
    bool _dirty = false;
    // While the controls take the model's values: what they raise then is
    // the panel following the model, not a touch.
    bool _registering = false;
    // On the panel's controls; the mediator's own view listeners cannot reach them.
    std::vector<platform::ListenerConnection> _controlListeners;
};

} // namespace app
