#pragma once

#include "app/view/BrushOutline.h"
#include "platform/events/EventDispatcher.h"

#include <QPointF>

#include <memory>
#include <vector>

namespace platform {
class MouseEvent;
class Stage;
} // namespace platform

namespace app {

class EditView;

// The brush outline under the mouse: while the mouse is over the canvas with
// a painting tool and a photo, the outline of the brush's footprint follows
// it at the size a stroke would stamp. It is gone under the move tool (and
// the hand), wherever something else lies over the canvas (a bar, the options
// panel, a dialog), outside the window, and for a finger, which hides the
// spot it paints anyway.
class BrushHover {
public:
    // Puts the outline on top of `canvas`.
    explicit BrushHover(EditView& canvas);

    // The brush, its size, the zoom, the tool or the layout changed: the
    // outline takes the new footprint at the pointer's place at once.
    void refresh();

    const std::shared_ptr<BrushOutline>& outline() const { return _outline; }

private:
    void attach(platform::Stage& stage);
    void follow(const platform::MouseEvent& event);
    // Shows the outline at the stage point when `overCanvas` and the canvas
    // paints now, hides it otherwise.
    void place(QPointF stagePoint, bool overCanvas, bool byMouse);
    bool onCanvas(const platform::EventDispatcher* target) const;

    EditView& _canvas;
    std::shared_ptr<BrushOutline> _outline;
    platform::ListenerConnection _addedToStage;
    std::vector<platform::ListenerConnection> _stageListeners;
};

} // namespace app
