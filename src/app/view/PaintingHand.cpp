/*
 * Keeps the held flag and calls the arrange callback only when it changes.
 */
#include "app/view/PaintingHand.h"

#include "app/view/EditView.h"

namespace app {

PaintingHand::PaintingHand(EditView& canvas, std::function<void()> arrange)
    : _canvas(canvas)
    , _arrange(std::move(arrange)) {}

void PaintingHand::setHeld(bool held) {
    if (held == _active) return;
    if (held && (!_canvas.tools().current().paints() || _canvas.isStroking())) return;
    // Set first, since _arrange lays out for the tool acting now.
    _active = held;
    _arrange();
}

} // namespace app
