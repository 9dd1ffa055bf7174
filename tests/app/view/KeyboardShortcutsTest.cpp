/*
 * Checks keyboard shortcuts at two levels: the plain mapping from a key event to a shortcut, and
 * the effect of real keys on the mediated main view. The second level compares the model (tool,
 * red mode, history index) before and after a key, and counts the library requests that reach the
 * event bus. Most of those tests put one obstacle in the way, such as a dialog, a focused text
 * field, the options panel, the loader or an unfinished stroke, and then remove it to show that
 * the same key works again. Files dropped on the window are tested with the same fixture, since a
 * drop ends in the same library request as the open key.
 */
#include "app/view/KeyboardShortcuts.h"

#include "MenuTestSupport.h"
#include "app/data/ToolTypes.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/events/LoadImageEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "platform/display/TextField.h"
#include "platform/events/FileDropEvent.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using app::KeyboardShortcuts;
using app::ToolTypes;
using platform::KeyModifiers;
using platform::StandardKey;
using Shortcut = KeyboardShortcuts::Shortcut;

TEST(KeyboardShortcutsOf, NamesTheButtonAKeyStandsFor) {
    struct Case {
        std::uint32_t keyCode;
        KeyModifiers modifiers;
        Shortcut shortcut;
    };
    const Case cases[] = {
        {'O', {.ctrlKey = true, .standardKey = StandardKey::Open}, Shortcut::Open},
        {'S', {.ctrlKey = true, .standardKey = StandardKey::Save}, Shortcut::Save},
        {'Z', {.ctrlKey = true, .standardKey = StandardKey::Undo}, Shortcut::Undo},
        {'Z', {.ctrlKey = true, .shiftKey = true, .standardKey = StandardKey::Redo}, Shortcut::Redo},
        {'Y', {.ctrlKey = true, .standardKey = StandardKey::Redo}, Shortcut::Redo},
        {'C', {}, Shortcut::ColorTool},
        {'M', {}, Shortcut::MoveTool},
        {'E', {}, Shortcut::EraseTool},
        {'R', {}, Shortcut::RedMode},
        {'E', {.shiftKey = true}, Shortcut::EraseTool},
        // A combination the platform does not name is no shortcut, letters with Ctrl or Alt neither.
        {'Z', {.ctrlKey = true}, Shortcut::None},
        {'C', {.ctrlKey = true}, Shortcut::None},
        {'R', {.altKey = true}, Shortcut::None},
        {'X', {}, Shortcut::None},
        {platform::Keyboard::F1, {}, Shortcut::ToggleBars},
        {platform::Keyboard::MENU, {}, Shortcut::ToggleBars},
        {platform::Keyboard::F1 + 1, {}, Shortcut::None},
        // The painting keys.
        {platform::Keyboard::BACKSLASH, {}, Shortcut::PeekOriginal},
        {platform::Keyboard::SPACE, {}, Shortcut::Hand},
        {platform::Keyboard::LEFT_BRACKET, {}, Shortcut::SmallerBrush},
        {platform::Keyboard::RIGHT_BRACKET, {}, Shortcut::LargerBrush},
        {platform::Keyboard::RIGHT_BRACKET, {.ctrlKey = true}, Shortcut::None},
        {platform::Keyboard::SPACE, {.altKey = true}, Shortcut::None},
        {'A', {.ctrlKey = true, .standardKey = StandardKey::SelectAll}, Shortcut::RevealAll},
        {'A', {.ctrlKey = true, .shiftKey = true}, Shortcut::CoverAll},
        {'I', {.ctrlKey = true}, Shortcut::InvertMask},
        {'I', {.ctrlKey = true, .shiftKey = true}, Shortcut::None},
        {'I', {.ctrlKey = true, .altKey = true}, Shortcut::None},
        {'A', {.ctrlKey = true, .shiftKey = true, .altKey = true}, Shortcut::None},
        {'A', {}, Shortcut::None},
        {'I', {}, Shortcut::None},
        // The view's keys, with Ctrl only.
        {'0', {.ctrlKey = true}, Shortcut::FitZoom},
        {'1', {.ctrlKey = true}, Shortcut::ActualPixels},
        {'=', {.ctrlKey = true}, Shortcut::ZoomIn},
        {'+', {.ctrlKey = true, .shiftKey = true}, Shortcut::ZoomIn},
        {'-', {.ctrlKey = true}, Shortcut::ZoomOut},
        {'0', {}, Shortcut::None},
        {'1', {.ctrlKey = true, .altKey = true}, Shortcut::None},
        {'2', {.ctrlKey = true}, Shortcut::None},
        // The options panel's key.
        {platform::Keyboard::ESCAPE, {}, Shortcut::ClosePanel},
    };
    for (const Case& c : cases) {
        // The event is built by hand and handed straight to the mapping, so no stage, focus or
        // panel can affect the result.
        platform::KeyboardEvent key(platform::KeyboardEvent::KEY_DOWN, c.keyCode);
        key.setModifiers(c.modifiers);
        EXPECT_EQ(KeyboardShortcuts::of(key), c.shortcut)
            << char(c.keyCode) << " ctrl " << c.modifiers.ctrlKey;
    }
}

class KeyboardShortcutsTest : public menu_test::BarsTest {
protected:
    void undoKey() { ctrlKey('Z', StandardKey::Undo); }
    // Counting begins with this call, so a test must call it before the key or drop it wants
    // counted.
    void listenForLoads() {
        _loads = context->eventBus().connect<app::LoadImageEvent>(
            app::LoadImageEvent::LIBRARY, [this](app::LoadImageEvent&) { ++libraryRequests; });
    }
    int libraryRequests = 0;

private:
    // Keeps the listener connected for as long as the fixture needs the count.
    platform::ListenerConnection _loads;
};

TEST_F(KeyboardShortcutsTest, ToolKeysActAsTheToolButtons) {
    startWithPhoto();
    stage().key('E');
    EXPECT_EQ(model->currentTool(), ToolTypes::ERASE);
    EXPECT_EQ(topMenu().currentTool(), ToolTypes::ERASE) << "the glow follows";
    EXPECT_EQ(view->editView()->currentTool(), ToolTypes::ERASE);
    stage().key('M');
    EXPECT_EQ(model->currentTool(), ToolTypes::MOVE);
    // The color tool is the one selected at the start, so the test goes through erase and move
    // first. Only then can the C key be seen to change anything.
    stage().key('C', 'c');
    EXPECT_EQ(model->currentTool(), ToolTypes::COLOR);
    EXPECT_EQ(topMenu().currentTool(), ToolTypes::COLOR);
    stage().key('R');
    EXPECT_TRUE(model->redMode());
    EXPECT_EQ(topMenu().redModeButton()->currentFrame(), 2);
    stage().key('R');
    EXPECT_FALSE(model->redMode());
    // Color is selected here, so a wrongly accepted Ctrl+E would show as a change to erase.
    stage().key('E', 'e', {.ctrlKey = true});
    EXPECT_EQ(model->currentTool(), ToolTypes::COLOR) << "Ctrl+E is not the erase key";
}

TEST_F(KeyboardShortcutsTest, BeforeTheFirstPhotoTheToolKeysDoNothingButOpenWorks) {
    start();
    waitForBars();
    listenForLoads();
    stage().key('E');
    stage().key('R');
    EXPECT_EQ(model->currentTool(), ToolTypes::COLOR);
    EXPECT_FALSE(model->redMode());
    EXPECT_EQ(topMenu().currentTool(), ToolTypes::COLOR);
    ctrlKey('S', StandardKey::Save);
    EXPECT_FALSE(app::DialogManager::isShowing());
    // Opening is the one action that makes sense without a photo, so its request still goes out
    // while the tool, red mode and save keys are held back.
    ctrlKey('O', StandardKey::Open);
    EXPECT_EQ(libraryRequests, 1);
}

TEST_F(KeyboardShortcutsTest, RepeatedUndoKeysUndoOneStepEachAndNeverPastTheStart) {
    startWithPhoto();
    stroke();
    stroke();
    stroke();
    ASSERT_EQ(model->historyIndex(), 3);
    undoKey();
    EXPECT_EQ(model->historyIndex(), 2);
    // Auto-repeat: key downs without key ups between them.
    for (int i = 0; i < 6; ++i)
        stage().stage().keyDown('Z', 0, {.ctrlKey = true, .standardKey = StandardKey::Undo});
    // The single undo took the index from 3 to 2. Of the six repeats, two bring it to 0 and the
    // other four find nothing left to undo.
    EXPECT_EQ(model->historyIndex(), 0);
    EXPECT_FALSE(saveMenu().undoButton()->mouseEnabled());
    ctrlKey('Y', StandardKey::Redo);
    EXPECT_EQ(model->historyIndex(), 1);
    // Redo has two key combinations, and both must move the same history: Ctrl+Y went from 0 to 1,
    // and this one goes from 1 to 2.
    ctrlKey('Z', StandardKey::Redo, true);
    EXPECT_EQ(model->historyIndex(), 2);
    for (int i = 0; i < 4; ++i)
        ctrlKey('Y', StandardKey::Redo);
    EXPECT_EQ(model->historyIndex(), 3) << "never past the end";
    // The list holds the starting state and the three strokes, so its 4 entries go with a highest
    // index of 3. Undoing and redoing move the index and leave the entries in place.
    EXPECT_EQ(model->historyList().size(), 4u);
}

TEST_F(KeyboardShortcutsTest, KeysDoNothingWhileADialogIsUp) {
    startWithPhoto();
    stroke();
    listenForLoads();
    app::DialogManager::showDialog(app::DialogType::ofClass<app::SimpleDialog>(), QStringLiteral("message"));
    ASSERT_TRUE(app::DialogManager::isShowing());
    undoKey();
    ctrlKey('O', StandardKey::Open);
    stage().key('E');
    stage().key('R');
    EXPECT_EQ(model->historyIndex(), 1);
    EXPECT_EQ(libraryRequests, 0);
    EXPECT_EQ(model->currentTool(), ToolTypes::COLOR);
    EXPECT_FALSE(model->redMode());
    app::DialogManager::removeDialogs();
    // The same key works once the dialog is gone, so the dialog was what held it back and not an
    // empty history.
    undoKey();
    EXPECT_EQ(model->historyIndex(), 0);
}

TEST_F(KeyboardShortcutsTest, KeysDoNothingWhileATextEntryHasTheKeys) {
    startWithPhoto();
    stroke();
    auto entry = std::make_shared<platform::TextField>();
    entry->setType(platform::TextFieldType::Input);
    view->addChild(entry);
    // Focus decides who gets the keys; being on the view is not enough. After the focus is cleared
    // below, the field is still a child of the view and E selects the erase tool again.
    stage().stage().setFocus(entry.get());
    stage().key('E', 'e');
    undoKey();
    EXPECT_EQ(model->currentTool(), ToolTypes::COLOR);
    EXPECT_EQ(model->historyIndex(), 1);
    EXPECT_EQ(entry->text(), QStringLiteral("e")) << "the entry took the letter";
    stage().stage().setFocus(nullptr);
    stage().key('E', 'e');
    EXPECT_EQ(model->currentTool(), ToolTypes::ERASE);
}

TEST_F(KeyboardShortcutsTest, KeysDoNothingWhileTheOptionsPanelOrTheLoadingOverlayIsUp) {
    startWithPhoto();
    stroke();
    view->showOptions(true);
    stage().key('E');
    undoKey();
    EXPECT_EQ(model->currentTool(), ToolTypes::COLOR);
    EXPECT_EQ(model->historyIndex(), 1);
    // The two waits let the panel finish sliding in and then out, so that the loader shown next is
    // the only thing left to hold a key back.
    stage().advance(600);
    view->showOptions(false);
    stage().advance(600);
    view->showLoader(true, QStringLiteral("Opening image..."));
    undoKey();
    EXPECT_EQ(model->historyIndex(), 1);
    view->showLoader(false);
    undoKey();
    EXPECT_EQ(model->historyIndex(), 0);
}

TEST_F(KeyboardShortcutsTest, KeysDoNothingInTheMiddleOfAStroke) {
    startWithPhoto();
    stroke();
    stage().press(300, 300);
    stage().move(400, 300);
    // The pointer is still down here, so the undo must not change the history under a stroke that
    // has yet to be added to it.
    undoKey();
    stage().key('E');
    EXPECT_EQ(model->historyIndex(), 1);
    EXPECT_EQ(model->currentTool(), ToolTypes::COLOR);
    stage().move(500, 300);
    stage().release(500, 300);
    // The held-back keys left the stroke alone: it adds one entry on release and takes the index
    // from 1 to 2.
    EXPECT_EQ(model->historyIndex(), 2) << "the stroke ends as usual";
    undoKey();
    EXPECT_EQ(model->historyIndex(), 1);
}

TEST_F(KeyboardShortcutsTest, KeysWorkWhileTheBarsAreHiddenByAToggle) {
    startWithPhoto();
    stroke();
    // Hidden bars are not an obstacle, unlike a panel or dialog lying over them. The wait lets the
    // slide out finish, so the keys are tried with the bars fully away.
    view->showMenus(false);
    stage().advance(600);
    undoKey();
    EXPECT_EQ(model->historyIndex(), 0);
    stage().key('M');
    EXPECT_EQ(model->currentTool(), ToolTypes::MOVE);
}

// ---- A file dropped on the window --------------------------------------------------------

class PhotoDropTest : public KeyboardShortcutsTest {
protected:
    void drop(QStringList files) {
        platform::FileDropEvent dropped(std::move(files));
        stage().stage().dispatchEvent(dropped);
    }
    // Makes the file in the fixture's temporary folder, which is deleted with the fixture. The
    // open is checked with EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    QString makeFile(const QString& name) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not decoded here");
        return path;
    }
    QTemporaryDir folder;
};

TEST_F(PhotoDropTest, TheFirstDroppedFileIsTheOpenButtonsPick) {
    startWithPhoto();
    listenForLoads();
    const QString first = makeFile(QStringLiteral("first.jpg"));
    const QString second = makeFile(QStringLiteral("second.jpg"));
    drop({first, second});
    // Two files make a single request, not one for each file.
    EXPECT_EQ(libraryRequests, 1);
    // No command here takes the request, so the hand-over is withdrawn unused:
    // the next pick opens the picker as usual.
    std::optional<platform::MediaPromise> picked;
    bool answered = false;
    device().pickPhoto([&](std::optional<platform::MediaPromise> photo) {
        answered = true;
        picked = std::move(photo);
    });
    // Gives an answer that was merely queued the time to arrive. If the dropped path were still on
    // offer, the pick would be answered with it instead of being left waiting.
    stage().advance(1);
    EXPECT_FALSE(answered) << "waits for the picker";
    EXPECT_EQ(device().waitingPicks(), 1);
}

TEST_F(PhotoDropTest, AFolderOrAMissingFileTakesTheOpenRoadToBeRefusedThereAndNoFileOpensNothing) {
    startWithPhoto();
    listenForLoads();
    // What a dropped name is, only the opening can tell: the load command
    // refuses it with the failure notice a pick gets.
    drop({folder.path(), makeFile(QStringLiteral("photo.jpg"))});
    EXPECT_EQ(libraryRequests, 1);
    drop({folder.filePath(QStringLiteral("missing.jpg"))});
    EXPECT_EQ(libraryRequests, 2);
    drop({});
    // An empty list has no first file to offer, so the count stays at 2.
    EXPECT_EQ(libraryRequests, 2);
}

TEST_F(PhotoDropTest, ADropWhileADialogIsUpOpensNothing) {
    startWithPhoto();
    listenForLoads();
    app::DialogManager::showDialog(app::DialogType::ofClass<app::SimpleDialog>(), QStringLiteral("message"));
    // The file exists and could be opened, so the dialog is the only reason for the count to stay
    // at 0.
    drop({makeFile(QStringLiteral("photo.jpg"))});
    EXPECT_EQ(libraryRequests, 0);
}

} // namespace
