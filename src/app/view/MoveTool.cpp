/*
 * Forwards wheel turns and pinches to the canvas's own pan and zoom object, keeping no zoom state
 * here.
 */
#include "app/view/MoveTool.h"

#include "app/view/EditView.h"

namespace app {

MoveTool::MoveTool(EditView& canvas, platform::CursorShape pointer)
    : _canvas(canvas)
    , _pointer(pointer) {}

void MoveTool::wheel(const platform::MouseEvent& event) {
    _canvas.panZoom().wheelTurned(event);
}

void MoveTool::pinch(const platform::TransformGestureEvent& event) {
    _canvas.panZoom().pinched(event);
}

} // namespace app
