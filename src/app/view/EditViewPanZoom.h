#pragma once

#include "platform/display/Sprite.h"
#include "platform/scroll/TouchScrollPane.h"

#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class MouseEvent;
class TransformGestureEvent;
} // namespace platform

namespace app {

// Pan and zoom of the canvas: the scroll pane and, as its content, the zoomed
// container with a transparent margin of half the view around the picture.
// The pane pans by itself; the zoom follows the wheel and the pinch by the
// steps of EditViewZoom.
class EditViewPanZoom {
public:
    // A pinch report this long after the previous one starts a new pinch.
    static constexpr double kPinchGapMs = 500;

    // `zoomed` runs after every change of the zoom.
    explicit EditViewPanZoom(std::function<void()> zoomed);

    double zoom() const { return _moveContainer->scaleX(); }
    // The one way the zoom changes, apart from the reset (see EditViewZoom).
    void setZoom(double scale);
    // Zoom 1, scrolled to `origin` (where the picture lies in the container).
    void reset(QPointF origin);
    void wheelTurned(const platform::MouseEvent& event);
    void pinched(const platform::TransformGestureEvent& event);
    // The pane and its margin for a view of that size, back at zoom 1.
    void updateLayout(int width, int height, QPointF origin);

    const std::shared_ptr<platform::TouchScrollPane>& scrollPane() const { return _scrollPane; }
    const std::shared_ptr<platform::Sprite>& moveContainer() const { return _moveContainer; }

private:
    std::function<void()> _zoomed;
    std::shared_ptr<platform::TouchScrollPane> _scrollPane;
    std::shared_ptr<platform::Sprite> _moveContainer;
    // The time of the last pinch report; none before the first.
    std::optional<double> _lastZoom;
};

} // namespace app
