#pragma once

#include "app/lib/components/LabelButton.h"
#include "app/lib/view/SizableView.h"
#include "platform/display/Clip.h"
#include "platform/events/EventDispatcher.h"

#include <QString>

#include <memory>

namespace app {

// The picture with text shown on later runs until the first photo comes. It
// has no layout of its own: the main view scales and centres it.
//
// When the last run's edit can be continued, it also offers a "Continue"
// button under the picture; a press raises CONTINUE on the view, once.
class WelcomeView : public SizableView {
public:
    static inline const QString kAsset = QStringLiteral("ui/WelcomeTextAssets");
    static inline const QString CONTINUE = QStringLiteral("continueSession");
    static inline const QString kContinueLabel = QStringLiteral("Continue");
    static constexpr double kContinueWidth = 200;
    static constexpr double kContinueHeight = 44;
    // Between the picture's lower edge and the button.
    static constexpr double kContinueGap = 16;

    WelcomeView();

    const std::shared_ptr<platform::Clip>& picture() const { return _picture; }

    // Adds the "Continue" button, centred under the picture; once.
    void offerContinue();
    // Null until offered.
    const std::shared_ptr<LabelButton>& continueButton() const { return _continueButton; }

private:
    void onContinueClicked();

    std::shared_ptr<platform::Clip> _picture;
    std::shared_ptr<LabelButton> _continueButton;
    platform::ListenerConnection _continueClicked;
};

} // namespace app
