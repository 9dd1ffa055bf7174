/*
 * Moves a headless stage through simulated time and checks whether its frame ticker is awake
 * afterwards. The tests create or remove a reason for frames, let time pass, and then look at the
 * ticker, the frame count or the clip's position. Time has to pass before the ticker is expected
 * to be asleep.
 */
#include "platform/display/Clip.h"
#include "platform/display/Shape.h"
#include "platform/events/EventTypes.h"
#include "support/HeadlessStage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace platform;

// The stage asks the frame ticker for frames only while a frame would do
// something: an object listens to "enterFrame", or a clip plays. Otherwise the
// program sleeps, and wakes again as soon as something wants frames.

namespace {

TEST(FrameSleep, AStageWhereNothingMovesLetsTheTickerSleep) {
    support::HeadlessStage headless;
    headless.stage().addChild(std::make_shared<Shape>());
    headless.advance(500);
    EXPECT_FALSE(headless.ticker().isAwake());
    // Nothing at all is left in the scheduler, so the program has no timed wake-up ahead of it.
    EXPECT_FALSE(headless.scheduler().nextDue());
}

TEST(FrameSleep, AnEnterFrameListenerAddedWhileAsleepGetsEveryFrameUntilItIsRemoved) {
    support::HeadlessStage headless;
    headless.advance(500);
    ASSERT_FALSE(headless.ticker().isAwake());
    auto sprite = std::make_shared<Shape>();
    headless.stage().addChild(sprite);
    std::vector<std::uint64_t> frames;
    ListenerId id = sprite->addEventListener(
        EventTypes::ENTER_FRAME, [&](Event&) { frames.push_back(headless.ticker().frameCount()); });
    headless.frames(3);
    // The 500 slept through span 12 frame times, since 1000 span 24. The count includes them, so
    // the first frame heard is 13, not 1.
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{13, 14, 15})) << "frames on the times they always had";
    EXPECT_TRUE(headless.ticker().isAwake());
    sprite->removeEventListener(id);
    headless.advance(500);
    EXPECT_FALSE(headless.ticker().isAwake());
    EXPECT_EQ(frames.size(), 3u);
}

TEST(FrameSleep, APlayingClipKeepsTheFramesComingAndAStoppedOneDoesNot) {
    support::HeadlessStage headless;
    auto clip = std::make_shared<Clip>();
    clip->addFrame(std::make_shared<Shape>());
    clip->addFrame(std::make_shared<Shape>());
    headless.stage().addChild(clip);
    headless.advance(1000);
    EXPECT_TRUE(headless.ticker().isAwake());
    // Twenty-four steps through two frames end where they began: 24 % 2 + 1 is 1.
    EXPECT_EQ(clip->currentFrame(), 24 % 2 + 1);
    clip->stop();
    headless.advance(100);
    EXPECT_FALSE(headless.ticker().isAwake());
    // The clip stopped at frame 1 and the ticker sleeps, so play() must wake it for the next step
    // to reach 2.
    clip->play();
    headless.frames(1);
    EXPECT_EQ(clip->currentFrame(), 2) << "playing again: the next frame advances it";
}

} // namespace
