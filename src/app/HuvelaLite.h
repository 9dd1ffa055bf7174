#pragma once

#include "app/DocumentBase.h"
#include "platform/time/Scheduler.h"

#include <QString>

#include <memory>

namespace app {

class MainContext;
class MainView;

// The application: made once, with the window open. It makes the root view
// and the context, and attaches the root view to the window a millisecond
// later; the context then starts up and runs the start-up command, which
// opens `startupPhoto` (a file asked for on the command line) when given.
class HuvelaLite : public DocumentBase {
public:
    static constexpr double kAttachDelayMs = 1;

    explicit HuvelaLite(platform::Runtime& runtime, QString startupPhoto = {});
    ~HuvelaLite() override;

    const std::shared_ptr<MainView>& view() const { return _view; }
    MainContext& context() const { return *_context; }

private:
    std::shared_ptr<MainView> _view;
    std::unique_ptr<MainContext> _context;
    platform::ScopedTimer _attach;
};

} // namespace app
