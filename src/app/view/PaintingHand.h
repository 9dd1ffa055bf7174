#pragma once

#include <functional>

namespace app {

class EditView;

// The hand while painting: while Space is held with a painting tool, the
// canvas acts with a move tool (a drag pans, the wheel zooms) whose pointer is
// an open hand. The chosen tool stays as it is, so the tool
// bar never changes; on release the canvas paints with it again.
class PaintingHand {
public:
    // `arrange` lays the canvas out for the tool it acts with now and shows
    // that tool's pointer.
    PaintingHand(EditView& canvas, std::function<void()> arrange);

    // Space went down (true) or up (false). Going down does nothing under a
    // tool that does not paint, during a stroke, or while already held.
    void setHeld(bool held);
    bool active() const { return _active; }

private:
    EditView& _canvas;
    std::function<void()> _arrange;
    bool _active = false;
};

} // namespace app
