#include "app/view/CanvasKeys.h"

#include "app/model/MainModel.h"
#include "app/view/EditView.h"
#include "platform/events/Keyboard.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// Sizes within this much of a step count as on it (the slider's values are
// real numbers, so 0.3 may arrive as 0.30000000000000004).
constexpr double kOnStep = 1e-6;

} // namespace

CanvasKeys::CanvasKeys(KeyRouter& keys, EditView& canvas, MainModel& model)
    : _model(model) {
    using Rule = KeyRouter::Rule;
    using Shortcut = KeyboardShortcuts::Shortcut;
    using platform::Keyboard;
    // The peek may be asked for during a stroke: it shows when the stroke ends.
    _keys.push_back(keys.onShortcut(
        Shortcut::PeekOriginal, [&canvas] { canvas.peek().setHeld(true); }, Rule::PointerMayBeHeld));
    _keys.push_back(keys.onShortcut(Shortcut::Hand, [&canvas] { canvas.hand().setHeld(true); }));
    _keys.push_back(keys.onShortcut(Shortcut::SmallerBrush, [this] { stepBrushSize(-1); }));
    _keys.push_back(keys.onShortcut(Shortcut::LargerBrush, [this] { stepBrushSize(1); }));
    _keys.push_back(keys.onKeyUp(Keyboard::BACKSLASH, [&canvas] { canvas.peek().setHeld(false); }));
    _keys.push_back(keys.onKeyUp(Keyboard::SPACE, [&canvas] { canvas.hand().setHeld(false); }));
}

double CanvasKeys::steppedBrushSize(double size, int steps) {
    if (!std::isfinite(size)) size = 0;
    const double onGrid = size / kBrushSizeStep;
    // A size between two steps goes to the next step in the direction asked.
    const double from = steps > 0 ? std::floor(onGrid + kOnStep) : std::ceil(onGrid - kOnStep);
    return std::clamp((from + steps) * kBrushSizeStep, 0.0, 1.0);
}

void CanvasKeys::stepBrushSize(int steps) {
    const double size = steppedBrushSize(_model.currentBrushSize(), steps);
    if (size != _model.currentBrushSize()) _model.setCurrentBrushSize(size);
}

} // namespace app
