/*
 * Opens the export dialog by long press, right click and keyboard on the running app, and checks
 * that the ordinary ways to save still work beside it. Dialog state is shared through
 * DialogManager, so tests clear it between steps.
 */
#include "app/view/ExportOpener.h"

#include "app/dialogs/ExportDialog.h"
#include "app/dialogs/SaveDialog.h"
#include "app/view/SaveMenu.h"
#include "support/SaveAppTestSupport.h"

#include <gtest/gtest.h>

namespace {

using app::DialogManager;

class ExportOpenerTest : public save_test::SaveAppTest {
protected:
    ExportOpenerTest() { loadPhoto(save_test::makePhoto(1600, 1200)); }

    QPointF saveButton() { return mainView().saveMenu()->saveButton()->getBounds(nullptr).center(); }
    // The cast gives null for a dialog of another kind, so this tells export from save.
    template <typename Dialog>
    static bool showing() {
        return DialogManager::isShowing() &&
               std::dynamic_pointer_cast<Dialog>(DialogManager::dialog()) != nullptr;
    }
};

TEST_F(ExportOpenerTest, ALongPressOnSaveOpensTheExportDialogAndItsReleaseSavesNothing) {
    const QPointF at = saveButton();
    stage.press(at.x(), at.y());
    // Stops 1 ms short, so the next step tests the exact limit.
    stage.advance(app::ExportOpener::kLongPressMs - 1);
    EXPECT_FALSE(DialogManager::isShowing());
    stage.advance(1);
    EXPECT_TRUE(showing<app::ExportDialog>());
    stage.release(at.x(), at.y());
    // Gives a save dialog wrongly started by the release time to appear.
    stage.advance(10);
    EXPECT_TRUE(showing<app::ExportDialog>());
    EXPECT_FALSE(showing<app::SaveDialog>());
}

TEST_F(ExportOpenerTest, AShortTapStillSavesAndARightClickExports) {
    const QPointF at = saveButton();
    stage.tap(at.x(), at.y());
    // Outlasts the long-press time, so a timer left running after the tap would show.
    stage.advance(app::ExportOpener::kLongPressMs * 2);
    EXPECT_TRUE(showing<app::SaveDialog>());
    DialogManager::removeDialogs();
    stage.advance(10);

    stage.rightClick(at.x(), at.y());
    EXPECT_TRUE(showing<app::ExportDialog>());
    // Not while a dialog covers the bar.
    DialogManager::removeDialogs();
    stage.tap(at.x(), at.y());
    ASSERT_TRUE(showing<app::SaveDialog>());
    stage.rightClick(at.x(), at.y());
    EXPECT_TRUE(showing<app::SaveDialog>());
}

TEST_F(ExportOpenerTest, CtrlShiftSOpensTheExportDialogAndCtrlSStillTheSaveDialog) {
    stage.key('S', 0, {.ctrlKey = true, .shiftKey = true});
    EXPECT_TRUE(showing<app::ExportDialog>());
    DialogManager::removeDialogs();
    stage.key('S', 0, {.ctrlKey = true, .standardKey = platform::StandardKey::Save});
    EXPECT_TRUE(showing<app::SaveDialog>());
}

} // namespace
