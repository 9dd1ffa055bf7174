/*
 * Keeps the overlay in step with the key: setHeld records the key's state, and refresh decides
 * from it and the canvas whether the layer is attached, and where.
 */
#include "app/view/OriginalPeek.h"

#include "app/view/EditView.h"

namespace app {

OriginalPeek::OriginalPeek(EditView& canvas)
    : _canvas(canvas)
    , _layer(std::make_shared<platform::Sprite>())
    , _photo(std::make_shared<platform::BitmapView>(nullptr, true)) {
    _layer->setMouseEnabled(false);
    _layer->setMouseChildren(false);
    _layer->addChild(_photo);
}

void OriginalPeek::setHeld(bool held) {
    if (held == _held) return;
    _held = held;
    refresh();
}

void OriginalPeek::refresh() {
    const auto& inner = _canvas.image()->bitmap();
    const bool show = _held && !_canvas.isStroking() && _canvas.sourceData() && inner;
    const auto& container = _canvas.moveContainer();
    if (!show) {
        if (_layer->parent()) container->removeChild(_layer.get());
        _photo->setBitmapData(nullptr);
        return;
    }
    // Exactly where the colour layer shows the same pixels.
    _photo->setBitmapData(_canvas.sourceData());
    // Going out through the picture's full matrix and back through the container's leaves the
    // placement inside the container: scales 3 and 2 give 1.5, drawn at 3 again.
    _photo->setMatrix(inner->concatenatedMatrix() * container->concatenatedMatrix().inverted());
    if (_layer->parent() != container.get()) container->addChild(_layer);
}

} // namespace app
