/*
 * Keeps the brush outline in step with the pointer, from two sides. Mouse events on the stage
 * carry their own position and target, while a refresh asks the stage for both, for changes that
 * happen under a still pointer. Either way ends in one place that decides whether to show the
 * outline and with which transform. Listening starts when the canvas is added to a stage.
 */
#include "app/view/BrushHover.h"

#include "app/view/EditView.h"
#include "platform/display/Stage.h"
#include "platform/events/EventTypes.h"
#include "platform/events/MouseEvent.h"

namespace app {

BrushHover::BrushHover(EditView& canvas)
    : _canvas(canvas)
    , _outline(std::make_shared<BrushOutline>()) {
    _outline->setVisible(false);
    _canvas.addChild(_outline);
    _addedToStage = _canvas.connect(platform::EventTypes::ADDED_TO_STAGE, [this](platform::Event&) {
        if (platform::Stage* stage = _canvas.stage()) attach(*stage);
    });
}

void BrushHover::attach(platform::Stage& stage) {
    // Drops the listeners of an earlier stage, so adding the canvas again does not report each
    // event twice.
    _stageListeners.clear();
    using platform::MouseEvent;
    for (const QString& type : {MouseEvent::MOUSE_MOVE, MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP}) {
        // Capture: before any listener on the way can stop the report.
        _stageListeners.push_back(stage.connect<MouseEvent>(
            type, [this](MouseEvent& event) { follow(event); }, true));
        // Capture listeners do not run on the target itself, so this one covers events aimed
        // straight at the stage. The phase check drops those that merely bubble up, which the
        // capture listener has already reported.
        _stageListeners.push_back(stage.connect<MouseEvent>(type, [this](MouseEvent& event) {
            if (event.eventPhase() == platform::EventPhase::AtTarget) follow(event);
        }));
    }
    // A dialog, the panel or the loading overlay may come up under a still pointer.
    _stageListeners.push_back(
        stage.connect(platform::EventTypes::ADDED, [this](platform::Event&) { refresh(); }));
}

void BrushHover::follow(const platform::MouseEvent& event) {
    place({event.stageX, event.stageY}, onCanvas(event.target()),
          event.source == platform::PointerSource::Mouse);
}

void BrushHover::refresh() {
    platform::Stage* stage = _canvas.stage();
    if (!stage) return;
    const QPointF at = stage->pointerPosition();
    place(at, onCanvas(stage->targetAt(at.x(), at.y()).get()),
          stage->pointerSource() == platform::PointerSource::Mouse);
}

// A null target, or one that is no display object, counts as off the canvas.
bool BrushHover::onCanvas(const platform::EventDispatcher* target) const {
    const auto* object = dynamic_cast<const platform::DisplayObject*>(target);
    for (; object; object = object->parent())
        if (object == &_canvas) return true;
    return false;
}

void BrushHover::place(QPointF stagePoint, bool overCanvas, bool byMouse) {
    const auto footprint = _canvas.brushFootprint();
    const bool show = overCanvas && byMouse && _canvas.paintsNow() && footprint;
    if (show) {
        // The footprint maps to the stage, but the outline is a child of the canvas, so the
        // canvas's own matrix is taken out again. At zoom 2 a footprint scale of 3 becomes 1.5
        // here and shows as 3.
        const QTransform toCanvas = _canvas.concatenatedMatrix().inverted();
        _outline->setFootprint(_canvas.currentBrush()->sprite(), *footprint * toCanvas);
        _outline->moveTo(_canvas.globalToLocal(stagePoint));
    }
    if (_outline->visible() != show) _outline->setVisible(show);
}

} // namespace app
