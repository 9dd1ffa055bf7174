/*
 * Holds the flag that lends the canvas the move tool's behaviour, and on each change has the
 * canvas rearranged before asking the stage for the matching cursor.
 */
#include "app/view/PaintingHand.h"

#include "app/data/ToolTypes.h"
#include "app/view/EditView.h"
#include "platform/display/Stage.h"
#include "platform/events/CursorEvent.h"

namespace app {

PaintingHand::PaintingHand(EditView& canvas, std::function<void()> arrange)
    : _canvas(canvas)
    , _arrange(std::move(arrange)) {}

void PaintingHand::setHeld(bool held) {
    if (held == _active) return;
    // A refused hold leaves the flag false, so its release ends at the check above.
    if (held && (_canvas.currentTool() == ToolTypes::MOVE || _canvas.isStroking())) return;
    _active = held;
    _arrange();
    requestCursor();
}

void PaintingHand::requestCursor() const {
    platform::Stage* stage = _canvas.stage();
    if (!stage) return;
    platform::CursorEvent request(_active ? platform::CursorShape::OpenHand : platform::CursorShape::Arrow);
    stage->dispatchEvent(request);
}

} // namespace app
