#pragma once

#include "platform/core/Result.h"
#include "platform/framework/Command.h"
#include "platform/raster/Bitmap.h"

#include <QString>

#include <memory>

namespace app {

class MainModel;
class MainView;

// Runs once, when the context has started: loads the settings, counts the
// start, and shows the help on the first run (the sample photo follows when
// the help closes) or, on later runs, the welcome view a second later, with
// "Continue" on it when the last run's edit can be continued. A photo asked
// for on the command line takes the sample's place on the first run, and on
// later runs opens at once, without the welcome view.
class StartupCommand : public platform::Command {
public:
    static constexpr double kWelcomeDelayMs = 1000;

    void execute() override;

    // The built-in sample photo: "SampleImage.jpg" in the app's asset folder,
    // decoded anew on every call.
    static QString sampleImageFile();
    [[nodiscard]] static platform::Result<platform::BitmapPtr> SampleImage();

protected:
    void inject(platform::Injector& injector) override;

private:
    void checkWelcome();
    void onClosed();
    // Offers "Continue" on the welcome view when the stored edit can be
    // continued; otherwise forgets it, saying why.
    void offerResume(MainView& view);

    std::shared_ptr<MainModel> _model;
    QString _startupPhoto;
};

} // namespace app
