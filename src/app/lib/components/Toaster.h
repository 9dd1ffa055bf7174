#pragma once

#include "app/lib/view/SizableView.h"
#include "platform/display/Sprite.h"
#include "platform/display/TextField.h"
#include "platform/time/Scheduler.h"
#include "platform/tween/Tween.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace app {

// A short message that fades in near the bottom of the view, stays for its
// display time and fades out by itself. A new message at any point takes
// over the same fade from the current opacity and restarts the display time.
class Toaster : public SizableView {
public:
    static inline const QString kAsset = QStringLiteral("ui/ToasterAssets");
    static constexpr double kFadeInSeconds = 0.25;
    static constexpr double kFadeOutSeconds = 0.5;
    static constexpr double kBaseDisplayMs = 3000;
    static constexpr double kExtraLineMs = 500;
    static constexpr double kBottomMargin = 10;

    Toaster();

    // `duration` in seconds; −1 gives 3 s plus half a second for every line
    // beyond the first.
    void show(const QString& message, double duration = -1);
    // Fades the toast out and then detaches it; nothing when it is not shown.
    void hide();
    // Centred, 10 above the bottom edge.
    void positionToast();
    void updateLayout() override { positionToast(); }

    const std::shared_ptr<platform::Sprite>& toastMessage() const { return _toastMessage; }
    const std::shared_ptr<platform::Sprite>& background() const { return _bg; }
    const std::shared_ptr<platform::TextField>& messageText() const { return _messageText; }
    // The display time of the last show, in milliseconds.
    double displayTimeMs() const { return _displayTimeMs; }

private:
    std::shared_ptr<platform::Sprite> _toastMessage;
    std::shared_ptr<platform::Sprite> _bg;
    std::shared_ptr<platform::TextField> _messageText;
    std::int32_t _initBgHeight = 0;
    std::int32_t _initTextHeight = 0;
    platform::Tween _tween;
    platform::ScopedTimer _timer;
    double _displayTimeMs = kBaseDisplayMs;
};

} // namespace app
