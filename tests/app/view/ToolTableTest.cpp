/*
 * Checks the table that ties a tool's name, key and button together, first as plain data and then
 * through the running bars. There a key or a tap has to reach the top menu, the model and the
 * canvas alike.
 */
#include "app/view/ToolTable.h"

#include "MenuTestSupport.h"
#include "app/view/EditView.h"

#include <QSet>

#include <gtest/gtest.h>

#include <set>

namespace {

using app::ToolRow;
using app::ToolTable;

TEST(ToolTable, NamesKeysAndButtonsBelongToOneRowEach) {
    const auto rows = ToolTable::rows();
    QSet<QString> names;
    QSet<QString> buttons;
    std::set<std::uint32_t> keys;
    for (const ToolRow& row : rows) {
        names.insert(row.name);
        buttons.insert(row.button);
        keys.insert(row.key);
        // Compares addresses, so find must return the table's own row and not a copy.
        EXPECT_EQ(ToolTable::find(row.name), &row);
    }
    // Sets drop duplicates: two rows sharing a name, button or key would make a set smaller than
    // the table.
    EXPECT_EQ(names.size(), rows.size());
    EXPECT_EQ(buttons.size(), rows.size());
    EXPECT_EQ(keys.size(), rows.size());
    EXPECT_EQ(ToolTable::find(QStringLiteral("brush")), nullptr);
}

class ToolTableTest : public menu_test::BarsTest {};

TEST_F(ToolTableTest, EachRowsKeyAndButtonChooseItsToolOnTheBarTheModelAndTheCanvas) {
    startWithPhoto();
    const auto rows = ToolTable::rows();
    ASSERT_GE(rows.size(), 2u);
    for (const ToolRow& row : rows) {
        // Another tool first, so that every choice is a change.
        const ToolRow& other = &row == &rows.front() ? rows.back() : rows.front();
        // The first row uses the last as its opposite, the others use the first, hence the need
        // for two rows.
        stage().key(other.key);
        ASSERT_EQ(model->currentTool(), other.name);
        stage().key(row.key);
        EXPECT_EQ(model->currentTool(), row.name) << row.name.toStdString();
        EXPECT_EQ(topMenu().currentTool(), row.name);
        EXPECT_EQ(view->editView()->currentTool(), row.name);

        // Switched away again, or the tap would pass on the key's result.
        stage().key(other.key);
        ASSERT_TRUE(topMenu().buttonFor(row.name));
        tapOn(*topMenu().buttonFor(row.name));
        EXPECT_EQ(model->currentTool(), row.name) << row.name.toStdString();
        EXPECT_EQ(view->editView()->currentTool(), row.name);
    }
}

TEST_F(ToolTableTest, ACanvasToolNameNoRowHasLeavesTheToolAsItWas) {
    startWithPhoto();
    app::EditView& canvas = *view->editView();
    canvas.setCurrentTool(app::ToolTypes::MOVE);
    canvas.setCurrentTool(QStringLiteral("brush"));
    EXPECT_EQ(canvas.currentTool(), app::ToolTypes::MOVE);
    EXPECT_FALSE(canvas.scratchLayer()->parent()) << "still laid out for the move tool";
}

} // namespace
