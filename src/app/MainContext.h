#pragma once

#include "platform/framework/Context.h"

#include <QString>

#include <memory>

namespace app {

// The app's context around the root view: the one shared MainModel and
// AnalyticsTracker, the mediator rows and the command rows. It starts when
// the root view enters the stage and ends with "startupComplete", which runs
// the start-up command. A photo asked for on the command line is held in the
// container as the StartupPhoto, for the start-up command.
class MainContext : public platform::Context {
public:
    explicit MainContext(std::shared_ptr<platform::DisplayObjectContainer> contextView,
                         QString startupPhoto = {});

protected:
    void startup() override;

private:
    QString _startupPhoto;
};

} // namespace app
