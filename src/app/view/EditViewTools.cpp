#include "app/view/EditViewTools.h"

#include "app/data/ToolTypes.h"
#include "app/lib/utils/SpriteUtils.h"
#include "app/view/EditView.h"
#include "app/view/MoveTool.h"
#include "app/view/ToolTable.h"
#include "platform/display/Stage.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/TransformGestureEvent.h"

#include <QDebug>

namespace app {

EditViewTools::EditViewTools(EditView& canvas)
    : _canvas(canvas)
    , _handTool(std::make_unique<MoveTool>(canvas, platform::CursorShape::OpenHand))
    , _hand(canvas, [this] { arrange(); })
    , _scratchLayer(std::make_shared<platform::Sprite>()) {
    for (const ToolRow& row : ToolTable::rows())
        _tools.push_back(row.make(canvas));

    using platform::MouseEvent;
    // Ctrl + wheel zooms about the pointer whatever the tool.
    const auto wheel = [this](MouseEvent& e) {
        if (e.ctrlKey)
            _canvas.panZoom().wheelZoomed(e);
        else
            active().wheel(e);
    };
    const auto& zoomed = canvas.moveContainer();
    _listeners.push_back(
        _scratchLayer->connect<MouseEvent>(MouseEvent::MOUSE_DOWN, [this](MouseEvent& e) { pressed(e); }));
    _listeners.push_back(_scratchLayer->connect<MouseEvent>(MouseEvent::MOUSE_WHEEL, wheel));
    _listeners.push_back(zoomed->connect<MouseEvent>(MouseEvent::MOUSE_WHEEL, wheel));
    _listeners.push_back(canvas.connect<MouseEvent>(MouseEvent::MIDDLE_MOUSE_DOWN,
                                                    [this](MouseEvent& e) { middlePressed(e); }));
    _listeners.push_back(canvas.connect<platform::TransformGestureEvent>(
        platform::TransformGestureEvent::GESTURE_ZOOM,
        [this](platform::TransformGestureEvent& e) { active().pinch(e); }));
}

const QString& EditViewTools::currentName() const {
    return ToolTable::rows()[_current].name;
}

void EditViewTools::setCurrent(const QString& name) {
    const ToolRow* row = ToolTable::find(name);
    if (!row) {
        qWarning().noquote() << "[EditView] No tool is called" << name;
        return;
    }
    _current = static_cast<std::size_t>(row - ToolTable::rows().data());
    arrange();
}

const QString& EditViewTools::activeName() const {
    return _hand.active() ? ToolTypes::MOVE : currentName();
}

CanvasTool& EditViewTools::active() const {
    return _hand.active() ? *_handTool : current();
}

void EditViewTools::arrange() {
    const auto& zoomed = _canvas.moveContainer();
    if (!active().paints()) {
        if (_scratchLayer->parent() == &_canvas) _canvas.removeChild(_scratchLayer.get());
        // Panning and zooming reuse one picture of the layers.
        zoomed->setCacheAsBitmapMatrix(QTransform());
    } else {
        _canvas.addChild(_scratchLayer);
        // Strokes change the layers: a cached picture would be drawn again on every stamp.
        zoomed->setCacheAsBitmapMatrix(std::nullopt);
    }
    if (platform::Stage* stage = _canvas.stage(); stage && active().pointer() != _shownPointer) {
        _shownPointer = active().pointer();
        platform::CursorEvent request(_shownPointer);
        stage->dispatchEvent(request);
    }
    _canvas.refreshAids();
}

void EditViewTools::pressed(platform::MouseEvent& event) {
    _holder = &active();
    _holder->press(event);
    // 4. The stroke follows the finger wherever it goes on the app surface.
    _stageListeners.clear();
    listenOnStage(_stageListeners, platform::MouseEvent::MOUSE_MOVE,
                  [this](platform::MouseEvent& e) { _holder->move(e); });
    listenOnStage(_stageListeners, platform::MouseEvent::MOUSE_UP,
                  [this](platform::MouseEvent& e) { released(e); });
}

void EditViewTools::middlePressed(const platform::MouseEvent& event) {
    // With any tool, the middle button drags the view, as in desktop editors.
    _middleAt = QPointF(event.stageX, event.stageY);
    _middleListeners.clear();
    listenOnStage(_middleListeners, platform::MouseEvent::MOUSE_MOVE, [this](platform::MouseEvent& e) {
        const QPointF at(e.stageX, e.stageY);
        const auto& pane = _canvas.scrollPane();
        // Content follows the pointer: the view moves the other way.
        _canvas.panZoom().panBy(pane->globalToLocal(_middleAt) - pane->globalToLocal(at));
        _middleAt = at;
    });
    listenOnStage(_middleListeners, platform::MouseEvent::MIDDLE_MOUSE_UP,
                  [this](platform::MouseEvent&) { _middleListeners.clear(); });
}

void EditViewTools::listenOnStage(std::vector<platform::ListenerConnection>& into, const QString& type,
                                  const std::function<void(platform::MouseEvent&)>& follow) {
    platform::Stage* surface = _canvas.stage();
    if (!surface) return;
    // In the capture phase for reports aimed at anything on the stage, at the
    // target for reports aimed at the stage itself.
    into.push_back(surface->connect<platform::MouseEvent>(type, follow, true));
    into.push_back(surface->connect<platform::MouseEvent>(type, [follow](platform::MouseEvent& e) {
        if (e.eventPhase() == platform::EventPhase::AtTarget) follow(e);
    }));
}

void EditViewTools::released(platform::MouseEvent& event) {
    // The stroke no longer follows the finger.
    _stageListeners.clear();
    CanvasTool* holder = _holder;
    _holder = nullptr;
    holder->release(event);
}

void EditViewTools::updateLayout(int width, int height) {
    // The scratch layer takes every press over the view.
    SpriteUtils::drawTransparentBox(_scratchLayer->graphics(), width, height);
}

} // namespace app
