/*
 * Presses Return and Escape on the app's dialogs and checks which button each key clicks and
 * whether the dialog closes. A table of cases feeds one parameterised test: it shows a dialog
 * through DialogManager, then records the clicks that reach that dialog and the KEY_DOWN events
 * that get past it to the stage. The tests after the table cover states it leaves out: events
 * raised by the save dialog, a dialog that has lost its buttons or been closed, a key answer that
 * matches no button, and a running activity. DialogManager is used through static calls, so a test
 * that shows dialogs in turn removes one before the next.
 */
#include "app/dialogs/HelpDialog.h"
#include "app/dialogs/ReviewDialog.h"
#include "app/dialogs/SaveDialog.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/lib/components/LabelButton.h"
#include "app/lib/dialogs/DialogEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "platform/events/Keyboard.h"
#include "platform/events/MouseEvent.h"
#include "support/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using app::DialogManager;
using platform::Keyboard;

// Replaces the default buttons before the dialog is shown. A SimpleDialog made without this call
// offers Ok and Cancel, which the OkCancel cases rely on.
std::shared_ptr<app::SimpleDialog> simpleDialog(const QStringList& buttons) {
    auto dialog = std::make_shared<app::SimpleDialog>();
    dialog->setButtons(buttons);
    return dialog;
}

// A dialog as its caller shows it, the key pressed at once (nothing clicked
// or focused before), and what the key must click: the label of a button,
// or "the dialog" for a dialog that is its own button.
struct KeyCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // characters that GoogleTest accepts in a name.
    const char* name;
    // A factory and not a finished dialog: the table is built before any fixture's SetUp runs,
    // while the dialog must be made inside the test that shows it.
    std::function<platform::DisplayObjectPtr()> make;
    std::uint32_t keyCode;
    const char* clicked;
    // Whether DialogManager still reports a dialog after the key. It is true for Return on the
    // save dialog and for both keys on the review prompt.
    bool staysUp;
};

// Serves both as the expected value in the Help cases and as what the click listener records when
// the target is no LabelButton, so the two sides compare equal.
constexpr const char* kTheDialog = "the dialog";

using DialogKeysHostTest = shell::DialogHostTest;

// A class of its own, because TEST_P needs the parameter interface while the TEST_F tests below
// use the plain fixture.
class DialogKeysTest : public DialogKeysHostTest, public testing::WithParamInterface<KeyCase> {};

// The clicks and the stage's keys are both watched, since a key may click the right button and
// still travel on to the app behind the dialog.
TEST_P(DialogKeysTest, AKeyClicksTheButtonItStandsForFromTheMomentTheDialogOpens) {
    const KeyCase& c = GetParam();
    const platform::DisplayObjectPtr dialog = c.make();
    ASSERT_TRUE(DialogManager::showDialog(app::DialogType(dialog), QStringLiteral("A message"), {}, true));
    QStringList clicked;
    // Listening on the dialog catches clicks from the buttons inside it as well as its own. The
    // target tells them apart: a button gives its label, and the dialog itself fails the cast.
    auto clicks = dialog->connect(platform::MouseEvent::CLICK, [&](platform::Event& click) {
        const auto* button = dynamic_cast<const app::LabelButton*>(click.target());
        clicked << (button ? button->label() : QString::fromLatin1(kTheDialog));
    });
    int keysBehind = 0;
    auto behind =
        stage().stage().connect(platform::KeyboardEvent::KEY_DOWN, [&](platform::Event&) { ++keysBehind; });

    stage().key(c.keyCode, c.keyCode);

    // Comparing with a list of one entry fails on a missing click, a wrong button and a second
    // click alike.
    EXPECT_EQ(clicked, QStringList{QString::fromLatin1(c.clicked)});
    EXPECT_EQ(DialogManager::isShowing(), c.staysUp);
    EXPECT_EQ(keysBehind, 0) << "an answered key goes no further";
}

// Each dialog appears twice, once for each key. A lone Ok answers both keys; with Ok and Cancel,
// Return takes Ok and Escape takes Cancel.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogKeysTest,
    testing::Values(
        KeyCase{"OkReturn", [] { return simpleDialog({QStringLiteral("Ok")}); }, Keyboard::ENTER, "Ok",
                false},
        KeyCase{"OkEscape", [] { return simpleDialog({QStringLiteral("Ok")}); }, Keyboard::ESCAPE, "Ok",
                false},
        KeyCase{"OkCancelReturn", [] { return std::make_shared<app::SimpleDialog>(); }, Keyboard::ENTER, "Ok",
                false},
        KeyCase{"OkCancelEscape", [] { return std::make_shared<app::SimpleDialog>(); }, Keyboard::ESCAPE,
                "Cancel", false},
        KeyCase{"DiscardQuestionReturn",
                [] {
                    auto dialog = simpleDialog({QStringLiteral("Discard"), QStringLiteral("Cancel")});
                    // The first argument is the label Return clicks, the second the one Escape
                    // clicks. Naming Cancel twice keeps a hasty Return from choosing Discard,
                    // although Discard is the first button.
                    dialog->setKeyAnswers(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
                    return dialog;
                },
                Keyboard::ENTER, "Cancel", false},
        KeyCase{"DiscardQuestionEscape",
                [] {
                    auto dialog = simpleDialog({QStringLiteral("Discard"), QStringLiteral("Cancel")});
                    dialog->setKeyAnswers(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
                    return dialog;
                },
                Keyboard::ESCAPE, "Cancel", false},
        KeyCase{"SaveReturn", [] { return std::make_shared<app::SaveDialog>(1600, 1200); }, Keyboard::ENTER,
                "Save", true},
        KeyCase{"SaveEscape", [] { return std::make_shared<app::SaveDialog>(1600, 1200); }, Keyboard::ESCAPE,
                "Cancel", false},
        // The prompt's mediator closes it; without one it stays.
        KeyCase{"ReviewReturn", [] { return std::make_shared<app::ReviewDialog>(); }, Keyboard::ENTER,
                "Later...", true},
        KeyCase{"ReviewEscape", [] { return std::make_shared<app::ReviewDialog>(); }, Keyboard::ESCAPE,
                "Later...", true},
        KeyCase{"HelpReturn", [] { return std::make_shared<app::HelpDialog>(); }, Keyboard::ENTER, kTheDialog,
                false},
        KeyCase{"HelpEscape", [] { return std::make_shared<app::HelpDialog>(); }, Keyboard::ESCAPE,
                kTheDialog, false}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The table shows which button is clicked; this shows what follows from it. Return gives one SAVE
// event, Escape gives none.
TEST_F(DialogKeysHostTest, TheSaveDialogsReturnRaisesSaveAndItsEscapeNothing) {
    for (const bool byReturn : {true, false}) {
        auto dialog = std::make_shared<app::SaveDialog>(1600, 1200);
        DialogManager::showDialog(app::DialogType(dialog), {}, {}, true);
        int saves = 0;
        auto listener = dialog->connect(app::DialogEvent::SAVE, [&](platform::Event&) { ++saves; });
        stage().key(byReturn ? Keyboard::ENTER : Keyboard::ESCAPE);
        EXPECT_EQ(saves, byReturn ? 1 : 0);
        // Return leaves the save dialog up, so it has to be taken down before the next round shows
        // its own.
        DialogManager::removeDialogs();
    }
}

TEST_F(DialogKeysHostTest, KeysDoNothingOnceTheDialogHasNoButtonsOrIsClosed) {
    auto dialog = std::make_shared<app::SaveDialog>(1600, 1200);
    DialogManager::showDialog(app::DialogType(dialog), {}, {}, true);
    int saves = 0;
    auto listener = dialog->connect(app::DialogEvent::SAVE, [&](platform::Event&) { ++saves; });
    // Turns the open dialog into its progress notice, which has neither button. Both keys are then
    // tried, so one check covers Save and the other Cancel.
    dialog->setProgress(0);
    stage().key(Keyboard::ENTER);
    stage().key(Keyboard::ESCAPE);
    EXPECT_EQ(saves, 0) << "the progress notice has no Save to press";
    EXPECT_TRUE(DialogManager::isShowing()) << "nor a Cancel";

    // The local pointer keeps the dialog alive after its removal, so a count still at 0 means that
    // the closed dialog ignores the key, not merely that it was destroyed.
    DialogManager::removeDialogs();
    int keysBehind = 0;
    auto behind =
        stage().stage().connect(platform::KeyboardEvent::KEY_DOWN, [&](platform::Event&) { ++keysBehind; });
    stage().key(Keyboard::ENTER);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(keysBehind, 1) << "with no dialog up, the key is the app's";
}

// "Keep" is not among the buttons, so Return does nothing and does not fall back to another
// button. Escape still finds Cancel and closes the dialog, so one bad label does not spoil the
// other key.
TEST_F(DialogKeysHostTest, AKeyAnswerThatNamesNoButtonLeavesItsKeyUnanswered) {
    auto dialog = simpleDialog({QStringLiteral("Discard"), QStringLiteral("Cancel")});
    dialog->setKeyAnswers(QStringLiteral("Keep"), QStringLiteral("Cancel"));
    DialogManager::showDialog(app::DialogType(dialog), {}, {}, true);
    stage().key(Keyboard::ENTER);
    EXPECT_TRUE(DialogManager::isShowing());
    stage().key(Keyboard::ESCAPE);
    EXPECT_FALSE(DialogManager::isShowing());
}

TEST_F(DialogKeysHostTest, TheActivityOfASimpleDialogTakesNoKeys) {
    auto dialog = simpleDialog({QStringLiteral("Ok")});
    DialogManager::showDialog(app::DialogType(dialog), {}, {}, true);
    // Set once the dialog is up. Return would close this dialog otherwise, as the OkReturn case
    // shows.
    dialog->setActivity(true);
    stage().key(Keyboard::ENTER);
    EXPECT_TRUE(DialogManager::isShowing());
}

} // namespace
