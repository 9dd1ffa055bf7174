/*
 * Sends pointer reports straight to the stage, each with its own set of modifier keys, and checks
 * the flags on the mouse events that reach a sprite. All three points lie inside the sprite, so it
 * hears the press, the move, the release and the click.
 */
#include "support/HeadlessStage.h"

#include "platform/display/Sprite.h"
#include "platform/events/MouseEvent.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

struct Seen {
    QString type;
    bool ctrl;
    bool shift;
    bool alt;
};

// Each pointer report's mouse events carry the modifier keys held with that
// report, and a report without any carries none.
TEST(PointerModifiersTest, MouseEventsCarryTheKeysHeldWithTheirReport) {
    support::HeadlessStage headless;
    Stage& stage = headless.stage();
    auto target = std::make_shared<Sprite>();
    target->graphics().beginFill(0x336699);
    target->graphics().drawRect(0, 0, 100, 100);
    target->graphics().endFill();
    stage.addChild(target);
    std::vector<Seen> seen;
    // Declared after seen and therefore destroyed before it, so the connections go before the
    // vector their listeners write to.
    std::vector<ListenerConnection> listeners;
    for (const QString& type :
         {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_MOVE, MouseEvent::MOUSE_UP, MouseEvent::CLICK})
        listeners.push_back(target->connect<MouseEvent>(type, [&seen](MouseEvent& event) {
            seen.push_back({event.type(), event.ctrlKey, event.shiftKey, event.altKey});
        }));

    // Keys that are not named keep their default, so only alt is held here.
    stage.pointerDown(10, 10, {.altKey = true});
    stage.pointerMove(20, 20, {.ctrlKey = true, .shiftKey = true});
    stage.pointerUp(30, 30);

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].type, MouseEvent::MOUSE_DOWN);
    EXPECT_TRUE(seen[0].alt);
    EXPECT_FALSE(seen[0].ctrl || seen[0].shift);
    EXPECT_EQ(seen[1].type, MouseEvent::MOUSE_MOVE);
    EXPECT_TRUE(seen[1].ctrl && seen[1].shift);
    EXPECT_FALSE(seen[1].alt);
    // The release produces both mouseUp and click. Neither may inherit the alt of the press or the
    // ctrl and shift of the move.
    for (std::size_t i = 2; i < 4; ++i)
        EXPECT_FALSE(seen[i].ctrl || seen[i].shift || seen[i].alt) << seen[i].type.toStdString();
}

} // namespace
