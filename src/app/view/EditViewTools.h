#pragma once

#include "app/view/CanvasTool.h"
#include "app/view/PaintingHand.h"
#include "platform/display/Sprite.h"
#include "platform/events/EventDispatcher.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace app {

class EditView;
struct ToolRow;

// The canvas's tools (one object per row of ToolTable) and the dispatch of
// the pointer to the one acting now: the chosen tool, or a move tool while
// the hand is held; a middle-button drag pans with any tool. A painting tool gets the presses through the
// scratch layer, which lies over the whole view while it acts; the press's moves and its release follow it
// anywhere on the stage.
class EditViewTools {
public:
    explicit EditViewTools(EditView& canvas);

    // The chosen tool's name; a name no tool has changes nothing.
    const QString& currentName() const;
    void setCurrent(const QString& name);
    CanvasTool& current() const { return *_tools[_current]; }
    // The tool acting now, and its name (ToolTypes::MOVE while the hand is held).
    const QString& activeName() const;
    CanvasTool& active() const;

    PaintingHand& hand() { return _hand; }
    // From a press that a painting tool took to its release.
    bool isStroking() const { return _holder != nullptr; }
    const std::shared_ptr<platform::Sprite>& scratchLayer() const { return _scratchLayer; }
    void updateLayout(int width, int height);

private:
    // Lays the canvas out for the tool acting now and shows its pointer.
    void arrange();
    void pressed(platform::MouseEvent& event);
    void middlePressed(const platform::MouseEvent& event);
    void listenOnStage(std::vector<platform::ListenerConnection>& into, const QString& type,
                       const std::function<void(platform::MouseEvent&)>& follow);
    void released(platform::MouseEvent& event);

    EditView& _canvas;
    std::vector<std::unique_ptr<CanvasTool>> _tools; // in ToolTable's order
    std::size_t _current = 0;
    std::unique_ptr<CanvasTool> _handTool; // acts while the hand is held
    PaintingHand _hand;
    std::shared_ptr<platform::Sprite> _scratchLayer;
    CanvasTool* _holder = nullptr; // the tool that took the press being followed
    platform::CursorShape _shownPointer = platform::CursorShape::Arrow;
    std::vector<platform::ListenerConnection> _listeners;
    std::vector<platform::ListenerConnection> _stageListeners;  // from a press to its release
    std::vector<platform::ListenerConnection> _middleListeners; // from a middle press to its release
    QPointF _middleAt;                                          // where the middle drag's last report was
};

} // namespace app
