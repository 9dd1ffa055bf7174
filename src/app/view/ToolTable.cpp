/*
 * Keeps the editor's tools in one fixed table, from which the tool bar takes its artwork parts and
 * hints. Callers walk all the rows or look one up by name, and a row's make function builds a new
 * canvas tool at each call.
 */
#include "app/view/ToolTable.h"

#include "app/data/ToolTypes.h"
#include "app/view/MoveTool.h"
#include "app/view/PaintTool.h"

#include <algorithm>
#include <array>

namespace app {

std::span<const ToolRow> ToolTable::rows() {
    using Shortcut = KeyboardShortcuts::Shortcut;
    // Static, so the span and the pointers from find() stay valid after the call. The array's size
    // has to grow with a new row.
    static const std::array<ToolRow, 3> table{{
        {ToolTypes::COLOR, QStringLiteral("leftButton"), QStringLiteral("colorIcon"),
         QStringLiteral("Colour"), 'C', Shortcut::ColorTool,
         [](EditView& canvas) -> std::unique_ptr<CanvasTool> {
             return std::make_unique<PaintTool>(canvas, PaintTool::Effect::Reveal);
         }},
        {ToolTypes::MOVE, QStringLiteral("middleButton"), QStringLiteral("moveIcon"), QStringLiteral("Move"),
         'M', Shortcut::MoveTool,
         [](EditView& canvas) -> std::unique_ptr<CanvasTool> {
             return std::make_unique<MoveTool>(canvas, platform::CursorShape::Arrow);
         }},
        // The erase button's parts keep the names of the grey they paint back.
        {ToolTypes::ERASE, QStringLiteral("rightButton"), QStringLiteral("greyIcon"), QStringLiteral("Erase"),
         'E', Shortcut::EraseTool,
         [](EditView& canvas) -> std::unique_ptr<CanvasTool> {
             // The same class as the colour tool; only the effect differs.
             return std::make_unique<PaintTool>(canvas, PaintTool::Effect::Cover);
         }},
    }};
    return table;
}

QString ToolRow::hint() const {
    // The cast keeps 16 bits, enough for letters such as 'E'.
    return QStringLiteral("%1 (%2)").arg(title, QChar(static_cast<char16_t>(key)));
}

const ToolRow* ToolTable::find(const QString& name) {
    const auto all = rows();
    const auto found =
        std::find_if(all.begin(), all.end(), [&name](const ToolRow& row) { return row.name == name; });
    return found == all.end() ? nullptr : &*found;
}

} // namespace app
