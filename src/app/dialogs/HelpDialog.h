#pragma once

#include "app/lib/dialogs/IDialog.h"
#include "app/lib/view/SizableView.h"
#include "platform/display/Sprite.h"
#include "platform/events/EventDispatcher.h"

#include <memory>

namespace app {

// The first-run help: one picture that explains the tools. A click anywhere
// on it closes it (and every other dialog) through the dialog host; Return
// and Escape click it.
class HelpDialog : public SizableView, public IDialog {
public:
    static inline const QString kAsset = QStringLiteral("ui/HelpDialogAssets");
    // Screens denser than this draw the help larger in landscape and smaller in portrait.
    static constexpr double kDenseScreenDpi = 300;
    static constexpr double kDenseLandscapeFactor = 1.05;
    static constexpr double kPortraitFactor = 0.75;
    // Views smaller than this on their longer side count as small.
    static constexpr int kSmallViewSide = 600;

    HelpDialog();

    // The help's own scale: for dense screens, and for small views drawn
    // below scale 1; otherwise the scale the host gave it stays.
    void fitToScreen(const DialogScreen& screen) override;
    platform::InteractiveObject* keyAnswer(DialogKey /*key*/) override { return this; }

    const std::shared_ptr<platform::Sprite>& picture() const { return _picture; }

private:
    std::shared_ptr<platform::Sprite> _picture;
    platform::ListenerConnection _click;
};

} // namespace app
