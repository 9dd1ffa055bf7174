#pragma once

#include "app/view/KeyRouter.h"

#include <optional>
#include <vector>

namespace app {

class EditView;

// The desktop's zoom keys (see KeyboardShortcuts): Ctrl+0 fits the photo to
// the view as a new photo opens, Ctrl+1 shows one pixel of the working copy
// per screen pixel, Ctrl+= and Ctrl+- zoom one wheel step in and out about
// the view's centre. They go down under the bars' rules (KeyRouter).
class ZoomKeys {
public:
    // Registers the keys with `keys`, for as long as this lives.
    ZoomKeys(KeyRouter& keys, EditView& canvas);

    // The zoom at which the canvas shows its picture one pixel per stage
    // pixel; none without a picture.
    static std::optional<double> actualPixelsZoom(const EditView& canvas);

private:
    std::vector<KeyRouter::Binding> _keys;
};

} // namespace app
