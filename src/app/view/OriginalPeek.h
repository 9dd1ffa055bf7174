#pragma once

#include "platform/display/BitmapView.h"
#include "platform/display/Sprite.h"

#include <memory>

namespace app {

class EditView;

// A look at the original while a key is held: the working copy in full
// colour, as received, laid over the canvas's layers where the colour layer
// shows the picture (so pan and zoom apply). Nothing of the edit changes; on
// release the layers show again. Held during a stroke, it waits for the
// stroke's end.
class OriginalPeek {
public:
    explicit OriginalPeek(EditView& canvas);

    void setHeld(bool held);
    bool held() const { return _held; }
    // Whether the original is on show now.
    bool showing() const { return _layer->parent() != nullptr; }
    // Shows or hides the original as the key and the canvas say now, placed
    // over the picture as laid out now.
    void refresh();

    const std::shared_ptr<platform::BitmapView>& photo() const { return _photo; }

private:
    EditView& _canvas;
    bool _held = false;
    // Takes no pointer input, so presses reach the layers below as before.
    std::shared_ptr<platform::Sprite> _layer;
    std::shared_ptr<platform::BitmapView> _photo;
};

} // namespace app
