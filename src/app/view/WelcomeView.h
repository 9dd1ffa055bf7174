#pragma once

#include "app/lib/view/SizableView.h"
#include "platform/display/Clip.h"

#include <memory>

namespace app {

// The picture with text shown on later runs until the first photo comes. It
// has no layout of its own: the main view scales and centres it.
class WelcomeView : public SizableView {
public:
    static inline const QString kAsset = QStringLiteral("ui/WelcomeTextAssets");

    WelcomeView();

    const std::shared_ptr<platform::Clip>& picture() const { return _picture; }

private:
    std::shared_ptr<platform::Clip> _picture;
};

} // namespace app
