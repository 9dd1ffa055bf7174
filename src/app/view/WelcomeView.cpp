#include "app/view/WelcomeView.h"

#include "platform/assets/SvgAsset.h"

namespace app {

WelcomeView::WelcomeView()
    : _picture(platform::SvgAsset::load(kAsset)->instantiate().rootClip()) {
    _picture->gotoAndStop(1);
    addChild(_picture);
}

} // namespace app
