/*
 * Checks the bubbles and cancelable flags of the concrete input events, how class filters separate
 * them, and the codes a keyboard event carries. A table of FlagsCase entries drives one
 * parameterized test, which builds each event, reads its flags and then dispatches it to confirm
 * that cancelable governs the result. The remaining tests stand alone.
 */
#include "platform/events/EventDispatcher.h"
#include "platform/events/FocusEvent.h"
#include "platform/events/KeyboardEvent.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/StageOrientationEvent.h"
#include "platform/events/TransformGestureEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace platform;

namespace {

struct FlagsCase {
    const char* name;
    // A factory rather than a ready event: the case stays copyable, as the parameter generator
    // needs, and each run gets a new object of the concrete class.
    std::function<std::unique_ptr<Event>()> make;
    bool bubbles;
    bool cancelable;
};

class InputEventFlags : public ::testing::TestWithParam<FlagsCase> {};

} // namespace

TEST_P(InputEventFlags, BubbleAndCancelAsTheirTypeSays) {
    const auto event = GetParam().make();
    EXPECT_EQ(event->bubbles(), GetParam().bubbles);
    EXPECT_EQ(event->cancelable(), GetParam().cancelable);
    // Only a cancelable event can be prevented through a dispatch.
    EventDispatcher target;
    // Listening for the event's own type lets one test body serve every case.
    target.addEventListener(event->type(), [](Event& e) { e.preventDefault(); });
    // dispatchEvent returns false once the default is prevented. KeyDown is cancelable, so false
    // is expected; KeyUp is not, so preventDefault has no effect and the result is true.
    EXPECT_EQ(target.dispatchEvent(*event), !GetParam().cancelable);
}

// Flags can differ within one class, as with KeyDown and KeyUp or Changing and Change, so the type
// string matters as well as the class. The last lambda turns name into the test suffix, which
// googletest requires to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Types, InputEventFlags,
    ::testing::Values(
        FlagsCase{"KeyDown", [] { return std::make_unique<KeyboardEvent>(KeyboardEvent::KEY_DOWN, 65, 97); },
                  true, true},
        FlagsCase{"KeyUp", [] { return std::make_unique<KeyboardEvent>(KeyboardEvent::KEY_UP, 65, 97); },
                  true, false},
        FlagsCase{"Changing",
                  [] {
                      return std::make_unique<StageOrientationEvent>(
                          StageOrientationEvent::ORIENTATION_CHANGING, StageOrientation::Default,
                          StageOrientation::RotatedRight);
                  },
                  false, true},
        FlagsCase{"Change",
                  [] {
                      return std::make_unique<StageOrientationEvent>(
                          StageOrientationEvent::ORIENTATION_CHANGE, StageOrientation::Default,
                          StageOrientation::RotatedRight);
                  },
                  false, false},
        FlagsCase{"FocusIn", [] { return std::make_unique<FocusEvent>(FocusEvent::FOCUS_IN); }, true, false},
        FlagsCase{"Click", [] { return std::make_unique<MouseEvent>(MouseEvent::CLICK); }, true, false},
        FlagsCase{"Zoom",
                  [] { return std::make_unique<TransformGestureEvent>(TransformGestureEvent::GESTURE_ZOOM); },
                  true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputEvents, ClassFilterTellsInputClassesApart) {
    EventDispatcher target;
    int mouse = 0;
    int gesture = 0;
    target.addEventListener<MouseEvent>("shared", [&](MouseEvent&) { ++mouse; });
    // The filter hands over the concrete class, so scaleX is readable without a cast. If m or
    // plain got through, the count would exceed 1.
    target.addEventListener<TransformGestureEvent>("shared", [&](TransformGestureEvent& e) {
        EXPECT_DOUBLE_EQ(e.scaleX, 1.5);
        ++gesture;
    });
    MouseEvent m("shared");
    TransformGestureEvent g("shared");
    g.scaleX = 1.5;
    Event plain("shared");
    target.dispatchEvent(m);
    target.dispatchEvent(g);
    // Same type string but neither class, so both counters must stay at 1.
    target.dispatchEvent(plain);
    EXPECT_EQ(mouse, 1);
    EXPECT_EQ(gesture, 1);
}

TEST(InputEvents, KeyboardEventCarriesItsCodes) {
    // The character code is left out to check that it defaults to 0. The key code is above 65535,
    // so a 16-bit field would truncate it.
    const KeyboardEvent e(KeyboardEvent::KEY_DOWN, 16777234);
    EXPECT_EQ(e.keyCode, 16777234u);
    EXPECT_EQ(e.charCode, 0u);
    EXPECT_EQ(e.type(), "keyDown");
}
