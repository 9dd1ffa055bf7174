#include "app/HuvelaLite.h"

#include "app/MainContext.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/view/MainView.h"
#include "platform/display/Runtime.h"

#include <QDebug>

namespace app {

HuvelaLite::HuvelaLite(platform::Runtime& runtime, QString startupPhoto)
    : DocumentBase(runtime) {
    qDebug().noquote() << QStringLiteral("[HuvelaLite] Starting on a %1 x %2 window")
                              .arg(stage().stageWidth())
                              .arg(stage().stageHeight());
    // 1. The root view listens for its own attachment first, so that it is
    //    sized and hosts dialogs before the context starts up.
    _view = std::make_shared<MainView>();
    // 2. The context starts when the root view enters the stage.
    _context = std::make_unique<MainContext>(_view, std::move(startupPhoto));
    // 3. The root view goes on the stage a moment later, from the timer.
    platform::Scheduler& scheduler = runtime.scheduler();
    _attach = platform::ScopedTimer(scheduler, scheduler.setTimeout(
                                                   [this] {
                                                       qDebug() << "[HuvelaLite] Attaching the main view";
                                                       stage().addChild(_view);
                                                   },
                                                   kAttachDelayMs));
}

HuvelaLite::~HuvelaLite() {
    // The display tree belongs to the runtime and may outlive the app: take
    // the app's views off it and leave the dialog host as before the start.
    if (_view && _view->parent()) _view->parent()->removeChild(_view.get());
    _context.reset();
    DialogManager::reset();
}

} // namespace app
