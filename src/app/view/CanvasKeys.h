#pragma once

#include "app/view/KeyRouter.h"

#include <vector>

namespace app {

class EditView;
class MainModel;

// The desktop's keys for painting (see KeyboardShortcuts): the backslash held
// peeks at the original, Space held gives the hand, and the brackets change
// the brush size in the model, as the size slider does, so that the options
// panel, the canvas and its outline follow. A key goes down under the bars'
// rules (KeyRouter: nothing while a dialog, the panel or the loading overlay
// is up, or a text entry has the keys); a held key always ends when it comes up.
class CanvasKeys {
public:
    // One size step: a tenth of the size slider's range, which runs from 0 to 1.
    static constexpr double kBrushSizeStep = 0.1;

    // Registers the keys with `keys`, for as long as this lives.
    CanvasKeys(KeyRouter& keys, EditView& canvas, MainModel& model);

    // The size `steps` sizes from `size` on the steps' grid, within 0 to 1.
    static double steppedBrushSize(double size, int steps);

private:
    void stepBrushSize(int steps);

    MainModel& _model;
    std::vector<KeyRouter::Binding> _keys;
};

} // namespace app
