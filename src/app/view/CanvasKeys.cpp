#include "app/view/CanvasKeys.h"

#include "app/model/MainModel.h"
#include "app/view/EditView.h"
#include "app/view/KeyboardShortcuts.h"
#include "platform/display/Stage.h"
#include "platform/events/Keyboard.h"
#include "platform/events/KeyboardEvent.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// Sizes within this much of a step count as on it (the slider's values are
// real numbers, so 0.3 may arrive as 0.30000000000000004).
constexpr double kOnStep = 1e-6;

} // namespace

CanvasKeys::CanvasKeys(platform::Stage& stage, EditView& canvas, MainModel& model,
                       const platform::DisplayObject& root)
    : _canvas(canvas)
    , _model(model)
    , _root(root) {
    using platform::KeyboardEvent;
    _listeners.push_back(
        stage.connect<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [this](KeyboardEvent& key) { keyDown(key); }));
    _listeners.push_back(
        stage.connect<KeyboardEvent>(KeyboardEvent::KEY_UP, [this](KeyboardEvent& key) { keyUp(key); }));
}

double CanvasKeys::steppedBrushSize(double size, int steps) {
    if (!std::isfinite(size)) size = 0;
    const double onGrid = size / kBrushSizeStep;
    // A size between two steps goes to the next step in the direction asked.
    const double from = steps > 0 ? std::floor(onGrid + kOnStep) : std::ceil(onGrid - kOnStep);
    return std::clamp((from + steps) * kBrushSizeStep, 0.0, 1.0);
}

void CanvasKeys::keyDown(const platform::KeyboardEvent& key) {
    using Shortcut = KeyboardShortcuts::Shortcut;
    // The peek may be asked for during a stroke: it shows when the stroke ends.
    if (KeyboardShortcuts::heldShortcutFor(key, _root) == Shortcut::PeekOriginal) {
        _canvas.peek().setHeld(true);
        return;
    }
    switch (KeyboardShortcuts::shortcutFor(key, _root)) {
    case Shortcut::Hand:
        _canvas.hand().setHeld(true);
        break;
    case Shortcut::SmallerBrush:
        stepBrushSize(-1);
        break;
    case Shortcut::LargerBrush:
        stepBrushSize(1);
        break;
    default:
        break;
    }
}

void CanvasKeys::keyUp(const platform::KeyboardEvent& key) {
    if (key.keyCode == platform::Keyboard::BACKSLASH) _canvas.peek().setHeld(false);
    if (key.keyCode == platform::Keyboard::SPACE) _canvas.hand().setHeld(false);
}

void CanvasKeys::stepBrushSize(int steps) {
    const double size = steppedBrushSize(_model.currentBrushSize(), steps);
    if (size != _model.currentBrushSize()) _model.setCurrentBrushSize(size);
}

} // namespace app
