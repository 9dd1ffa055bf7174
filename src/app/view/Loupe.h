#pragma once

#include "app/view/BrushOutline.h"
#include "platform/display/BitmapView.h"
#include "platform/display/Sprite.h"

#include <QPointF>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class Stage;
}

namespace app {

class EditView;

// A round magnifier for a finger that paints: the canvas around the finger at
// twice its zoom, with the brush outline in the middle, standing in the
// corner of the screen away from the finger (which would hide what it shows).
// It lies over everything on the stage while shown and takes no pointer input.
class Loupe : public platform::Sprite {
public:
    static constexpr int kDiameter = 120;
    static constexpr double kMagnification = 2;
    // From the screen's edges.
    static constexpr int kMargin = 16;
    // What the magnifier shows beyond the picture: the stage's own black.
    static constexpr std::uint32_t kBackground = 0xFF000000u;

    Loupe();

    // Shows (or moves) the magnifier for a finger at the stage point `finger`
    // on `canvas`.
    void show(EditView& canvas, QPointF finger);
    void hide();
    bool showing() const { return parent() != nullptr; }

    // The corner for a finger at `finger` on a stage of that size: to the
    // side and at the end opposite the finger's half of the screen.
    static QPointF cornerFor(QPointF finger, double stageWidth, double stageHeight);

    const std::shared_ptr<BrushOutline>& outline() const { return _outline; }

private:
    void drawArea(EditView& canvas, QPointF finger);

    std::shared_ptr<platform::BitmapView> _view;
    platform::BitmapPtr _pixels;
    std::shared_ptr<BrushOutline> _outline;
    // The circle's coverage, 0 to 255, one byte per pixel of the picture.
    std::vector<std::uint8_t> _disc;
};

} // namespace app
