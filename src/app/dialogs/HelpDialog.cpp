#include "app/dialogs/HelpDialog.h"

#include "app/lib/dialogs/DialogManager.h"
#include "platform/assets/SvgAsset.h"
#include "platform/events/MouseEvent.h"

namespace app {

HelpDialog::HelpDialog()
    : _picture(platform::SvgAsset::load(kAsset)->instantiate().root()) {
    addChild(_picture);
    // The whole picture is one target, so that its texts take no focus or selection.
    setMouseChildren(false);
    _click = connect(platform::MouseEvent::CLICK, [](platform::Event&) { DialogManager::removeDialogs(); });
}

} // namespace app
