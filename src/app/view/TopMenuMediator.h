#pragma once

#include "app/view/KeyRouter.h"
#include "app/view/TopMenu.h"
#include "platform/framework/Mediator.h"

#include <memory>
#include <vector>

namespace app {

class MainModel;

// Binds the tool bar to the model: a clicked tool becomes the model's tool,
// the toggle the model's red mode, and the model's tool and red mode are
// echoed back into the bar; the options request goes on to the bus. The bar
// is disabled until the first photo. The keys C, M, E and R act as the
// bar's buttons.
//
// The bar's "toolChanged" and the model's share a type text: the first is
// heard on the bar as a ToolsMenuEvent, the second on the bus as a
// ModelEvent, so neither is taken for the other.
class TopMenuMediator : public platform::ViewMediator<TopMenu> {
public:
    void onRegister() override;

protected:
    void inject(platform::Injector& injector) override;

private:
    std::shared_ptr<MainModel> _model;
    std::vector<KeyRouter::Binding> _keys;
};

} // namespace app
