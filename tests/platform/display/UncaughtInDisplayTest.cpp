/*
 * Each test makes one listener or timer throw and then compares two lists: the log shows which
 * other code still ran and in what order, and the reported messages show what reached the hook.
 * The fixture installs the hook around each test and supplies the stage and its simulated clock.
 */
#include "support/HeadlessStage.h"

#include "platform/core/UncaughtErrors.h"
#include "platform/display/Sprite.h"
#include "platform/display/TextField.h"
#include "platform/events/EventTypes.h"
#include "platform/events/KeyboardEvent.h"
#include "platform/events/MouseEvent.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform;

// Whatever app code throws from a listener of the display tree goes to the
// uncaught-error hook; the dispatch goes on with the next listener, the
// default action still happens, and the next event is handled as usual.

namespace {

// Collects the message of each uncaught error while a test runs. The headless stage is declared
// before the reference to its stage, because members are initialised in that order.
struct Hooked : ::testing::Test {
    support::HeadlessStage headless;
    Stage& stage = headless.stage();
    QStringList reported;
    QStringList log;

    Hooked() {
        UncaughtErrors::setHandler([this](const UncaughtError& e) { reported << e.message; });
    }
    // The handler captures this fixture, so it has to be removed before the members it writes to
    // are destroyed.
    ~Hooked() override { UncaughtErrors::setHandler({}); }

    // Puts a filled square on the stage and returns it, so that pointer tests have something to
    // hit at known coordinates.
    std::shared_ptr<Sprite> box(double x, double y, double side) {
        auto sprite = std::make_shared<Sprite>();
        sprite->graphics().beginFill(0x336699);
        sprite->graphics().drawRect(0, 0, side, side);
        sprite->graphics().endFill();
        sprite->setPosition(x, y);
        stage.addChild(sprite);
        return sprite;
    }
};

} // namespace

TEST_F(Hooked, AThrowingEnterFrameListenerLeavesTheOthersAndTheNextFrames) {
    auto first = box(0, 0, 10);
    auto second = std::make_shared<Sprite>(); // off the stage
    first->addEventListener(EventTypes::ENTER_FRAME, [&](Event&) {
        log << "first";
        throw std::runtime_error("frame script broke");
    });
    second->addEventListener(EventTypes::ENTER_FRAME, [&](Event&) { log << "second"; });
    headless.frames(2);
    EXPECT_EQ(log, (QStringList{"first", "second", "first", "second"}));
    // Two reports from two frames show that a listener stays registered after it throws.
    EXPECT_EQ(reported, (QStringList{"frame script broke", "frame script broke"}));
}

TEST_F(Hooked, AThrowingPressListenerLeavesTheBubbleAndTheClick) {
    auto button = box(0, 0, 50);
    button->addEventListener(MouseEvent::MOUSE_DOWN, [&](Event&) {
        log << "button down";
        throw std::runtime_error("press handler broke");
    });
    // A second listener on the same object shows that a throw skips neither its siblings nor, with
    // the stage's listener below, the bubbling to its ancestors.
    button->addEventListener(MouseEvent::MOUSE_DOWN, [&](Event&) { log << "button down 2"; });
    stage.addEventListener(MouseEvent::MOUSE_DOWN, [&](Event&) { log << "stage down"; });
    button->addEventListener(MouseEvent::CLICK, [&](Event&) { log << "click"; });
    headless.tap(10, 10);
    headless.tap(20, 20);
    // Both taps land inside the 50-pixel square. Each gives the same four entries, the click among
    // them, and one report.
    EXPECT_EQ(log, (QStringList{"button down", "button down 2", "stage down", "click", "button down",
                                "button down 2", "stage down", "click"}));
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(Hooked, AThrowingKeyListenerDoesNotKeepTheFieldFromTheKey) {
    auto entry = std::make_shared<TextField>();
    entry->setType(TextFieldType::Input);
    entry->setWidth(100);
    entry->setHeight(30);
    stage.addChild(entry);
    // Throwing is not the same as preventing the default, so the field must still insert the
    // character.
    entry->addEventListener(KeyboardEvent::KEY_DOWN, [](Event&) { throw std::runtime_error("key broke"); });
    headless.tap(10, 10);
    headless.type("42");
    EXPECT_EQ(entry->text(), "42");
    EXPECT_EQ(reported, (QStringList{"key broke", "key broke"}));
}

TEST_F(Hooked, AThrowingResizeListenerLeavesTheStageResized) {
    stage.addEventListener(EventTypes::RESIZE, [](Event&) { throw std::runtime_error("layout broke"); });
    stage.addEventListener(EventTypes::RESIZE, [&](Event&) {
        // Reads the size from the stage itself, which shows that the new size is in place before
        // the listeners run.
        log << QStringLiteral("%1x%2").arg(stage.stageWidth()).arg(stage.stageHeight());
    });
    stage.setSize(640, 480);
    EXPECT_EQ(stage.stageWidth(), 640);
    EXPECT_EQ(log, QStringList{"640x480"});
    EXPECT_EQ(reported, QStringList{"layout broke"});
}

TEST_F(Hooked, AThrowingAddedToStageListenerLeavesTheRestOfTheSubtreeJoining) {
    auto parent = std::make_shared<Sprite>();
    auto child = std::make_shared<Sprite>();
    // The child is attached while its parent is still off the stage, so the single call that adds
    // the parent has to bring in both, even though the parent's listener throws before the child's
    // turn.
    parent->addChild(child);
    parent->addEventListener(EventTypes::ADDED_TO_STAGE,
                             [](Event&) { throw std::runtime_error("init broke"); });
    child->addEventListener(EventTypes::ADDED_TO_STAGE, [&](Event&) { log << "child joined"; });
    stage.addChild(parent);
    EXPECT_EQ(parent->stage(), &stage);
    EXPECT_EQ(log, QStringList{"child joined"});
    EXPECT_EQ(reported, QStringList{"init broke"});
}

TEST_F(Hooked, ATimerAndAFrameListenerThatThrowOnTheStagesClockLeaveEachOtherRunning) {
    // Both timers are due at 100 ms, with the throwing one scheduled first, so its failure must
    // not cost the other its turn.
    headless.scheduler().setTimeout([] { throw std::runtime_error("timer broke"); }, 100);
    headless.scheduler().setTimeout([&] { log << "timer after"; }, 100);
    int frames = 0;
    stage.addEventListener(EventTypes::ENTER_FRAME, [](Event&) { throw std::runtime_error("frame broke"); });
    stage.addEventListener(EventTypes::ENTER_FRAME, [&](Event&) { ++frames; });
    headless.advance(1000);
    EXPECT_EQ(log, QStringList{"timer after"});
    EXPECT_EQ(frames, 24);
    // Timer and frame messages are mixed in one list, so they are counted instead of compared in
    // order: one for the timer and one for each of the 24 frames in the second.
    EXPECT_EQ(reported.count("timer broke"), 1);
    EXPECT_EQ(reported.count("frame broke"), 24);
}
