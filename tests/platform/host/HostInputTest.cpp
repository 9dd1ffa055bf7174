/*
 * Feeds Qt input events to the host layer and checks what the platform side makes of them. The
 * first tests call the key and drop translators directly; the later ones send events to a host
 * window on a headless stage and collect what the stage's listeners receive. Delivery is
 * immediate, so results can be read right after an event is sent. The last test goes the other
 * way, from an event on the stage to the window's cursor.
 */
#include "support/HeadlessStage.h"

#include "platform/events/CursorEvent.h"
#include "platform/events/FileDropEvent.h"
#include "platform/events/Keyboard.h"
#include "platform/events/KeyboardEvent.h"
#include "platform/events/MouseEvent.h"
#include "platform/host/HostDrops.h"
#include "platform/host/HostKeys.h"
#include "platform/host/HostWindow.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace platform;

TEST(HostKeys, NamesThePlatformsStandardCommandsAndTheModifiers) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        StandardKey standard;
    };
    // The Z rows show that the whole combination decides: with Ctrl it is an undo, with Ctrl and
    // Shift a redo, and alone no command at all. Redo has two combinations, and O with Alt shows
    // that not just any modifier will do.
    const Case cases[] = {
        {Qt::Key_O, Qt::ControlModifier, StandardKey::Open},
        {Qt::Key_S, Qt::ControlModifier, StandardKey::Save},
        {Qt::Key_Z, Qt::ControlModifier, StandardKey::Undo},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, StandardKey::Redo},
        {Qt::Key_Y, Qt::ControlModifier, StandardKey::Redo},
        {Qt::Key_Z, Qt::NoModifier, StandardKey::None},
        {Qt::Key_O, Qt::AltModifier, StandardKey::None},
        {Qt::Key_E, Qt::NoModifier, StandardKey::None},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        const auto key = HostKeys::fromQt(event);
        // The result can be empty, so the test stops here before the lines below look into it.
        ASSERT_TRUE(key) << c.key;
        EXPECT_EQ(key->modifiers.standardKey, c.standard)
            << QKeySequence(c.key | c.modifiers).toString().toStdString();
        EXPECT_EQ(key->modifiers.ctrlKey, c.modifiers.testFlag(Qt::ControlModifier));
        EXPECT_EQ(key->modifiers.shiftKey, c.modifiers.testFlag(Qt::ShiftModifier));
        EXPECT_EQ(key->modifiers.altKey, c.modifiers.testFlag(Qt::AltModifier));
    }
    // An auto-repeated Ctrl+Z is an undo like the first.
    const QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QString(), true);
    EXPECT_EQ(HostKeys::fromQt(repeated)->modifiers.standardKey, StandardKey::Undo);
}

TEST(HostDrops, TakesTheLocalFilesOfADragInTheirOrder) {
    QMimeData files;
    // Mixes a web address in between local paths: it must drop out without changing the order of
    // the rest. The folder stays in, and nothing here creates these paths, so the answer rests on
    // the addresses alone.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/b.jpg")),
                   QUrl(QStringLiteral("https://example.com/a.jpg")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/folder")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))});
    EXPECT_EQ(HostDrops::localFiles(&files),
              (QStringList{QStringLiteral("/tmp/b.jpg"), QStringLiteral("/tmp/folder"),
                           QStringLiteral("/tmp/a.png")}));

    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.com/a.jpg"))});
    EXPECT_TRUE(HostDrops::localFiles(&remote).isEmpty());
    QMimeData text;
    // Looks like a path but is offered as plain text and not as a list of addresses, so it does
    // not count as a file.
    text.setText(QStringLiteral("/tmp/a.jpg"));
    EXPECT_TRUE(HostDrops::localFiles(&text).isEmpty());
    // A drag without any data is allowed and gives an empty list.
    EXPECT_TRUE(HostDrops::localFiles(nullptr).isEmpty());
}

namespace {

struct HostWindowInputTest : ::testing::Test {
    support::HeadlessStage headless;
    // Built on the runtime of the member above, so the headless stage must be declared first and
    // outlive the window.
    HostWindow window{headless.runtime(), QStringLiteral("Huvela")};

    // sendEvent calls the window's handler directly and does not take over the event. It can
    // therefore live on the stack, and the caller can ask it afterwards whether it was accepted.
    bool send(QEvent& event) { return QCoreApplication::sendEvent(&window, &event); }
};

TEST_F(HostWindowInputTest, KeysReachTheStageWithTheirModifiersAndStandardCommand) {
    std::vector<std::pair<StandardKey, bool>> seen;
    const auto listener =
        headless.stage().connect<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [&seen](KeyboardEvent& key) {
            seen.emplace_back(key.standardKey, key.shiftKey);
        });
    QKeyEvent redo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    send(redo);
    // Follows the redo to show that neither the command nor the Shift state sticks to the next
    // key.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
    send(plain);
    EXPECT_EQ(seen, (std::vector<std::pair<StandardKey, bool>>{{StandardKey::Redo, true},
                                                               {StandardKey::None, false}}));
}

TEST_F(HostWindowInputTest, ADropOfLocalFilesReachesTheStageAndOtherDragsAreRefused) {
    std::vector<QStringList> drops;
    const auto listener = headless.stage().connect<FileDropEvent>(
        FileDropEvent::FILES_DROPPED, [&drops](FileDropEvent& drop) { drops.push_back(drop.files); });

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.jpg")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/b.png"))});
    // The drag events point to the mime data without owning it, so it has to stay alive until both
    // have been sent.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::NoButton, Qt::NoModifier);
    send(enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::NoButton, Qt::NoModifier);
    send(drop);
    EXPECT_TRUE(drop.isAccepted());
    // Stops the test if nothing arrived, because front() on an empty list is undefined. Two files
    // in one drop make one event, not two.
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops.front(), (QStringList{QStringLiteral("/tmp/a.jpg"), QStringLiteral("/tmp/b.png")}));

    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent textEnter(QPoint(10, 10), Qt::CopyAction, &text, Qt::NoButton, Qt::NoModifier);
    send(textEnter);
    EXPECT_FALSE(textEnter.isAccepted());
    // Sent although the drag was refused on entering, so the drop handler has to turn the text
    // down by itself.
    QDropEvent textDrop(QPointF(10, 10), Qt::CopyAction, &text, Qt::NoButton, Qt::NoModifier);
    send(textDrop);
    EXPECT_EQ(drops.size(), 1u) << "nothing local, nothing raised";
}

} // namespace

namespace {

TEST_F(HostWindowInputTest, TheWheelCarriesTheModifiersHeld) {
    std::vector<std::pair<int, bool>> seen;
    const auto listener = headless.stage().connect<MouseEvent>(
        MouseEvent::MOUSE_WHEEL, [&seen](MouseEvent& e) { seen.emplace_back(e.delta, e.ctrlKey); });
    const auto wheel = [&](Qt::KeyboardModifiers held) {
        // The pixel delta is left empty and the angle delta is 120. Qt counts in eighths of a
        // degree, so that is 15 degrees, the usual single notch, and the stage reports it as a
        // delta of 3.
        QWheelEvent event(QPointF(20, 20), window.mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, held, Qt::NoScrollPhase, false);
        send(event);
    };
    wheel(Qt::ControlModifier);
    // The same notch without Ctrl must give the same 3 with the flag off, so the modifier comes
    // from the event at hand and is not remembered.
    wheel(Qt::NoModifier);
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{3, true}, {3, false}}));
}

TEST_F(HostWindowInputTest, PointerReportsTellAFingerFromTheMouse) {
    std::vector<PointerSource> seen;
    const auto listener = headless.stage().connect<MouseEvent>(
        MouseEvent::MOUSE_DOWN, [&seen](MouseEvent& e) { seen.push_back(e.source); });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), window.mapToGlobal(QPointF(20, 20)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    send(press);
    // Lifts the button before the finger comes down, so the touch does not begin during a mouse
    // press. For a release, Qt names the button that changed but no longer lists it among those
    // held.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 20), window.mapToGlobal(QPointF(20, 20)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    send(release);
    // Described as a touch screen used by a finger, with up to five points and no buttons. The
    // touch event refers to this device, so it must outlive the event.
    QPointingDevice screen(QStringLiteral("test touch screen"), 4244, QInputDevice::DeviceType::TouchScreen,
                           QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 5, 0);
    QTouchEvent touch(
        QEvent::TouchBegin, &screen, Qt::NoModifier,
        {QEventPoint(1, QEventPoint::Pressed, QPointF(30, 30), window.mapToGlobal(QPointF(30, 30)))});
    send(touch);
    EXPECT_EQ(seen, (std::vector{PointerSource::Mouse, PointerSource::Touch}));
    // The stage also keeps the source of the latest report, so code without a mouse event at hand
    // can ask for it.
    EXPECT_EQ(headless.stage().pointerSource(), PointerSource::Touch);
}

TEST_F(HostWindowInputTest, KeysHeldWhenTheWindowLosesTheKeysComeUp) {
    std::vector<std::uint32_t> ups;
    const auto listener = headless.stage().connect<KeyboardEvent>(
        KeyboardEvent::KEY_UP, [&ups](KeyboardEvent& key) { ups.push_back(key.keyCode); });
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    send(space);
    QKeyEvent e(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
    send(e);
    // E is let go normally before the focus is lost, so it comes first in the list and must not
    // come up again later. Space is still down at that point.
    QKeyEvent eUp(QEvent::KeyRelease, Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
    send(eUp);
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    send(away);
    // 'E' comes from the key release and SPACE from the loss of focus. The code is the capital
    // letter although the typed text was "e".
    EXPECT_EQ(ups, (std::vector<std::uint32_t>{'E', Keyboard::SPACE}));
    // By now no key is held, so losing the focus again has nothing to raise.
    send(away);
    EXPECT_EQ(ups.size(), 2u) << "each key comes up once";
}

TEST_F(HostWindowInputTest, TheAppsCursorRequestsShapeThePointer) {
    // The hand goes first because a Qt widget shows the arrow by default: asking for the arrow
    // alone would pass even if the request were ignored.
    CursorEvent hand(CursorShape::OpenHand);
    headless.stage().dispatchEvent(hand);
    EXPECT_EQ(window.cursor().shape(), Qt::OpenHandCursor);
    CursorEvent arrow(CursorShape::Arrow);
    headless.stage().dispatchEvent(arrow);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

} // namespace
