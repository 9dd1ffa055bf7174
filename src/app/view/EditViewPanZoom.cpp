#include "app/view/EditViewPanZoom.h"

#include "app/lib/utils/SpriteUtils.h"
#include "app/view/EditViewTiming.h"
#include "app/view/EditViewZoom.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/TransformGestureEvent.h"

#include <algorithm>
#include <cmath>

namespace app {

EditViewPanZoom::EditViewPanZoom(std::function<void()> zoomed)
    : _zoomed(std::move(zoomed))
    , _scrollPane(std::make_shared<platform::TouchScrollPane>())
    , _moveContainer(std::make_shared<platform::Sprite>()) {
    _scrollPane->setContent(_moveContainer);
}

void EditViewPanZoom::setZoom(double scale) {
    const EditViewZoom::Step step = EditViewZoom::next(zoom(), scale);
    const double widthBefore = std::trunc(_moveContainer->width());
    _moveContainer->setScale(step.zoom);
    _zoomed();
    if (step.scalesOffsets && widthBefore > 0) {
        // The content point at the top-left corner of the view stays there.
        const double ratio = _moveContainer->width() / widthBefore;
        _scrollPane->setHorizontalScrollPosition(_scrollPane->horizontalScrollPosition() * ratio);
        _scrollPane->setVerticalScrollPosition(_scrollPane->verticalScrollPosition() * ratio);
    }
    _scrollPane->update();
}

void EditViewPanZoom::reset(QPointF origin) {
    _scrollPane->update();
    _scrollPane->setHorizontalScrollPosition(origin.x());
    _scrollPane->setVerticalScrollPosition(origin.y());
    _moveContainer->setScale(1);
    _zoomed();
}

void EditViewPanZoom::wheelTurned(const platform::MouseEvent& event) {
    // A sideways touchpad report turns no wheel.
    if (event.delta == 0) return;
    setZoom(EditViewZoom::wheelRequest(zoom(), event.delta));
}

void EditViewPanZoom::wheelZoomed(const platform::MouseEvent& event) {
    if (event.delta == 0) return;
    zoomAbout({event.stageX, event.stageY}, EditViewZoom::wheelRequest(zoom(), event.delta));
}

void EditViewPanZoom::wheelPanned(const platform::MouseEvent& event) {
    // Shift turns the wheel sideways; some systems already report it so.
    const QPointF lines =
        event.shiftKey ? QPointF(event.delta + event.deltaX, 0) : QPointF(event.deltaX, event.delta);
    // Up and left are positive, which brings the content's top and left into view.
    const QPointF onScreen = -lines * kWheelPanPixels;
    const QPointF origin = _scrollPane->globalToLocal({0, 0});
    panBy(_scrollPane->globalToLocal(onScreen) - origin);
}

void EditViewPanZoom::pinched(const platform::TransformGestureEvent& event) {
    const double now = EditViewTiming::nowMs();
    // The first report of every new pinch only starts the clock.
    const bool startsPinch = !_lastZoom || now - *_lastZoom > kPinchGapMs;
    _lastZoom = now;
    if (startsPinch) return;
    zoomAbout({event.stageX, event.stageY}, EditViewZoom::pinchRequest(zoom(), event.scaleX, event.scaleY));
}

void EditViewPanZoom::zoomAbout(QPointF stagePoint, double requested) {
    applyAbout(stagePoint, EditViewZoom::next(zoom(), requested).zoom);
}

void EditViewPanZoom::zoomAboutCentre(double zoom) {
    if (std::isnan(zoom)) return;
    applyAbout(viewCentre(), std::clamp(zoom, EditViewZoom::kMinZoom, EditViewZoom::kMaxZoom));
}

void EditViewPanZoom::stepAboutCentre(int direction) {
    zoomAbout(viewCentre(), EditViewZoom::wheelRequest(zoom(), direction));
}

void EditViewPanZoom::panBy(QPointF distance) {
    _scrollPane->scrollBy(distance);
}

void EditViewPanZoom::applyAbout(QPointF stagePoint, double zoom) {
    const QPointF held = _moveContainer->globalToLocal(stagePoint);
    _moveContainer->setScale(zoom);
    _zoomed();
    _scrollPane->update();
    // The content point moved with the scale; the offsets bring it back.
    const QPointF landed = _scrollPane->globalToLocal(_moveContainer->localToGlobal(held));
    const QPointF shift = landed - _scrollPane->globalToLocal(stagePoint);
    _scrollPane->setHorizontalScrollPosition(_scrollPane->horizontalScrollPosition() + shift.x());
    _scrollPane->setVerticalScrollPosition(_scrollPane->verticalScrollPosition() + shift.y());
    _scrollPane->update();
}

QPointF EditViewPanZoom::viewCentre() const {
    // The pane's own coordinates are the content's, shown from the scroll offsets on.
    return _scrollPane->localToGlobal(
        {_scrollPane->horizontalScrollPosition() + _scrollPane->viewportWidth() / 2,
         _scrollPane->verticalScrollPosition() + _scrollPane->viewportHeight() / 2});
}

void EditViewPanZoom::updateLayout(int width, int height, QPointF origin) {
    // 4. A margin of a quarter view around the picture to scroll into.
    SpriteUtils::drawTransparentBox(_moveContainer->graphics(), width * 1.5, height * 1.5);
    // The pane shows the view's size, back at zoom 1.
    _scrollPane->setSize(width, height);
    _scrollPane->update();
    reset(origin);
}

} // namespace app
