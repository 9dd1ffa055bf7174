#pragma once

#include <cstdint>

namespace platform {
class DisplayObject;
class KeyboardEvent;
class Stage;
} // namespace platform

namespace app {

// The desktop's keys for the buttons of the two bars. Each shortcut stands
// for one button and does what a click on it would do, in the same state:
// the bars' mediators register the shortcuts with KeyRouter, which applies
// the rules below once per key, and hand them to their views, which act only
// when a click could reach the button now.
//
// | keys                               | button             |
// |------------------------------------|--------------------|
// | Open (Ctrl+O)                      | open               |
// | Save (Ctrl+S)                      | save               |
// | Undo (Ctrl+Z)                      | undo               |
// | Redo (Ctrl+Shift+Z, Ctrl+Y)        | redo               |
// | C, M, E                            | colour, move, erase |
// | R                                  | red-mode toggle    |
// | F1, the menu key                   | the bars shown or hidden |
// | Escape, with the options panel open | a tap beside the panel (it closes) |
//
// The combinations of the first four are the platform's own (a Mac's use
// Cmd); the letters are taken without Ctrl or Alt, in either case. The tool
// letters are the rows of ToolTable.
//
// Keys for painting, which stand for no button (CanvasKeys acts on them):
//
// | key              | while painting                                  |
// |------------------|-------------------------------------------------|
// | \ held           | the original photo instead of the edit          |
// | Space held       | the hand: a drag pans                           |
// | [ and ]          | the brush one size smaller, larger              |
//
// Keys for the whole mask, which stand for no button either (WholeMaskKeys
// acts on them), under the bars' rules:
//
// | keys             | the mask                                        |
// |------------------|-------------------------------------------------|
// | Ctrl+A           | the whole photo revealed                        |
// | Ctrl+Shift+A     | the whole photo covered (grey)                  |
// | Ctrl+I           | inverted                                        |
//
// Ctrl+A is the platform's select-all combination; a text entry that has the
// keys keeps it for its own text, since the rules hold keys back then.
//
// Keys for the view (ZoomKeys acts on them):
//
// | keys                     | the view                                    |
// |--------------------------|---------------------------------------------|
// | Ctrl+0                   | the photo fitted, as when it opened         |
// | Ctrl+1                   | one photo pixel per screen pixel            |
// | Ctrl+= (Ctrl++), Ctrl+-  | one wheel step in, out, about the centre    |
class KeyboardShortcuts {
public:
    enum class Shortcut {
        None,
        Open,
        Save,
        Export,
        Undo,
        Redo,
        ColorTool,
        MoveTool,
        EraseTool,
        RedMode,
        ToggleBars,
        PeekOriginal,
        Hand,
        SmallerBrush,
        LargerBrush,
        RevealAll,
        CoverAll,
        InvertMask,
        FitZoom,
        ActualPixels,
        ZoomIn,
        ZoomOut,
        ClosePanel
    };

    // The shortcut a key press stands for, whatever the app's state.
    static Shortcut of(const platform::KeyboardEvent& key);
    // The shortcut to act on now in the app under `root` (the main view):
    // none while a dialog, the options panel or the loading overlay covers
    // the bars, a text entry has the keys, or the pointer is held down.
    static Shortcut shortcutFor(const platform::KeyboardEvent& key, const platform::DisplayObject& root);
    // The same for a key whose effect lasts while it is held, which may go
    // down while the pointer is held too.
    static Shortcut heldShortcutFor(const platform::KeyboardEvent& key, const platform::DisplayObject& root);
    // The same for a key of the options panel: only while the panel is open,
    // with no dialog over it, no entry with the keys and the pointer up.
    static Shortcut panelShortcutFor(const platform::KeyboardEvent& key, const platform::DisplayObject& root);
    // With Ctrl (and without Alt): the zoom keys.
    static Shortcut ctrlShortcutOf(std::uint32_t keyCode);
    // Whether the bars under `root` (the main view) can be used now, by the
    // pointer or from outside (a dropped file): nothing covers them.
    static bool barsUncovered(const platform::DisplayObject& root);
    // Whether a click could reach `control` inside `bar`: the control takes
    // the pointer, and it and every container up to the bar are visible and
    // let the pointer through to their children.
    static bool reachable(const platform::DisplayObject& control, const platform::DisplayObject& bar);

private:
    // Whether a text entry has the keys.
    static bool entryHasTheKeys(const platform::Stage& stage);
};

} // namespace app
