#pragma once

#include <functional>

namespace app {

class EditView;

// The hand while painting: while Space is held with the colour or erase tool,
// the canvas acts as under the move tool (a drag pans, the wheel zooms) and
// the pointer shows an open hand. The chosen tool stays as it is, so the tool
// bar never changes; on release the canvas paints with it again.
class PaintingHand {
public:
    // `arrange` lays the canvas out for the tool it acts with now.
    PaintingHand(EditView& canvas, std::function<void()> arrange);

    // Space went down (true) or up (false). Going down does nothing under the
    // move tool, during a stroke, or while already held.
    void setHeld(bool held);
    bool active() const { return _active; }

private:
    void requestCursor() const;

    EditView& _canvas;
    std::function<void()> _arrange;
    bool _active = false;
};

} // namespace app
