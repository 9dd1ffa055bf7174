/*
 * Tests the prompt that asks for a review, first as a bare dialog and then in the running app with
 * its mediator. The layout tests measure the button row and check that a click is raised as an
 * event on the dialog. In the app, an answer changes the model's reviewPrompt, logs a page view
 * and closes the prompt: Later adds one, while Sure and Never set -1. The tests follow that number
 * in the model and in the settings file, and check that a save stops bringing up the prompt after
 * twenty Laters or one Never.
 */
#include "app/dialogs/ReviewDialog.h"

#include "app/dialogs/ReviewDialogMediator.h"
#include "app/events/OpenDownloadEvent.h"
#include "app/lib/components/LabelButton.h"
#include "platform/events/MouseEvent.h"
#include "support/LabelButtonSupport.h"
#include "support/LogCapture.h"
#include "support/SaveAppTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using app::DialogManager;
using app::ReviewDialog;

// Buttons 110 wide with gaps of 10 start at 0, 120 and 240, so the row is 240 + 110 = 350 wide.
TEST(ReviewDialogLayout, ThreeAnswersCentredAboveTheArtworksFoot) {
    const auto dialog = std::make_shared<ReviewDialog>();
    ASSERT_EQ(dialog->getChildAt(0), dialog->artwork());
    const QRectF artwork = dialog->artwork()->getBounds(dialog.get());
    EXPECT_NEAR(artwork.left(), 0, 1e-9);
    EXPECT_NEAR(artwork.top(), 0, 1e-9);

    const auto& row = dialog->buttonRow();
    ASSERT_EQ(row->numChildren(), 3);
    const QStringList expected{QStringLiteral("Sure"), QStringLiteral("Later..."), QStringLiteral("Never!")};
    for (int i = 0; i < 3; ++i) {
        const auto* button = dynamic_cast<app::LabelButton*>(row->getChildAt(i).get());
        ASSERT_TRUE(button);
        EXPECT_EQ(button->label(), expected[i]);
        EXPECT_DOUBLE_EQ(button->width(), 110);
        EXPECT_DOUBLE_EQ(button->x(), 120 * i);
        EXPECT_DOUBLE_EQ(button->y(), 0);
    }
    EXPECT_DOUBLE_EQ(row->width(), 350);
    // 175 is half the row's width, which centres it on the artwork; the row then sits 3 further
    // left.
    EXPECT_DOUBLE_EQ(row->x(), dialog->artwork()->width() / 2 - 175 - 3);
    EXPECT_DOUBLE_EQ(row->y(), dialog->artwork()->height() - row->height() - 20);
}

// Two buttons make a row of 120 + 110 = 230. A child count of 2 shows that the old row was removed
// and not just covered.
TEST(ReviewDialogLayout, SetButtonsAgainReplacesTheRowAndKeepsTheArtwork) {
    const auto dialog = std::make_shared<ReviewDialog>();
    dialog->setButtons({QStringLiteral("One"), QStringLiteral("Two")});
    ASSERT_EQ(dialog->buttonRow()->numChildren(), 2);
    EXPECT_EQ(dialog->numChildren(), 2) << "the artwork and the one row";
    EXPECT_EQ(dialog->getChildAt(0), dialog->artwork());
    EXPECT_DOUBLE_EQ(dialog->buttonRow()->width(), 230);
}

// The label doubles as the event type: REMIND_KEY finds the button, names the event to listen for
// and is the type that arrives. The click is dispatched straight to the button, so no stage is
// needed.
TEST(ReviewDialogLayout, AnAnswerIsRaisedOnTheDialogByItsLabel) {
    const auto dialog = std::make_shared<ReviewDialog>();
    QStringList raised;
    auto listener =
        dialog->connect(ReviewDialog::REMIND_KEY, [&](platform::Event& e) { raised << e.type(); });
    platform::Event click(platform::MouseEvent::CLICK, true);
    support::findLabelButton(*dialog->buttonRow(), ReviewDialog::REMIND_KEY)->dispatchEvent(click);
    EXPECT_EQ(raised, QStringList{QStringLiteral("Later...")});
}

// The prompt in the running app, with its mediator.
class ReviewPromptTest : public save_test::SaveAppTest {
protected:
    // Brings up the prompt directly, without a save before it. The result is null if the dialog
    // shown is not a ReviewDialog.
    std::shared_ptr<ReviewDialog> showPrompt() {
        auto shown = DialogManager::showDialog(app::DialogType::ofClass<ReviewDialog>(), {}, {}, true);
        return std::dynamic_pointer_cast<ReviewDialog>(shown);
    }
    void answer(const ReviewDialog& dialog, const QString& label) {
        support::tapLabelButton(stage, *dialog.buttonRow(), label);
    }
    // A save, its notice and the tap after it.
    bool promptedAfterSave() {
        app::SaveImageEvent request(400, 300);
        bus().dispatchEvent(request);
        stage.advance(1001);
        stage.tap(5, 5);
        // A null dialog and one of another class both fail the cast, so either counts as not
        // prompted. The result is taken before the extra frame runs.
        const bool prompted =
            dynamic_cast<ReviewDialog*>(DialogManager::dialog().get()) && DialogManager::isShowing();
        stage.frames(1);
        return prompted;
    }
    // Reads the file and not the model, to show that the answer was really stored. An unreadable
    // file gives -99, which no answer produces, so the caller's comparison fails too. EXPECT is
    // used because GoogleTest's ASSERT cannot stand in a function that returns a value.
    int storedCounter() {
        const auto saved = settingsFile();
        EXPECT_TRUE(saved.ok());
        return saved.ok() ? saved->reviewPrompt : -99;
    }
};

TEST_F(ReviewPromptTest, AFreshInstallIsAskedAfterItsFirstSaveAndLaterCountsOne) {
    ASSERT_EQ(model()->reviewPrompt, 0);
    ASSERT_TRUE(promptedAfterSave());
    // Started once the prompt is up, so the list below holds only page views logged by the answer.
    support::LogCapture log;
    answer(*std::static_pointer_cast<ReviewDialog>(DialogManager::dialog()), ReviewDialog::REMIND_KEY);
    EXPECT_EQ(model()->reviewPrompt, 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Analytics] PageView: ")),
              QStringList{QStringLiteral("[Analytics] PageView: PlayBook//Review-Remind")});
    EXPECT_FALSE(DialogManager::isShowing());
    EXPECT_EQ(storedCounter(), 1) << "the answer is in the settings file at once";
}

// The rounds take the counter from 0 to 20. The last prompt appears while it is 19; at 20 the next
// save brings none.
TEST_F(ReviewPromptTest, TheTwentiethLaterStopsTheAsking) {
    for (int i = 0; i < 20; ++i) {
        // Fatal on failure, because the next line casts the current dialog without checking it.
        ASSERT_TRUE(promptedAfterSave()) << "save " << i;
        answer(*std::static_pointer_cast<ReviewDialog>(DialogManager::dialog()), ReviewDialog::REMIND_KEY);
    }
    EXPECT_EQ(model()->reviewPrompt, 20);
    EXPECT_FALSE(promptedAfterSave());
}

TEST_F(ReviewPromptTest, NeverStopsTheAskingAndIsKeptWhenTheAppEndsRightAfter) {
    const auto prompt = showPrompt();
    ASSERT_TRUE(prompt);
    support::LogCapture log;
    answer(*prompt, ReviewDialog::DENY_KEY);
    EXPECT_EQ(model()->reviewPrompt, -1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Analytics] PageView: ")),
              QStringList{QStringLiteral("[Analytics] PageView: PlayBook//Review-Denied")});
    EXPECT_FALSE(DialogManager::isShowing());
    // Ending the app before reading the file shows that -1 was written by then and needs no later
    // step.
    huvela.reset(); // the app ends
    EXPECT_EQ(storedCounter(), -1);
}

TEST_F(ReviewPromptTest, NeverMeansNoPromptAfterTheNextSave) {
    answer(*showPrompt(), ReviewDialog::DENY_KEY);
    stage.frames(1);
    EXPECT_FALSE(promptedAfterSave());
}

// Calls `seen` with every log line, before the handler that was installed
// before it, for as long as it lives.
class LogWatch {
public:
    // The watcher is stored before the handler is installed, so the first message already finds
    // it. Both live in static storage, so only one LogWatch may exist at a time.
    explicit LogWatch(std::function<void(const QString&)> seen) {
        watcher() = std::move(seen);
        previous() = qInstallMessageHandler(&LogWatch::handle);
    }
    // Puts back the handler found at construction. Objects that install handlers must therefore
    // end in the reverse order of their making, or one would reinstall a handler that is already
    // finished.
    ~LogWatch() {
        qInstallMessageHandler(previous());
        watcher() = nullptr;
    }
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

private:
    // Qt takes a plain function pointer as its handler, which cannot carry an object, so handle()
    // reaches the callback through this static.
    static std::function<void(const QString&)>& watcher() {
        static std::function<void(const QString&)> seen;
        return seen;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (watcher()) watcher()(message);
        if (previous()) previous()(type, context, message);
    }
};

// Three probes record the state as the report, the opening of the store and the closing happen;
// the end state alone would not reveal their order. The counter reads 0 at the report and -1 at
// the opening, which places the count between them.
TEST_F(ReviewPromptTest, SureReportsThenCountsThenOpensTheStoreThenCloses) {
    const auto prompt = showPrompt();
    support::LogCapture log;
    // What each step finds of the others as it happens.
    int counterAtReport = 99;
    // 99 differs from the 0 expected below, so the test fails if no page view is ever logged. The
    // values for the close likewise start at something other than what is expected.
    std::size_t linksAtReport = 99;
    // Declared after the LogCapture, so it is destroyed first and the handlers are put back in the
    // right order.
    LogWatch reports([&](const QString& line) {
        if (!line.contains(QStringLiteral("[Analytics] PageView: "))) return;
        counterAtReport = model()->reviewPrompt;
        linksAtReport = device.calls().openedLinks.size();
    });
    int counterAtOpening = 99;
    QStringList viewsAtOpening;
    const auto opening = bus().connect(app::OpenDownloadEvent::REVIEW, [&](platform::Event&) {
        counterAtOpening = model()->reviewPrompt;
        viewsAtOpening = log.linesContaining(QStringLiteral("[Analytics] PageView: "));
    });
    int counterAtClose = 0;
    std::size_t linksAtClose = 0;
    QStringList viewsAtClose;
    DialogManager::closeCallback = [&] {
        counterAtClose = model()->reviewPrompt;
        linksAtClose = device.calls().openedLinks.size();
        viewsAtClose = log.linesContaining(QStringLiteral("[Analytics] PageView: "));
    };
    answer(*prompt, ReviewDialog::CONFIRM_KEY);
    // The callback is static and refers to this test's local variables, so it must be cleared
    // before they go out of scope.
    DialogManager::closeCallback = nullptr;
    EXPECT_EQ(counterAtReport, 0) << "reported before counting";
    EXPECT_EQ(linksAtReport, 0u) << "reported before opening";
    EXPECT_EQ(counterAtOpening, -1) << "counted before opening";
    EXPECT_EQ(viewsAtOpening, QStringList{QStringLiteral("[Analytics] PageView: PlayBook//Review-Accepted")});
    EXPECT_EQ(counterAtClose, -1);
    EXPECT_EQ(linksAtClose, 1u);
    EXPECT_EQ(viewsAtClose, QStringList{QStringLiteral("[Analytics] PageView: PlayBook//Review-Accepted")});
    EXPECT_EQ(storedCounter(), -1);
}

// The tap lands outside the prompt and leaves it open. The change of stage size closes it, and the
// counter still at 0 shows that this is not taken as a Later or a Never.
TEST_F(ReviewPromptTest, AClickOnTheOverlayDoesNothingAndAWindowChangeClosesWithoutAnAnswer) {
    const auto prompt = showPrompt();
    stage.tap(5, 5);
    EXPECT_TRUE(DialogManager::isShowing());
    EXPECT_EQ(model()->reviewPrompt, 0);
    stage.stage().setSize(768, 1024);
    EXPECT_FALSE(DialogManager::isShowing());
    EXPECT_EQ(model()->reviewPrompt, 0);
}

TEST_F(ReviewPromptTest, EachPromptGetsItsOwnMediator) {
    // Two prompts one after the other: each answer counts once.
    answer(*showPrompt(), ReviewDialog::REMIND_KEY);
    stage.frames(1);
    answer(*showPrompt(), ReviewDialog::REMIND_KEY);
    // A mediator left over from the first prompt would count the second answer again and make this
    // 3.
    EXPECT_EQ(model()->reviewPrompt, 2);
}

} // namespace
