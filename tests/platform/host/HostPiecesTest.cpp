/*
 * Tests the small parts between Qt and the stage one at a time, without a window: key mapping,
 * touch handling, the scheduler pump, font registration and the debug log. The touch tests feed
 * finger reports to a stage and compare the text log a recorder builds from the resulting events.
 * The font and log tests replace Qt's process-wide message handling for a while, so each puts it
 * back before it checks what was caught.
 */
#include "platform/display/Runtime.h"
#include "platform/events/Keyboard.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/TransformGestureEvent.h"
#include "platform/host/BundledFonts.h"
#include "platform/host/DebugLog.h"
#include "platform/host/HostKeys.h"
#include "platform/host/SchedulerPump.h"
#include "platform/host/TouchGestures.h"

#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using namespace platform;

TEST(HostKeys, MapsQtKeysOntoStageKeyCodes) {
    struct Case {
        int key;
        const char* text;
        std::optional<std::uint32_t> keyCode;
        std::uint32_t charCode;
    };
    // Letters give the same key code whatever their case, while the character code follows the
    // text: Z typed as capital is 90 for both, and A typed small is 65 with character 97. An empty
    // key code means that the key has no counterpart on the stage.
    const Case cases[] = {
        {Qt::Key_A, "a", 65, 'a'},
        {Qt::Key_Z, "Z", 90, 'Z'},
        {Qt::Key_7, "7", 55, '7'},
        {Qt::Key_Space, " ", Keyboard::SPACE, ' '},
        {Qt::Key_Backspace, "\b", Keyboard::BACKSPACE, 8},
        {Qt::Key_Enter, "\r", Keyboard::ENTER, 13},
        {Qt::Key_Escape, "", Keyboard::ESCAPE, 27},
        {Qt::Key_Delete, "", Keyboard::DELETE, 0},
        {Qt::Key_Down, "", Keyboard::DOWN, 0},
        {Qt::Key_Home, "", Keyboard::HOME, 0},
        {Qt::Key_End, "", Keyboard::END, 0},
        {Qt::Key_F1, "", Keyboard::F1, 0},
        {Qt::Key_F12, "", Keyboard::F1 + 11, 0},
        {Qt::Key_Menu, "", Keyboard::MENU, 0},
        {Qt::Key_Comma, ",", ',', ','},
        {Qt::Key_Control, "", std::nullopt, 0},
        {Qt::Key_VolumeUp, "", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, Qt::NoModifier, QString::fromLatin1(c.text));
        const auto key = HostKeys::fromQt(event);
        // Both sides must agree on whether there is a key at all before either is dereferenced;
        // the keys without a mapping end their turn at the next line.
        ASSERT_EQ(key.has_value(), c.keyCode.has_value()) << c.key;
        if (!key) continue;
        EXPECT_EQ(key->keyCode, *c.keyCode) << c.key;
        EXPECT_EQ(key->charCode, c.charCode) << c.key;
    }
    // The character code comes from the event's text and not from the Qt key, which is plain E
    // here.
    const QKeyEvent accented(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, QStringLiteral("é"));
    EXPECT_EQ(HostKeys::fromQt(accented)->charCode, 0xE9u);
}

namespace {

// Writes the stage's pointer and zoom events into one list, so a test can check their order across
// both kinds. The listeners hold this object's address, so it must stay in place for as long as
// the stage can dispatch to it.
struct StageRecorder {
    explicit StageRecorder(Stage& stage) {
        for (const QString& type : {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_MOVE, MouseEvent::MOUSE_UP})
            stage.addEventListener<MouseEvent>(type, [this](MouseEvent& e) {
                log.push_back(e.type() + QStringLiteral(" %1,%2").arg(e.stageX).arg(e.stageY));
            });
        stage.addEventListener<TransformGestureEvent>(
            TransformGestureEvent::GESTURE_ZOOM, [this](TransformGestureEvent& e) {
                // Indexed by the numeric value of the phase, so the order of the words must match
                // the order of the enumerators.
                const char* phase[] = {"begin", "update", "end"};
                log.push_back(QStringLiteral("zoom %1 %2 at %3,%4")
                                  .arg(QString::fromLatin1(phase[static_cast<int>(e.phase)]))
                                  .arg(e.scaleX)
                                  .arg(e.stageX)
                                  .arg(e.stageY));
            });
    }
    std::vector<QString> log;
};

using Finger = TouchGestures::Finger;

} // namespace

// The scale is the finger distance relative to the report before: from 100 to 200 apart gives 2,
// centred at (0 + 200) / 2 = 100. Lifting one finger ends the zoom with scale 1 at the last
// centre.
TEST(TouchGestures, TwoFingersLandingTogetherZoomWithoutPressingThePointer) {
    Runtime runtime(std::make_shared<ManualClock>());
    StageRecorder recorder(runtime.stage());
    TouchGestures touch(runtime.stage());
    touch.report({Finger{1, {0, 0}}, Finger{2, {100, 0}}});
    touch.report({Finger{1, {0, 0}}, Finger{2, {200, 0}}});
    touch.report({Finger{1, {0, 0}, true}, Finger{2, {200, 0}}});
    touch.report({Finger{2, {250, 0}}}); // the finger left neither presses nor moves the pointer
    touch.report({Finger{2, {250, 0}, true}});
    EXPECT_EQ(recorder.log, (std::vector<QString>{"zoom begin 1 at 50,0", "zoom update 2 at 100,0",
                                                  "zoom end 1 at 100,0"}));
    EXPECT_FALSE(touch.pinching());

    // A new touch after that is the pointer again.
    recorder.log.clear();
    // The pinch is over only when its last finger has lifted, so this finger presses at once.
    touch.report({Finger{3, {5, 5}}});
    touch.report({Finger{3, {5, 5}, true}});
    EXPECT_EQ(recorder.log, (std::vector<QString>{"mouseDown 5,5", "mouseUp 5,5"}));
}

// The first finger had already pressed the pointer when the second one landed, so two things are
// open. The cancel closes them in reverse order: first the zoom, at the centre (10 + 30) / 2 = 20,
// then the pointer, where it was pressed.
TEST(TouchGestures, ACancelReleasesThePointerAndEndsTheGesture) {
    Runtime runtime(std::make_shared<ManualClock>());
    StageRecorder recorder(runtime.stage());
    TouchGestures touch(runtime.stage());
    touch.report({Finger{1, {10, 10}}});
    touch.report({Finger{1, {10, 10}}, Finger{2, {30, 10}}});
    touch.cancel();
    EXPECT_EQ(recorder.log, (std::vector<QString>{"mouseDown 10,10", "zoom begin 1 at 20,10",
                                                  "zoom end 1 at 20,10", "mouseUp 10,10"}));
}

// The clock is never advanced, so the timeout of 0 is due at once and the other stays pending,
// which the last check confirms.
TEST(SchedulerPump, RunsWhatIsDueFromTheEventLoop) {
    auto clock = std::make_shared<ManualClock>();
    Scheduler scheduler(clock);
    int now = 0, later = 0;
    scheduler.setTimeout([&] { ++now; }, 0);
    scheduler.setTimeout([&] { ++later; }, 60000); // a minute of real time away: the timer waits for it
    SchedulerPump pump(scheduler);
    // A few passes, because the pump works through Qt events and processEvents returns without
    // waiting for new ones.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(now, 1);
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(scheduler.nextDue().has_value());
}

TEST(BundledFonts, RegistersTheShippedFontsAndLogsWhenThereAreNone) {
    const QStringList families =
        BundledFonts::registerFrom(QStringLiteral(HUVELA_SOURCE_DIR "/assets/fonts"));
    EXPECT_TRUE(families.contains(QStringLiteral("Liberation Sans"))) << families.join(u',').toStdString();

    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // A message handler is a plain function pointer, so the lambda can't capture; it reaches the
    // list because the list is static. That also keeps it between runs in one process, hence the
    // clear.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { logged.append(m); });
    EXPECT_TRUE(BundledFonts::registerFrom(empty.path()).isEmpty());
    // Restored before the assertions, since a failed ASSERT returns at once and would leave the
    // test's handler installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.front().startsWith(QStringLiteral("[Host] No bundled font")))
        << logged.front().toStdString();
}

TEST(DebugLog, WritesEachMessageAsOneLine) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // From here until the uninstall, Qt's messages go to the temporary file. The stream separates
    // the streamed items with a space, which is where the one before the 2 comes from.
    DebugLog::install(out);
    qDebug() << "[Test] first";
    qWarning().noquote() << "[Test] second" << 2;
    DebugLog::uninstall();
    // Back to the start for reading; C also requires a reposition or flush between writing to a
    // stream and reading from it.
    std::rewind(out);
    char buffer[256] = {};
    const std::size_t read = std::fread(buffer, 1, sizeof buffer - 1, out);
    std::fclose(out);
    EXPECT_EQ(QString::fromUtf8(buffer, static_cast<qsizetype>(read)),
              QStringLiteral("[Test] first\n[Test] second 2\n"));
}
