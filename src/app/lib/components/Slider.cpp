/*
 * Turns presses on a track into a value from 0 to 1, drawn as the width of a bar. A press soon
 * after another resets the value; otherwise it starts a drag, which connects a frame listener and
 * a release listener on the stage. Each frame then reads the pointer, updates the bar and the
 * value and dispatches the change, until the release disconnects both. The value is stored apart
 * from the bar, so a resized track can restore the bar from it.
 */
#include "app/lib/components/Slider.h"

#include "app/lib/events/ChangeEvent.h"
#include "platform/assets/SvgAsset.h"
#include "platform/display/Runtime.h"
#include "platform/display/Stage.h"
#include "platform/events/EventTypes.h"
#include "platform/events/MouseEvent.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

double assetWidth(const platform::DisplayObject& part) {
    const double width = part.width();
    // A part without width counts as 1 wide, because the result serves as a divisor.
    return width > 0 ? width : 1;
}

} // namespace

Slider::Slider(double position)
    : _valueLabel(std::make_shared<InfoLabel>()) {
    const auto parts = platform::SvgAsset::load(kAsset)->instantiate();
    _track = parts.button(QStringLiteral("bg"));
    _bar = parts.sprite(QStringLiteral("bar"));
    _titleText = parts.textField(QStringLiteral("titleText"));
    _titleText2 = parts.textField(QStringLiteral("titleText2"));
    _trackAssetWidth = assetWidth(*_track);
    _barAssetWidth = assetWidth(*_bar);

    // The bar lies over the track, so it has to let presses through.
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

    _press = _track->connect(platform::MouseEvent::MOUSE_DOWN, [this](platform::Event&) { pressed(); });

    setPosition(position);
    _defaultPosition = _position;
    // Comes after the position because it sizes the bar by it: at 0.25 the bar is 50 wide on a
    // track of 200.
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

void Slider::setDefaultPosition(double position) {
    _defaultPosition = std::clamp(position, 0.0, 1.0);
}

void Slider::pressed() {
    const platform::Runtime* runtime = platform::Runtime::current();
    const double now = runtime ? runtime->now() : 0;
    if (_lastPressMs && now - *_lastPressMs < kDoubleClickMs) {
        // Forgetting the time lets a third quick press start a drag: presses at 1000, 1300 and
        // 1500 ms give a drag, a reset and a drag.
        _lastPressMs.reset();
        setPosition(_defaultPosition);
        alignRightCaption();
        ChangeEvent changed(ChangeEvent::CHANGED, _position);
        dispatchEvent(changed);
        return;
    }
    _lastPressMs = now;
    startDrag();
}

void Slider::setBarWidth(double width) {
    _bar->setScaleX(width / _barAssetWidth);
}

void Slider::alignRightCaption() {
    _titleText2->setX(_track->x() + trackWidth() - _titleText2->width());
}

void Slider::startDrag() {
    platform::Stage* stage = this->stage();
    // Without a stage there is nothing to hear the release from, and a drag under way keeps its
    // listeners.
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
    // A release before the first frame finds the label not yet added.
    if (_valueLabel->parent() == this) removeChild(_valueLabel.get());
}

void Slider::showValue() {
    _valueLabel->setText(QStringLiteral("%1%").arg(std::lround(_position * 100)));
    const QRectF track = _track->getBounds(this);
    _valueLabel->setX(track.left() + barWidth() - _valueLabel->width() / 2);
    _valueLabel->setY(track.top() - _valueLabel->height() - kValueGap);
    addChild(_valueLabel);
}

void Slider::followPointer() {
    const double width = trackWidth();
    // On a track 200 wide, a pointer at 50 gives position 0.25, and one at 250 is held at 200 and
    // gives 1.
    const double barWidth = std::clamp(mouseX(), 0.0, width);
    setBarWidth(barWidth);
    alignRightCaption();
    // Stored before the dispatch, so listeners that ask the slider get the new value; a track
    // without width gives 0 instead of dividing by zero.
    _position = width > 0 ? barWidth / width : 0;
    showValue();
    ChangeEvent changed(ChangeEvent::CHANGED, _position);
    dispatchEvent(changed);
}

} // namespace app
