#pragma once

#include "app/view/WelcomeView.h"
#include "platform/framework/Mediator.h"

namespace app {

// Binds the welcome view to the bus: its "Continue" asks for the last run's
// edit to be continued.
class WelcomeViewMediator : public platform::ViewMediator<WelcomeView> {
public:
    void onRegister() override;
};

} // namespace app
