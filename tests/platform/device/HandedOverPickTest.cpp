#include "platform/device/DesktopDeviceServices.h"
#include "platform/device/FakeDeviceServices.h"
#include "platform/time/Scheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace platform;

namespace {

// A photo handed over from outside answers the next pick, once, on the UI
// thread, without opening the picker (the desktop's file dialog needs a
// widget application, which this test has not got).
TEST(HandedOverPickDesktop, AnswersTheNextPickWithoutOpeningThePicker) {
    auto clock = std::make_shared<ManualClock>();
    Scheduler scheduler{clock};
    DesktopDeviceServices services(scheduler);
    std::vector<std::optional<MediaPromise>> answers;
    services.handOverPick(MediaPromise::fromFile(QStringLiteral("/photos/dropped.jpg")));
    services.pickPhoto(
        [&answers](std::optional<MediaPromise> photo) { answers.push_back(std::move(photo)); });
    EXPECT_TRUE(answers.empty()) << "never from inside the call";
    scheduler.advance(0);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].has_value());
    EXPECT_EQ(answers[0]->file, QStringLiteral("/photos/dropped.jpg"));
    // Taken: the next pick is an ordinary one, cancelled here for want of widgets.
    services.pickPhoto(
        [&answers](std::optional<MediaPromise> photo) { answers.push_back(std::move(photo)); });
    scheduler.advance(0);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1].has_value());
}

TEST(HandedOverPickFake, IsTakenOnceAndAWithdrawnOneIsNeverAnswered) {
    auto clock = std::make_shared<ManualClock>();
    Scheduler scheduler{clock};
    FakeDeviceServices services(&scheduler);
    int answered = 0;
    services.handOverPick(MediaPromise::fromFile(QStringLiteral("/photos/a.jpg")));
    services.pickPhoto([&answered](std::optional<MediaPromise>) { ++answered; });
    services.pickPhoto([&answered](std::optional<MediaPromise>) { ++answered; });
    EXPECT_EQ(answered, 0) << "never from inside the call";
    scheduler.advance(0);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(services.waitingPicks(), 1) << "the second pick waits for the picker";

    services.handOverPick(MediaPromise::fromFile(QStringLiteral("/photos/b.jpg")));
    services.withdrawHandedOverPick();
    services.pickPhoto([&answered](std::optional<MediaPromise>) { ++answered; });
    scheduler.advance(0);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(services.waitingPicks(), 2);
}

} // namespace
