#pragma once

#include "app/data/SessionData.h"
#include "app/events/ResumeSessionEvent.h"
#include "platform/events/EventDispatcher.h"
#include "platform/framework/Command.h"
#include "platform/raster/Bitmap.h"

#include <QSize>

#include <memory>
#include <vector>

namespace app {

class MainModel;

// Continues the edit stored at the last run ("Continue" on the welcome view):
// opens its photo through the load command, as a library pick of that file,
// and once the photo is shown puts back the stored background and colour
// options and the stored mask, fitted to the canvas's mask size, as the one
// history entry. A photo that fails to open gets the load command's failure
// dialog and nothing is put back. The stored session is used once.
class ResumeSessionCommand : public platform::EventCommand<ResumeSessionEvent> {
public:
    void execute() override;

    // The stored mask at the canvas's mask size: itself when the sizes agree,
    // else drawn to that size with smoothing. Null when it cannot be made.
    [[nodiscard]] static platform::BitmapPtr fittedMask(const platform::BitmapPtr& stored, QSize maskSize);

protected:
    void inject(platform::Injector& injector) override;

private:
    void onLoadEnded();
    void restore();

    std::shared_ptr<MainModel> _model;
    SessionData _session;
    bool _photoShown = false;
    std::vector<platform::ListenerConnection> _listeners;
};

} // namespace app
