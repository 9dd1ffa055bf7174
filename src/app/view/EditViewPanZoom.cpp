#include "app/view/EditViewPanZoom.h"

#include "app/lib/utils/SpriteUtils.h"
#include "app/view/EditViewTiming.h"
#include "app/view/EditViewZoom.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/TransformGestureEvent.h"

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

void EditViewPanZoom::pinched(const platform::TransformGestureEvent& event) {
    const double now = EditViewTiming::nowMs();
    // The first report of every new pinch only starts the clock.
    const bool startsPinch = !_lastZoom || now - *_lastZoom > kPinchGapMs;
    _lastZoom = now;
    if (startsPinch) return;
    setZoom(EditViewZoom::pinchRequest(zoom(), event.scaleX, event.scaleY));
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
