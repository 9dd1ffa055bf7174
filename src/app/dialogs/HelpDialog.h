#pragma once

#include "app/lib/view/SizableView.h"
#include "platform/display/Sprite.h"
#include "platform/events/EventDispatcher.h"

#include <memory>

namespace app {

// The first-run help: one picture that explains the tools. A click anywhere
// on it closes it (and every other dialog) through the dialog host.
class HelpDialog : public SizableView {
public:
    static inline const QString kAsset = QStringLiteral("ui/HelpDialogAssets");

    HelpDialog();

    const std::shared_ptr<platform::Sprite>& picture() const { return _picture; }

private:
    std::shared_ptr<platform::Sprite> _picture;
    platform::ListenerConnection _click;
};

} // namespace app
