#pragma once

#include "app/view/KeyboardShortcuts.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <span>

namespace app {

class CanvasTool;
class EditView;

// One tool of the editor: its name, its button on the tool bar, its key and
// the object that acts for it on the canvas.
struct ToolRow {
    // The ToolTypes name: the model's value and the tool bar's event.
    const QString& name;
    // The button's part in the tool bar's artwork, and its icon's part,
    // which lets presses through to the button.
    QString button;
    QString icon;
    // What the button's hint calls the tool, before its key.
    QString title;
    // The letter that chooses the tool (without Ctrl or Alt, in either case)
    // and the shortcut it stands for.
    std::uint32_t key;
    KeyboardShortcuts::Shortcut shortcut;
    std::unique_ptr<CanvasTool> (*make)(EditView& canvas);

    // The button's hint: its title and its key, "Erase (E)".
    QString hint() const;
};

// Every tool, in the tool bar's order from left to right. A new tool is a
// class behind CanvasTool and a row here.
class ToolTable {
public:
    ToolTable() = delete;

    static std::span<const ToolRow> rows();
    // The row of that name; none for a name no tool has.
    static const ToolRow* find(const QString& name);
};

} // namespace app
