#pragma once

#include "app/view/CanvasTool.h"

namespace app {

class EditView;

// Pan and zoom: a drag pans (the scroll pane does that by itself, since the
// tool leaves presses to it), the wheel and a pinch zoom. The hand held while
// painting acts with one of these too, showing an open hand.
class MoveTool : public CanvasTool {
public:
    MoveTool(EditView& canvas, platform::CursorShape pointer);

    bool paints() const override { return false; }
    // Never called: the scroll pane takes the presses.
    void press(platform::MouseEvent&) override {}
    void move(platform::MouseEvent&) override {}
    void release(platform::MouseEvent&) override {}
    void wheel(const platform::MouseEvent& event) override;
    void pinch(const platform::TransformGestureEvent& event) override;
    platform::CursorShape pointer() const override { return _pointer; }
    bool showsOutline() const override { return false; }

private:
    EditView& _canvas;
    platform::CursorShape _pointer;
};

} // namespace app
