#include "app/DocumentBase.h"

#include "app/lib/net/AnalyticsTracker.h"
#include "platform/display/Runtime.h"

namespace app {

DocumentBase::DocumentBase(platform::Runtime& runtime)
    : _runtime(runtime) {
    // 1, 2. The host anchors the stage at the window's top-left corner and
    // never scales it; 3. over black.
    stage().setOpaqueBackground(0x000000);
    // 4. The one tracker of the run, reporting against this stage.
    _tracker = std::make_unique<AnalyticsTracker>(&stage());
    // 5. Errors nothing else caught go to the tracker, and the program goes on.
    platform::UncaughtErrors::setHandler([tracker = _tracker.get()](const platform::UncaughtError& error) {
        tracker->error(UNCAUGHT_ERROR, uncaughtMessage(error));
    });
}

DocumentBase::~DocumentBase() {
    // The handler reaches into this object's tracker.
    platform::UncaughtErrors::setHandler({});
}

platform::Stage& DocumentBase::stage() const {
    return _runtime.stage();
}

QString DocumentBase::uncaughtMessage(const platform::UncaughtError& error) {
    const QString& trace = error.message;
    return trace + QStringLiteral(", id:") + error.className + u':' + trace;
}

} // namespace app
