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
// steps of EditViewZoom. Ctrl + wheel, a pinch and the zoom keys zoom about a
// point of the view, which keeps the content under it; the wheel of a
// painting tool and a middle-button drag pan.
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
    // Ctrl + wheel: one wheel step about the pointer.
    void wheelZoomed(const platform::MouseEvent& event);
    // Pans by the wheel: up and down, or sideways with Shift or a sideways report.
    void wheelPanned(const platform::MouseEvent& event);
    // A pinch zooms about its centre.
    void pinched(const platform::TransformGestureEvent& event);
    // By EditViewZoom's rule, keeping the content under `stagePoint` there.
    void zoomAbout(QPointF stagePoint, double requested);
    // Straight to `zoom` (held within the range) about the view's centre.
    void zoomAboutCentre(double zoom);
    // One wheel step in (`direction` > 0) or out about the view's centre.
    void stepAboutCentre(int direction);
    // Moves the view over the content by `distance`, in the pane's units.
    void panBy(QPointF distance);
    // The pane and its margin for a view of that size, back at zoom 1.
    void updateLayout(int width, int height, QPointF origin);

    const std::shared_ptr<platform::TouchScrollPane>& scrollPane() const { return _scrollPane; }
    const std::shared_ptr<platform::Sprite>& moveContainer() const { return _moveContainer; }

    // Screen pixels per wheel line when the wheel pans.
    static constexpr double kWheelPanPixels = 40;

private:
    void applyAbout(QPointF stagePoint, double zoom);
    QPointF viewCentre() const;

    std::function<void()> _zoomed;
    std::shared_ptr<platform::TouchScrollPane> _scrollPane;
    std::shared_ptr<platform::Sprite> _moveContainer;
    // The time of the last pinch report; none before the first.
    std::optional<double> _lastZoom;
};

} // namespace app
