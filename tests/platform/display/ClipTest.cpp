/*
 * Checks how a clip picks the children it shows from its current frame and how stage frames move
 * it on. Frames are numbered from 1, are given as lists of display objects, and a clip with
 * several of them plays from the start until something stops it. Some tests jump between frames
 * directly, while others let a headless stage run frames and then read where the clip stands.
 */
#include "support/HeadlessStage.h"

#include "platform/display/Clip.h"
#include "platform/display/Shape.h"
#include "platform/events/EventTypes.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Gives each frame one shape of its own, named from "frame1" on. If a list is passed, it receives
// the shapes in frame order, so frame n is at index n - 1.
std::shared_ptr<Clip> clipOf(int frames, std::vector<DisplayObjectPtr>* objects = nullptr) {
    auto clip = std::make_shared<Clip>();
    for (int i = 0; i < frames; ++i) {
        auto frame = std::make_shared<Shape>();
        frame->setName(QStringLiteral("frame%1").arg(i + 1));
        if (objects) objects->push_back(frame);
        clip->addFrame(frame);
    }
    return clip;
}

} // namespace

TEST(Clip, ShowsTheCurrentFramesObjectsOnly) {
    std::vector<DisplayObjectPtr> frames;
    auto clip = clipOf(3, &frames);
    EXPECT_EQ(clip->totalFrames(), 3);
    EXPECT_EQ(clip->currentFrame(), 1);
    ASSERT_EQ(clip->numChildren(), 1);
    EXPECT_EQ(clip->getChildAt(0), frames[0]);
    clip->gotoAndStop(3);
    ASSERT_EQ(clip->numChildren(), 1);
    EXPECT_EQ(clip->getChildAt(0), frames[2]);
    // Leaving a frame really detaches its object instead of just hiding it.
    EXPECT_EQ(frames[0]->parent(), nullptr);
}

TEST(Clip, FrameNumbersAreClampedAndStepsStopAtTheEnds) {
    auto clip = clipOf(2);
    // With two frames, 7 is taken as 2 and, further down, -3 as 1. Stepping past either end stays
    // there, unlike playing, which wraps.
    clip->gotoAndStop(7);
    EXPECT_EQ(clip->currentFrame(), 2);
    clip->nextFrame();
    EXPECT_EQ(clip->currentFrame(), 2);
    clip->gotoAndStop(-3);
    EXPECT_EQ(clip->currentFrame(), 1);
    clip->prevFrame();
    EXPECT_EQ(clip->currentFrame(), 1);
    clip->nextFrame();
    EXPECT_EQ(clip->currentFrame(), 2);
    EXPECT_FALSE(clip->isPlaying());
}

TEST(Clip, PlaysOneFramePerStageFrameAndWrapsAround) {
    support::HeadlessStage headless;
    auto clip = clipOf(3); // not even on the stage: clips play anyway
    EXPECT_TRUE(clip->isPlaying());
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        headless.frames(1);
        seen.push_back(clip->currentFrame());
    }
    // Starting at frame 1, four stage frames give 2, 3, back to 1, then 2.
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 1, 2}));
    clip->stop();
    headless.frames(3);
    EXPECT_EQ(clip->currentFrame(), 2);
    clip->gotoAndPlay(3);
    headless.frames(1);
    EXPECT_EQ(clip->currentFrame(), 1);
}

TEST(Clip, EnterFrameListenersSeeTheFrameAlreadyAdvanced) {
    support::HeadlessStage headless;
    auto clip = clipOf(20);
    headless.stage().addChild(clip);
    // Stops itself and leaves once past frame 14, as a one-shot animation does.
    clip->addEventListener(EventTypes::ENTER_FRAME, [&](Event&) {
        if (clip->currentFrame() > 14) {
            clip->stop();
            // The listener is still registered after the removal, so it may run again with the
            // clip at 15 and no parent to call.
            if (clip->parent()) clip->parent()->removeChild(clip.get());
        }
    });
    // Thirteen steps from frame 1 lead to 14, which is not yet past the limit. The next step makes
    // it 15, and the listener acts on that within the same stage frame.
    headless.frames(13);
    EXPECT_EQ(clip->currentFrame(), 14);
    EXPECT_NE(clip->parent(), nullptr);
    headless.frames(1);
    EXPECT_EQ(clip->currentFrame(), 15);
    EXPECT_EQ(clip->parent(), nullptr);
    headless.frames(5);
    EXPECT_EQ(clip->currentFrame(), 15);
}

TEST(Clip, ObjectsSharedByFramesStayAndCodeChildrenStayOnTop) {
    auto clip = std::make_shared<Clip>();
    auto background = std::make_shared<Shape>();
    auto off = std::make_shared<Shape>();
    auto on = std::make_shared<Shape>();
    clip->addFrame({background, off});
    clip->addFrame({background, on});
    auto label = std::make_shared<Shape>();
    clip->addChild(label);

    int backgroundRemoved = 0;
    background->addEventListener(EventTypes::REMOVED, [&](Event&) { ++backgroundRemoved; });
    clip->gotoAndStop(2);
    ASSERT_EQ(clip->numChildren(), 3);
    EXPECT_EQ(clip->getChildAt(0), background);
    EXPECT_EQ(clip->getChildAt(1), on);
    EXPECT_EQ(clip->getChildAt(2), label);
    // Being in both frames, the background must be kept in place. Removing and adding it again
    // would give the same child list but would be counted here.
    EXPECT_EQ(backgroundRemoved, 0);
    clip->gotoAndStop(1);
    EXPECT_EQ(clip->getChildAt(1), off);
    EXPECT_EQ(clip->getChildAt(2), label);
}

TEST(Clip, SingleFrameClipHasNothingToPlay) {
    support::HeadlessStage headless;
    auto clip = clipOf(1);
    const auto before = clip->version();
    headless.frames(3);
    EXPECT_EQ(clip->currentFrame(), 1);
    // Wrapping from frame 1 to frame 1 must not count as a change, so the version stays the same
    // too.
    EXPECT_EQ(clip->version(), before);
}
