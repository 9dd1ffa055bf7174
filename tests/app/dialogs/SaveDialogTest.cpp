/*
 * Opens the save dialog on a simulated stage, works it with taps, keys and typed text, and checks
 * the size it holds. An entry keeps the digits as typed until it loses the focus, or until Tab,
 * Enter, the Save button or the lock has it checked. The check holds the value between 100 and
 * 2880, and while the ratio is locked the other entry is derived from the result. The helpers
 * build on each other: open shows the dialog, typeInto leaves an entry focused and unchecked, and
 * edit goes on to drop the focus.
 */
#include "app/dialogs/SaveDialog.h"

#include "app/lib/components/LabelButton.h"
#include "app/lib/dialogs/DialogEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "platform/events/Keyboard.h"
#include "platform/events/MouseEvent.h"
#include "support/LabelButtonSupport.h"
#include "support/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using app::DialogManager;
using app::SaveDialog;
using platform::Keyboard;

// Tells a helper or a table row which of the two size fields to act on.
enum class Entry { Width, Height };

class SaveDialogTest : public shell::DialogHostTest {
protected:
    // Showing the dialog through DialogManager puts it on the stage, where keys and taps can reach
    // it. The returned shared pointer keeps it alive, so a test can still inspect it after it has
    // been closed.
    std::shared_ptr<SaveDialog> open(int width, int height) {
        auto dialog = std::make_shared<SaveDialog>(width, height);
        DialogManager::showDialog(app::DialogType(dialog), {}, {}, true);
        return dialog;
    }

    // The reference belongs to the dialog, so it must not be used once the dialog is gone.
    platform::TextField& field(SaveDialog& dialog, Entry entry) {
        return entry == Entry::Width ? *dialog.widthText() : *dialog.heightText();
    }

    // Focuses the entry, clears it with backspaces and types `text`.
    void typeInto(SaveDialog& dialog, Entry entry, const QString& text) {
        platform::TextField& target = field(dialog, entry);
        stage().stage().setFocus(&target);
        // Backspace removes what stands before the caret, so the caret goes behind the last
        // character first. From the front nothing would be deleted and the loop below would not
        // end.
        target.setSelection(static_cast<int>(target.text().size()));
        while (!target.text().isEmpty())
            stage().key(Keyboard::BACKSPACE, Keyboard::BACKSPACE);
        stage().type(text);
    }
    // Types into the entry and moves the focus away from it.
    void edit(SaveDialog& dialog, Entry entry, const QString& text) {
        typeInto(dialog, entry, text);
        // Losing the focus is what triggers the check, so the sizes read after this call are the
        // corrected ones.
        stage().stage().setFocus(nullptr);
    }

    // The button is named by its caption, so callers need not know its place in the row.
    void clickButton(const app::SaveDialog& dialog, const QString& label) {
        support::tapLabelButton(stage(), *dialog.buttonRow(), label);
    }
};

TEST_F(SaveDialogTest, BuildsWithTheMaximumLockedAndTheTwoButtonsOnTheShortenedBackground) {
    const auto dialog = open(1600, 1200);
    EXPECT_EQ(dialog->message()->text(), QStringLiteral("Maximum image size: 2880 x 2880"));
    EXPECT_TRUE(dialog->lockRatio());
    // Frame 1 of the icon goes with a locked ratio, frame 2 with an unlocked one.
    EXPECT_EQ(dialog->lockIcon()->currentFrame(), 1);
    EXPECT_EQ(dialog->imageWidth(), 1600);
    EXPECT_EQ(dialog->imageHeight(), 1200);
    // The scale is width over height, here 4:3, so a locked height is the width divided by it.
    EXPECT_DOUBLE_EQ(dialog->currentScale(), 1600.0 / 1200.0);
    EXPECT_EQ(dialog->resizeControl()->parent(), dialog.get());

    // The layout's background is 300 tall; the unused option row takes 50 off.
    EXPECT_DOUBLE_EQ(dialog->background()->height(), 250);
    const auto& row = dialog->buttonRow();
    ASSERT_EQ(row->numChildren(), 2);
    const auto* cancel = dynamic_cast<app::LabelButton*>(row->getChildAt(0).get());
    const auto* save = dynamic_cast<app::LabelButton*>(row->getChildAt(1).get());
    // The casts give null for a child of another type, and the lines below dereference both
    // pointers, so the test has to stop here if either failed.
    ASSERT_TRUE(cancel && save);
    EXPECT_EQ(cancel->label(), QStringLiteral("Cancel"));
    EXPECT_EQ(save->label(), QStringLiteral("Save"));
    EXPECT_DOUBLE_EQ(cancel->width(), 150);
    // One button of 150 plus a gap of 10 puts the second at 160, and 160 + 150 makes the row 310
    // wide.
    EXPECT_DOUBLE_EQ(save->x(), 160);
    EXPECT_DOUBLE_EQ(row->width(), 310);
    const double bgWidth = dialog->background()->width();
    // Half of the 310 wide row is 155; the row is centred and then shifted 3 to the left.
    EXPECT_DOUBLE_EQ(row->x(), bgWidth / 2 - 155 - 3);
    // A margin of 20 stays between the row and the bottom of the shortened background.
    EXPECT_DOUBLE_EQ(row->y(), 250 - row->height() - 20);
}

TEST_F(SaveDialogTest, ArtworkStartsAtItsOrigin) {
    // The dialog is built but not shown, and the bounds are taken in its own coordinates, so its
    // placement on the stage has no part in the result.
    const auto dialog = std::make_shared<SaveDialog>(1600, 1200);
    const QRectF bounds = dialog->background()->getBounds(dialog.get());
    EXPECT_NEAR(bounds.left(), 0, 1e-9);
    EXPECT_NEAR(bounds.top(), 0, 1e-9);
}

// A proposed size and the size the dialog should hold as soon as it has opened.
struct Opening {
    int width, height;
    int expectedWidth, expectedHeight;
};

class SaveDialogOpeningTest : public SaveDialogTest, public testing::WithParamInterface<Opening> {};

// The sizes are read without any edit, so the limit has to be applied on opening. For 4000 × 1000
// the ratio is 4: the width is held to 2880 and the height becomes 2880 / 4 = 720. A proposal with
// both sides within 2880, such as 1600 × 2133, is kept as it is.
TEST_P(SaveDialogOpeningTest, HoldsTheProposalWithinTheMaximumAtItsRatio) {
    const Opening& c = GetParam();
    const auto dialog = open(c.width, c.height);
    EXPECT_EQ(dialog->imageWidth(), c.expectedWidth);
    EXPECT_EQ(dialog->imageHeight(), c.expectedHeight);
}

INSTANTIATE_TEST_SUITE_P(Proposals, SaveDialogOpeningTest,
                         testing::Values(Opening{1600, 1200, 1600, 1200}, Opening{1600, 2133, 1600, 2133},
                                         Opening{1600, 800, 1600, 800},
                                         // 1600 × 3200: the height is held, the width derived from it.
                                         Opening{1600, 3200, 1440, 2880}, Opening{4000, 1000, 2880, 720}));

// One edit of one entry, with the state of the lock before it and both sizes expected after it.
struct Edit {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    int width, height; // the dialog's opening
    bool locked;
    Entry entry;
    const char* typed;
    int expectedWidth, expectedHeight;
};

class SaveDialogEditTest : public SaveDialogTest, public testing::WithParamInterface<Edit> {};

TEST_P(SaveDialogEditTest, AnEntryThatLosesFocusIsPutRight) {
    const Edit& c = GetParam();
    const auto dialog = open(c.width, c.height);
    // The dialog opens locked, so the unlocked cases first have to tap the lock. The assertion
    // stops a case whose tap missed, as its sizes would then be judged by the wrong rule.
    if (!c.locked) {
        const QPointF lock = dialog->lockButton()->getBounds(nullptr).center();
        stage().tap(lock.x(), lock.y());
        ASSERT_FALSE(dialog->lockRatio());
    }
    edit(*dialog, c.entry, QString::fromLatin1(c.typed));
    EXPECT_EQ(dialog->imageWidth(), c.expectedWidth);
    EXPECT_EQ(dialog->imageHeight(), c.expectedHeight);
}

// The typed value is limited first and the other entry is derived from the limited one: at 4:3,
// 3000 becomes 2880 and the height 2880 × 3 / 4 = 2160. An emptied entry ends at the minimum of
// 100, just as 50 does. Derived values are rounded to the nearest integer, so a height of 1001
// gives 1334.67 and thus 1335. In the unlocked cases the entry that was not typed into keeps its
// opening value.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveDialogEditTest,
    testing::Values(
        Edit{"Locked43WidthAboveMaximum", 1600, 1200, true, Entry::Width, "3000", 2880, 2160},
        Edit{"Locked43WidthBelowMinimum", 1600, 1200, true, Entry::Width, "50", 100, 75},
        Edit{"Locked43WidthEmptied", 1600, 1200, true, Entry::Width, "", 100, 75},
        Edit{"Locked43HeightRoundsToNearest", 1600, 1200, true, Entry::Height, "1001", 1335, 1001},
        // 1000 × 9 / 16 = 562.5 exactly.
        Edit{"Locked169WidthHalfRoundsUp", 1600, 900, true, Entry::Width, "1000", 1000, 563},
        // 2880 × 2 = 5760 is held to 2880 and the height derived again.
        Edit{"Locked21HeightAtMaximum", 1600, 800, true, Entry::Height, "2880", 2880, 1440},
        // The derived entry may stay below 100.
        Edit{"Locked21WidthAtMinimum", 1600, 800, true, Entry::Width, "100", 100, 50},
        Edit{"UnlockedWidthAboveMaximum", 1600, 1200, false, Entry::Width, "3000", 2880, 1200},
        Edit{"UnlockedHeightBelowMinimum", 1600, 1200, false, Entry::Height, "20", 1600, 100},
        Edit{"UnlockedWidthEmptied", 1600, 1200, false, Entry::Width, "", 100, 1200},
        Edit{"UnlockedHeightAboveMaximum", 1600, 1200, false, Entry::Height, "99999", 1600, 2880}),
    [](const testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });

// The ratio is taken afresh at the moment of locking, so the 4:3 of the opening no longer counts.
// With entries of 1000 and 500 the scale is 2, and a later width of 300 gives a height of 150.
TEST_F(SaveDialogTest, LockingAgainTakesTheRatioOfTheEntriesAsTheyStand) {
    const auto dialog = open(1600, 1200);
    const QPointF lock = dialog->lockButton()->getBounds(nullptr).center();
    stage().tap(lock.x(), lock.y());
    EXPECT_EQ(dialog->lockIcon()->currentFrame(), 2);
    edit(*dialog, Entry::Width, QStringLiteral("1000"));
    edit(*dialog, Entry::Height, QStringLiteral("500"));
    EXPECT_EQ(dialog->imageWidth(), 1000) << "unlocked, the entries are independent";

    // The capture has to exist before the tap, because the line it looks for is logged while the
    // lock closes. The comparison with a one-element list also fails if the line appears twice.
    shell::LogCapture log;
    stage().tap(lock.x(), lock.y());
    EXPECT_TRUE(dialog->lockRatio());
    EXPECT_DOUBLE_EQ(dialog->currentScale(), 2);
    EXPECT_EQ(log.linesContaining(QStringLiteral("currentScale: ")),
              QStringList{QStringLiteral("currentScale: 2")});
    edit(*dialog, Entry::Width, QStringLiteral("300"));
    EXPECT_EQ(dialog->imageHeight(), 150);
}

TEST_F(SaveDialogTest, OnlyDigitsAndEditingKeysReachAnEntry) {
    const auto dialog = open(1600, 1200);
    platform::TextField& width = *dialog->widthText();
    typeInto(*dialog, Entry::Width, QStringLiteral("12"));
    // The value 12 is below the minimum of 100 but stays, because the entry still has the focus
    // and is not checked while it is being typed into.
    ASSERT_EQ(width.text(), QStringLiteral("12"));

    // Letters, a minus sign, a decimal point, a space and a shifted digit key are refused.
    stage().type(QStringLiteral("a-.Z "));
    // The key code is that of the digit 1 but the character is an exclamation mark, so a filter
    // that looked at the key code alone would let it through.
    stage().key('1', '!');
    EXPECT_EQ(width.text(), QStringLiteral("12"));

    // Home, then a digit at the front; End, then one at the back; the
    // arrows, delete and backspace edit as usual.
    stage().key(Keyboard::HOME);
    stage().type(QStringLiteral("9"));
    stage().key(Keyboard::END);
    stage().type(QStringLiteral("4"));
    EXPECT_EQ(width.text(), QStringLiteral("9124"));
    // Left puts the caret between 2 and 4 in 9124, so backspace takes the 2 and leaves 914. Home
    // and delete then take the 9, and right steps over the 1 so that the 0 lands in the middle of
    // 14.
    stage().key(Keyboard::LEFT);
    // Backspace is sent with its own code as the character as well, like Tab, Enter and Escape
    // elsewhere, while Home, End, Delete and the arrows are sent without one.
    stage().key(Keyboard::BACKSPACE, Keyboard::BACKSPACE);
    EXPECT_EQ(width.text(), QStringLiteral("914"));
    stage().key(Keyboard::HOME);
    stage().key(Keyboard::DELETE);
    EXPECT_EQ(width.text(), QStringLiteral("14"));
    stage().key(Keyboard::RIGHT);
    stage().type(QStringLiteral("0"));
    EXPECT_EQ(width.text(), QStringLiteral("104"));
}

// The check runs as Tab leaves the width: 50 is raised to 100 and the height becomes 100 × 3 / 4 =
// 75. The second Tab leaves the derived 75 behind and wraps round to the width.
TEST_F(SaveDialogTest, TabMovesToTheOtherEntryAfterPuttingTheFirstRight) {
    const auto dialog = open(1600, 1200);
    typeInto(*dialog, Entry::Width, QStringLiteral("50"));
    stage().key(Keyboard::TAB, Keyboard::TAB);
    EXPECT_EQ(stage().stage().focus(), dialog->heightText().get());
    EXPECT_EQ(dialog->imageWidth(), 100);
    EXPECT_EQ(dialog->imageHeight(), 75);
    stage().key(Keyboard::TAB, Keyboard::TAB);
    EXPECT_EQ(stage().stage().focus(), dialog->widthText().get());
}

TEST_F(SaveDialogTest, TabFromTheOpenDialogEntersTheWidthWithItsTextSelectedAndTypingReplacesIt) {
    const auto dialog = open(1600, 1067);
    stage().key(Keyboard::TAB, Keyboard::TAB);
    platform::TextField& width = *dialog->widthText();
    ASSERT_EQ(stage().stage().focus(), &width);
    EXPECT_EQ(width.selectionBeginIndex(), 0);
    // All four characters of 1600 are selected, which is why the typed 100 needs no clearing
    // first.
    EXPECT_EQ(width.selectionEndIndex(), 4);
    stage().type(QStringLiteral("100"));
    EXPECT_EQ(width.text(), QStringLiteral("100"));

    // Shift+Tab goes round the other way.
    stage().key(Keyboard::TAB, Keyboard::TAB, {.shiftKey = true});
    EXPECT_EQ(stage().stage().focus(), dialog->heightText().get());
    // Leaving the width derives the height as 100 × 1067 / 1600 = 66.7, shown as 67, so the
    // selection covers two characters.
    EXPECT_EQ(dialog->heightText()->selectionEndIndex(), 2);
}

TEST_F(SaveDialogTest, CtrlASelectsTheWholeEntry) {
    const auto dialog = open(1600, 1200);
    platform::TextField& width = *dialog->widthText();
    stage().stage().setFocus(&width);
    // End collapses whatever selection the focus brought, so the selection found later can only
    // come from Ctrl+A.
    stage().key(Keyboard::END);
    ASSERT_EQ(width.selectionBeginIndex(), width.selectionEndIndex());
    stage().key('A', 0, {.ctrlKey = true, .standardKey = platform::StandardKey::SelectAll});
    EXPECT_EQ(width.selectionBeginIndex(), 0);
    EXPECT_EQ(width.selectionEndIndex(), 4);
    stage().type(QStringLiteral("8"));
    EXPECT_EQ(width.text(), QStringLiteral("8"));
}

// A point on the drawn box around an entry, and the entry that should get the focus from a press
// there.
struct BoxPress {
    const char* name;
    Entry entry;
    double x, y; // in the box's own coordinates; the box is 120 × 40
};

class SaveDialogBoxTest : public SaveDialogTest, public testing::WithParamInterface<BoxPress> {};

// The points lie within 4 units of an edge, so the whole box has to react and not just the text in
// its middle.
TEST_P(SaveDialogBoxTest, APressAnywhereOnTheDrawnBoxFocusesItsEntry) {
    const BoxPress& c = GetParam();
    const auto dialog = open(1600, 1200);
    const auto& box = c.entry == Entry::Width ? dialog->widthBox() : dialog->heightBox();
    // The line is 1.5 thick and centred on the box's edge, so 0.75 sticks out on each side and the
    // bounds measure 121.5 for a box of 120.
    ASSERT_DOUBLE_EQ(box->getBounds(box.get()).width(), 120 + 1.5);
    // The drawn box, without the half of its line that lies outside.
    const QRectF drawn = box->getBounds(box.get()).adjusted(0.75, 0.75, -0.75, -0.75);
    // The table's point is relative to the drawn corner, while a tap needs stage coordinates.
    const QPointF at = box->localToGlobal(drawn.topLeft() + QPointF(c.x, c.y));
    stage().tap(at.x(), at.y());
    EXPECT_EQ(stage().stage().focus(), &field(*dialog, c.entry));
    // The selection starts at the first character wherever the press landed, even at the right end
    // of the box.
    EXPECT_EQ(field(*dialog, c.entry).selectionBeginIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P(Points, SaveDialogBoxTest,
                         testing::Values(BoxPress{"WidthTopLeft", Entry::Width, 3, 3},
                                         BoxPress{"WidthBottomRight", Entry::Width, 117, 37},
                                         BoxPress{"WidthLeftMiddle", Entry::Width, 4, 20},
                                         BoxPress{"HeightTopMiddle", Entry::Height, 60, 2},
                                         BoxPress{"HeightBottomLeft", Entry::Height, 3, 38},
                                         BoxPress{"HeightRightMiddle", Entry::Height, 118, 20}),
                         [](const testing::TestParamInfo<BoxPress>& info) {
                             return std::string(info.param.name);
                         });

// An opening size whose derived height drops below the minimum once the width is 100.
struct ShownSize {
    const char* name;
    int width, height; // the dialog's opening
    int shownHeight;   // after a width of 100
};

class SaveDialogShownTest : public SaveDialogTest, public testing::WithParamInterface<ShownSize> {};

TEST_P(SaveDialogShownTest, AWidthOf100TabAndReturnSaveTheSizeTheDialogShows) {
    const ShownSize& c = GetParam();
    const auto dialog = open(c.width, c.height);
    // The value -1 cannot be a real size, so it shows up in the checks if SAVE was never raised.
    int savedWidth = -1;
    int savedHeight = -1;
    auto listener = dialog->connect(app::DialogEvent::SAVE, [&](platform::Event&) {
        savedWidth = dialog->imageWidth();
        savedHeight = dialog->imageHeight();
    });
    // The first Tab enters the width with its text selected, so typing replaces it; the second
    // leaves it and has the height derived.
    stage().key(Keyboard::TAB, Keyboard::TAB);
    stage().type(QStringLiteral("100"));
    stage().key(Keyboard::TAB, Keyboard::TAB);
    ASSERT_EQ(stage().stage().focus(), dialog->heightText().get());
    EXPECT_EQ(dialog->imageWidth(), 100);
    EXPECT_EQ(dialog->imageHeight(), c.shownHeight);
    // The derived height loses the focus unedited: it stays as shown.
    stage().key(Keyboard::ENTER, Keyboard::ENTER);
    EXPECT_EQ(savedWidth, 100);
    EXPECT_EQ(savedHeight, c.shownHeight);
}

// At a width of 100 the heights are 100 × 1067 / 1600 = 66.7, so 67, and 100 × 113 / 1600 = 7.06,
// so 7. Raising the 67 to the minimum when Enter is pressed would turn the size into 150 × 100,
// which is not what the user saw.
INSTANTIATE_TEST_SUITE_P(Photos, SaveDialogShownTest,
                         testing::Values(
                             // The sample photo, 600 × 400.
                             ShownSize{"ThreeByTwo", 1600, 1067, 67},
                             // A 17000 × 1200 panorama.
                             ShownSize{"Panorama", 1600, 113, 7}),
                         [](const testing::TestParamInfo<ShownSize>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SaveDialogTest, AnEditedDerivedEntryIsStillRaisedToTheMinimum) {
    const auto dialog = open(1600, 800);
    edit(*dialog, Entry::Width, QStringLiteral("100"));
    ASSERT_EQ(dialog->imageHeight(), 50);
    // Focused and left without an edit, it stays; typed into, it is put right.
    stage().stage().setFocus(dialog->heightText().get());
    stage().stage().setFocus(nullptr);
    EXPECT_EQ(dialog->imageHeight(), 50);
    // The same digits are typed again, so it is the typing that counts and not a changed value.
    // The 50 is raised to 100, and at 2:1 the width follows to 200.
    edit(*dialog, Entry::Height, QStringLiteral("50"));
    EXPECT_EQ(dialog->imageHeight(), 100);
    EXPECT_EQ(dialog->imageWidth(), 200);
}

TEST_F(SaveDialogTest, SaveReadsEntriesThatWereCheckedFirst) {
    // By the button and by Enter, with the edited entry still focused.
    for (const bool byEnter : {false, true}) {
        const auto dialog = open(1600, 1200);
        int saves = 0;
        int widthAtSave = -1;
        auto listener = dialog->connect(app::DialogEvent::SAVE, [&](platform::Event&) {
            ++saves;
            // The width is read inside the listener, so it must already be corrected when SAVE is
            // raised; a correction made afterwards would leave 5000 here.
            widthAtSave = dialog->imageWidth();
        });
        typeInto(*dialog, Entry::Width, QStringLiteral("5000"));
        if (byEnter)
            stage().key(Keyboard::ENTER, Keyboard::ENTER);
        else
            clickButton(*dialog, QStringLiteral("Save"));
        EXPECT_EQ(saves, 1) << (byEnter ? "enter" : "button");
        EXPECT_EQ(widthAtSave, 2880);
        EXPECT_EQ(dialog->imageHeight(), 2160);
        EXPECT_TRUE(DialogManager::isShowing()) << "the dialog stays until its opener is done";
        // Saving leaves the dialog up, so it has to be taken down before the second pass opens its
        // own.
        DialogManager::removeDialogs();
    }
}

TEST_F(SaveDialogTest, LockPressedWithAFocusedEntryChecksItFirst) {
    const auto dialog = open(1600, 1200);
    const QPointF lock = dialog->lockButton()->getBounds(nullptr).center();
    stage().tap(lock.x(), lock.y()); // unlocked
    typeInto(*dialog, Entry::Width, QStringLiteral("40"));
    platform::Event click(platform::MouseEvent::CLICK, true);
    // The click is dispatched straight to the lock, without a pointer press that could move the
    // focus first. The lock's own handling therefore has to check the entry.
    dialog->lockButton()->dispatchEvent(click);
    EXPECT_TRUE(dialog->lockRatio());
    EXPECT_EQ(dialog->imageWidth(), 100) << "the entry was put right before the ratio was taken";
    // The 40 was raised to 100 first; a ratio taken too early would be 40 / 1200.
    EXPECT_DOUBLE_EQ(dialog->currentScale(), 100.0 / 1200.0);
}

TEST_F(SaveDialogTest, CancelAndEscapeCloseEveryDialogAndRaiseNothing) {
    for (const bool byEscape : {false, true}) {
        const auto dialog = open(1600, 1200);
        int saves = 0;
        auto listener = dialog->connect(app::DialogEvent::SAVE, [&](platform::Event&) { ++saves; });
        if (byEscape) {
            // Escape is pressed with an entry focused, so the key must close the dialog even while
            // a text field receives the keys.
            stage().stage().setFocus(dialog->heightText().get());
            stage().key(Keyboard::ESCAPE, Keyboard::ESCAPE);
        } else {
            clickButton(*dialog, QStringLiteral("Cancel"));
        }
        EXPECT_FALSE(DialogManager::isShowing());
        EXPECT_EQ(saves, 0);
    }
}

TEST_F(SaveDialogTest, AClickOnTheOverlayLeavesTheLockedDialogUp) {
    open(1600, 1200);
    // The point is near the corner of the stage, clear of the centred dialog, so the tap meets the
    // overlay.
    stage().tap(5, 5);
    EXPECT_TRUE(DialogManager::isShowing());
}

TEST_F(SaveDialogTest, ProgressTurnsTheDialogIntoANoticeThatStaysCentred) {
    // The scale is set before the dialog opens, so that it is placed with it. A value other than 1
    // shows whether the later shift is scaled too.
    DialogManager::viewScale = 1.5;
    const auto dialog = open(1600, 1200);
    // Read before the first progress call, since that call is what moves the dialog.
    const double top = dialog->y();
    dialog->setProgress(0);
    EXPECT_FALSE(dialog->resizeControl()->parent());
    EXPECT_EQ(dialog->buttonRow()->numChildren(), 0);
    EXPECT_EQ(dialog->message()->text(), QStringLiteral("Encoding image, this shouldn't take too long... "));
    stage().frames(3);
    EXPECT_DOUBLE_EQ(dialog->background()->height(), 85);
    // The background shrinks from 250 to 85, and half of the lost 165 is 82.5. Times the scale of
    // 1.5 the dialog moves down by 123.75, which keeps its middle in place.
    EXPECT_DOUBLE_EQ(dialog->y(), top + (250 - 85) / 2.0 * 1.5);
    const double centre = dialog->y() + dialog->height() / 2;
    EXPECT_NEAR(centre, 768 / 2.0, 1.0);

    // Later settings keep the value and the text; the notice does not move again.
    dialog->setProgress(50);
    stage().frames(3);
    EXPECT_EQ(dialog->progress(), 50);
    EXPECT_EQ(dialog->message()->text(), QStringLiteral("Encoding image, this shouldn't take too long... "));
    EXPECT_DOUBLE_EQ(dialog->y(), top + (250 - 85) / 2.0 * 1.5);
}

TEST_F(SaveDialogTest, SetButtonsReplacesTheRow) {
    const auto dialog = open(1600, 1200);
    dialog->setButtons({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    ASSERT_EQ(dialog->buttonRow()->numChildren(), 3);
    // The new buttons keep the width of 150 and the gap of 10, so the third starts at 2 × 160 =
    // 320.
    EXPECT_DOUBLE_EQ(dialog->buttonRow()->getChildAt(2)->x(), 320);
    clickButton(*dialog, QStringLiteral("B"));
    EXPECT_FALSE(DialogManager::isShowing()) << "any label but Save closes the dialogs";
}

} // namespace
