/*
 * Sends made-up Qt mouse events straight to a host window and checks which mouse events a sprite
 * on its stage then hears. Each test builds the headless stage, the window on its runtime and a
 * covering sprite, and adds its listeners before the first send. sendEvent() delivers before it
 * returns, so the recorded lists are complete when they are compared.
 */
#include "support/HeadlessStage.h"

#include "platform/display/Sprite.h"
#include "platform/events/MouseEvent.h"
#include "platform/host/HostWindow.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

// A target under every point of the window.
std::shared_ptr<Sprite> coverTheStage(support::HeadlessStage& headless) {
    auto target = std::make_shared<Sprite>();
    target->graphics().beginFill(0xFF0000);
    target->graphics().drawRect(0, 0, 4000, 4000);
    target->graphics().endFill();
    headless.stage().addChild(target);
    return target;
}

// The keys held with a mouse report reach the stage's mouse events: what a
// stroke started with Alt held needs.
TEST(HostMouseModifiersTest, TheKeysHeldWithAMouseReportReachItsMouseEvents) {
    support::HeadlessStage headless;
    HostWindow window{headless.runtime(), QStringLiteral("Huvela")};
    const auto target = coverTheStage(headless);
    std::vector<bool> alt;
    std::vector<bool> ctrl;
    // One listener serves the three types, so a place in the lists is a place in the order of
    // sending: 0 the press, 1 the move, 2 the release.
    for (const QString& type : {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_MOVE, MouseEvent::MOUSE_UP})
        target->addEventListener<MouseEvent>(type, [&](MouseEvent& e) {
            alt.push_back(e.altKey);
            ctrl.push_back(e.ctrlKey);
        });
    const auto send = [&window](QEvent::Type type, Qt::KeyboardModifiers held) {
        const QPointF at(30, 40);
        QMouseEvent event(
            type, at, window.mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton), held);
        QCoreApplication::sendEvent(&window, &event);
    };
    // The keys change with each report, so a state kept from the press would show: Alt carried
    // over would make the second entry of alt true.
    send(QEvent::MouseButtonPress, Qt::AltModifier);
    send(QEvent::MouseMove, Qt::ControlModifier);
    send(QEvent::MouseButtonRelease, Qt::NoModifier);
    EXPECT_EQ(alt, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(ctrl, (std::vector<bool>{false, true, false}));
}

// The middle button reaches the stage as its own press and release, which
// neither hold the pointer down nor click; the moves between them carry on.
TEST(HostMouseModifiersTest, TheMiddleButtonArrivesAsItsOwnPressAndRelease) {
    support::HeadlessStage headless;
    HostWindow window{headless.runtime(), QStringLiteral("Huvela")};
    const auto target = coverTheStage(headless);
    std::vector<QString> seen;
    // Starts true so that the last check also fails if no move arrives to overwrite it.
    bool heldDuring = true;
    for (const QString& type :
         {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::CLICK, MouseEvent::MIDDLE_MOUSE_DOWN,
          MouseEvent::MIDDLE_MOUSE_UP, MouseEvent::MOUSE_MOVE})
        target->addEventListener<MouseEvent>(type, [&](MouseEvent& e) {
            seen.push_back(e.type());
            if (e.type() == MouseEvent::MOUSE_MOVE) heldDuring = headless.stage().isPointerDown();
        });
    const auto send = [&window](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, window.mapToGlobal(at), Qt::MiddleButton, buttons, Qt::ShiftModifier);
        QCoreApplication::sendEvent(&window, &event);
    };
    send(QEvent::MouseButtonPress, {30, 40}, Qt::MiddleButton);
    send(QEvent::MouseMove, {60, 70}, Qt::MiddleButton);
    send(QEvent::MouseButtonRelease, {60, 70}, Qt::NoButton);
    // The listener also hears the plain down, up and click, so an exact match proves that none of
    // them came.
    EXPECT_EQ(seen, (std::vector<QString>{MouseEvent::MIDDLE_MOUSE_DOWN, MouseEvent::MOUSE_MOVE,
                                          MouseEvent::MIDDLE_MOUSE_UP}));
    EXPECT_FALSE(heldDuring);
}

} // namespace
