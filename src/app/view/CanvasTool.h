#pragma once

#include "platform/events/CursorEvent.h"

namespace platform {
class MouseEvent;
class TransformGestureEvent;
} // namespace platform

namespace app {

// What a tool of the editor does with the pointer over the canvas. The canvas
// (EditViewTools) hands every report to the tool it acts with now; the tools
// and their buttons and keys are listed in ToolTable.
class CanvasTool {
public:
    CanvasTool() = default;
    CanvasTool(const CanvasTool&) = delete;
    CanvasTool& operator=(const CanvasTool&) = delete;
    virtual ~CanvasTool() = default;

    // Whether the tool paints. A painting tool takes every press on the
    // canvas through a layer over the picture; any other tool leaves presses
    // to the scroll pane, which pans, and gets press, move and release never.
    virtual bool paints() const = 0;
    // A press on the canvas, the moves while it is held (wherever they go on
    // the stage) and its release.
    virtual void press(platform::MouseEvent& event) = 0;
    virtual void move(platform::MouseEvent& event) = 0;
    virtual void release(platform::MouseEvent& event) = 0;
    // The wheel turned without Ctrl (which zooms with every tool), or a
    // pinch reported, over the canvas.
    virtual void wheel(const platform::MouseEvent& event) = 0;
    virtual void pinch(const platform::TransformGestureEvent& event) = 0;
    // The pointer's shape while the tool is the one acting.
    virtual platform::CursorShape pointer() const = 0;
    // Whether the brush outline follows a hovering mouse (BrushHover).
    virtual bool showsOutline() const = 0;
};

} // namespace app
