#pragma once

#include "platform/framework/Context.h"

#include <memory>

namespace app {

// The app's context around the root view: the one shared MainModel and
// AnalyticsTracker, the mediator rows and the command rows. It starts when
// the root view enters the stage and ends with "startupComplete", which runs
// the start-up command.
class MainContext : public platform::Context {
public:
    explicit MainContext(std::shared_ptr<platform::DisplayObjectContainer> contextView);

protected:
    void startup() override;
};

} // namespace app
