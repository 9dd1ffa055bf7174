#pragma once

#include "platform/core/Result.h"
#include "platform/framework/Command.h"
#include "platform/raster/Bitmap.h"

#include <QString>

#include <memory>

namespace app {

class MainModel;

// Runs once, when the context has started: loads the settings, counts the
// start, and shows the help on the first run (the sample photo follows when
// the help closes) or, on later runs, the welcome view a second later.
class StartupCommand : public platform::Command {
public:
    static constexpr double kWelcomeDelayMs = 1000;

    void execute() override;

    // The built-in sample photo: "assets/SampleImage.jpg" in the install
    // folder, decoded anew on every call.
    static QString sampleImageFile();
    [[nodiscard]] static platform::Result<platform::BitmapPtr> SampleImage();

protected:
    void inject(platform::Injector& injector) override;

private:
    void checkWelcome();
    void onClosed();

    std::shared_ptr<MainModel> _model;
};

} // namespace app
