#pragma once

#include "app/view/CanvasTool.h"
#include "app/view/ColourSelection.h"

#include <QPointF>
#include <QRect>

#include <optional>
#include <vector>

namespace app {

class EditView;

// The brush: a press that moves a tenth of an inch starts a stroke, which
// stamps the brush along the pointer's way into the stroke layer and, on
// release, merges into the mask, revealing the colour (the colour tool) or
// covering it again (the erase tool). A press with Shift held, or the one
// after the canvas was told to select a colour next, is a colour selection
// (ColourSelection) instead, revealing or covering alike. The wheel pans the
// view; with Ctrl held it zooms.
class PaintTool : public CanvasTool {
public:
    enum class Effect { Reveal, Cover };

    PaintTool(EditView& canvas, Effect effect);

    bool paints() const override { return true; }
    void press(platform::MouseEvent& event) override;
    void move(platform::MouseEvent& event) override;
    void release(platform::MouseEvent& event) override;
    void wheel(const platform::MouseEvent& event) override;
    // A pinch zooms only under the move tool.
    void pinch(const platform::TransformGestureEvent&) override {}
    platform::CursorShape pointer() const override { return platform::CursorShape::Arrow; }
    bool showsOutline() const override { return true; }

private:
    void stamp(const std::vector<QPointF>& screenPoints);
    void selectColour(const platform::MouseEvent& press);
    // Takes the reference colour of a smart stroke, when this press starts one.
    void startSmartStroke(const platform::MouseEvent& press);
    // Merges the stroke, announces it, and gives the mask area it changed.
    QRect commitStroke();
    void setAppFrameRate(double framesPerSecond);
    static double screenDpi();

    EditView& _canvas;
    Effect _effect;
    ColourSelection _selection;
    bool _paintTriggered = false;
    std::optional<QPointF> _prevMouse; // screen coordinates, during a press
    bool _touchStroke = false;         // the press being followed came from a finger
};

} // namespace app
