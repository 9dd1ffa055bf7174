#pragma once

#include "platform/events/EventDispatcher.h"

#include <vector>

namespace platform {
class DisplayObject;
class KeyboardEvent;
class Stage;
} // namespace platform

namespace app {

class EditView;
class MainModel;

// The desktop's keys for painting (see KeyboardShortcuts): the backslash held
// peeks at the original, Space held gives the hand, and the brackets change
// the brush size in the model, as the size slider does, so that the options
// panel, the canvas and its outline follow. A key goes down under the bars'
// rules (nothing while a dialog, the panel or the loading overlay is up, or a
// text entry has the keys); a held key always ends when it comes up.
class CanvasKeys {
public:
    // One size step: a tenth of the size slider's range, which runs from 0 to 1.
    static constexpr double kBrushSizeStep = 0.1;

    // Listens to the keys on `stage`; `root` is the main view.
    CanvasKeys(platform::Stage& stage, EditView& canvas, MainModel& model,
               const platform::DisplayObject& root);

    // The size `steps` sizes from `size` on the steps' grid, within 0 to 1.
    static double steppedBrushSize(double size, int steps);

private:
    void keyDown(const platform::KeyboardEvent& key);
    void keyUp(const platform::KeyboardEvent& key);
    void stepBrushSize(int steps);

    EditView& _canvas;
    MainModel& _model;
    const platform::DisplayObject& _root;
    std::vector<platform::ListenerConnection> _listeners;
};

} // namespace app
