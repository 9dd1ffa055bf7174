/*
 * Shows one reusable toast and drives its opacity with a single tween. show() aims the tween at 1,
 * grows the background with the text and starts a timer that ends in hide(), which aims the same
 * tween at 0 and detaches the toast once the fade is over. As both share the tween, each sets its
 * duration and end callback before giving it a new target.
 */
#include "app/lib/components/Toaster.h"

#include "platform/assets/SvgAsset.h"
#include "platform/display/Runtime.h"

#include <cmath>

namespace app {

namespace {

platform::FrameTicker& frameTicker() {
    return platform::Runtime::current()->frameTicker();
}

} // namespace

Toaster::Toaster()
    : _toastMessage(std::make_shared<platform::Sprite>())
    , _tween(frameTicker(), kFadeInSeconds, platform::Ease::linear) {
    const auto parts = platform::SvgAsset::load(kAsset)->instantiate();
    _bg = parts.sprite(QStringLiteral("bg"));
    _messageText = parts.textField(QStringLiteral("messageText"));
    _messageText->setAutoSize(platform::TextFieldAutoSize::Center);
    _messageText->setSelectable(false);
    // The heights with the asset's own text are the baseline from which show() measures how far a
    // message has grown.
    _initBgHeight = static_cast<std::int32_t>(_bg->height());
    _initTextHeight = static_cast<std::int32_t>(_messageText->height());

    _toastMessage->addChild(_bg);
    _toastMessage->addChild(_messageText);
    _toastMessage->setAlpha(0);
    // A notice only: taps go through it to the bar underneath.
    _toastMessage->setMouseEnabled(false);
    _toastMessage->setMouseChildren(false);
}

void Toaster::show(const QString& message, double duration) {
    // Fading in takes over a fade-out in progress, whose end must not detach the toast.
    _tween.setOnComplete({});
    _tween.setDuration(kFadeInSeconds);
    _tween.setValue(platform::TweenProperty::alpha(_toastMessage), 1);

    _messageText->setText(message);
    const double textHeight = _messageText->height();
    // With a background of 40 and a text grown from 20 to 40, this gives 40 + 20 + 5 = 65.
    _bg->setHeight(_initBgHeight + (textHeight - _initTextHeight) + 5);

    if (duration == -1) {
        // Rounds to whole lines: a height of 41 over 20 is 2.05, so 2 lines and 3500 ms.
        const double lines = _initTextHeight > 0 ? std::floor(textHeight / _initTextHeight + 0.5) : 1;
        _displayTimeMs = kBaseDisplayMs + (lines - 1) * kExtraLineMs;
    } else {
        _displayTimeMs = duration * 1000;
    }
    auto& scheduler = platform::Runtime::current()->scheduler();
    // Takes the place of the previous message's timer, so the time counts from this call.
    _timer = platform::ScopedTimer(scheduler, scheduler.setTimeout([this] { hide(); }, _displayTimeMs));

    _messageText->setX(15);
    _messageText->setWidth(_bg->width() - 20);
    positionToast();
    addChild(_toastMessage);
}

void Toaster::hide() {
    if (_toastMessage->parent() != this) return;
    _tween.setDuration(kFadeOutSeconds);
    _tween.setOnComplete([this] {
        if (_toastMessage->parent() == this) removeChild(_toastMessage.get());
    });
    _tween.setValue(platform::TweenProperty::alpha(_toastMessage), 0);
}

void Toaster::positionToast() {
    _toastMessage->setX(halve(viewWidth() - _toastMessage->width()));
    _toastMessage->setY(viewHeight() - _toastMessage->height() - kBottomMargin);
}

} // namespace app
