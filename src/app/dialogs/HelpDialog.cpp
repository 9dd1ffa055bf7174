#include "app/dialogs/HelpDialog.h"

#include "app/lib/dialogs/DialogManager.h"
#include "platform/assets/SvgAsset.h"
#include "platform/events/MouseEvent.h"

#include <algorithm>

namespace app {

HelpDialog::HelpDialog()
    : _picture(platform::SvgAsset::load(kAsset)->instantiate().root()) {
    addChild(_picture);
    // The whole picture is one target, so that its texts take no focus or selection.
    setMouseChildren(false);
    _click = connect(platform::MouseEvent::CLICK, [](platform::Event&) { DialogManager::removeDialogs(); });
}

void HelpDialog::fitToScreen(const DialogScreen& screen) {
    if (screen.dpi > kDenseScreenDpi)
        setScale(screen.viewScale * (screen.landscape ? kDenseLandscapeFactor : kPortraitFactor));
    else if (screen.viewScale < 1 && std::max(screen.width, screen.height) < kSmallViewSide)
        setScale(screen.landscape ? screen.viewScale : screen.viewScale * kPortraitFactor);
}

} // namespace app
