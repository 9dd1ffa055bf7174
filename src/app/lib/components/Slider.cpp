#include "app/lib/components/Slider.h"

#include "app/lib/events/ChangeEvent.h"
#include "platform/assets/SvgAsset.h"
#include "platform/display/Stage.h"
#include "platform/events/EventTypes.h"
#include "platform/events/MouseEvent.h"

#include <algorithm>

namespace app {

namespace {

double assetWidth(const platform::DisplayObject& part) {
    const double width = part.width();
    return width > 0 ? width : 1;
}

} // namespace

Slider::Slider(double position) {
    const auto parts = platform::SvgAsset::load(kAsset)->instantiate();
    _track = parts.button(QStringLiteral("bg"));
    _bar = parts.sprite(QStringLiteral("bar"));
    _titleText = parts.textField(QStringLiteral("titleText"));
    _titleText2 = parts.textField(QStringLiteral("titleText2"));
    _trackAssetWidth = assetWidth(*_track);
    _barAssetWidth = assetWidth(*_bar);

    _bar->setMouseEnabled(false);
    _bar->setMouseChildren(false);
    for (const auto& caption : {_titleText, _titleText2}) {
        caption->setText({});
        caption->setMouseEnabled(false);
        caption->setSelectable(false);
    }
    addChild(_track);
    addChild(_bar);
    addChild(_titleText);

    _press = _track->connect(platform::MouseEvent::MOUSE_DOWN, [this](platform::Event&) { startDrag(); });

    setPosition(position);
    setWidth(kDefaultWidth);
}

void Slider::setPosition(double position) {
    _position = std::clamp(position, 0.0, 1.0);
    setBarWidth(trackWidth() * _position);
}

void Slider::setWidth(double width) {
    _track->setScaleX(width / _trackAssetWidth);
    setBarWidth(width * _position);
    alignRightCaption();
}

double Slider::trackMiddleY() const {
    return _track->getBounds(this).center().y();
}

void Slider::setLabelLeft(const QString& text) {
    _titleText->setText(text);
}

void Slider::setLabelRight(const QString& text) {
    _titleText2->setText(text);
    addChild(_titleText2);
    alignRightCaption();
}

void Slider::setBarWidth(double width) {
    _bar->setScaleX(width / _barAssetWidth);
}

void Slider::alignRightCaption() {
    _titleText2->setX(_track->x() + trackWidth() - _titleText2->width());
}

void Slider::startDrag() {
    platform::Stage* stage = this->stage();
    if (!stage || isDragging()) return;
    // Following starts with the next displayed frame; a release before it
    // leaves the slider as it was.
    _frameListener =
        connect(platform::EventTypes::ENTER_FRAME, [this](platform::Event&) { followPointer(); });
    _releaseListener =
        stage->connect(platform::MouseEvent::MOUSE_UP, [this](platform::Event&) { stopDrag(); });
}

void Slider::stopDrag() {
    _frameListener.disconnect();
    _releaseListener.disconnect();
}

void Slider::followPointer() {
    const double width = trackWidth();
    const double barWidth = std::clamp(mouseX(), 0.0, width);
    setBarWidth(barWidth);
    alignRightCaption();
    _position = width > 0 ? barWidth / width : 0;
    ChangeEvent changed(ChangeEvent::CHANGED, _position);
    dispatchEvent(changed);
}

} // namespace app
