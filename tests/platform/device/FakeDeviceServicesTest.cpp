/*
 * Pins down how the fake answers, since other tests can rely on it. A request takes the next
 * scripted answer if there is one; otherwise it waits until the test finishes it by hand. With a
 * scheduler the callback is queued until advance runs, and without one it is called inside the
 * request itself. The fake also records its calls, so a test can check what was asked for as well
 * as what came back.
 */
#include "platform/device/FakeDeviceServices.h"
#include "platform/device/ImageDecoder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

QString photo(const char* name) {
    return QStringLiteral(HUVELA_FIXTURES_DIR "/photos/") + QString::fromLatin1(name);
}

} // namespace

TEST(FakeDeviceServices, WithoutASchedulerScriptedAnswersArriveInTheRequest) {
    FakeDeviceServices fake;
    fake.answers.picks.push_back(MediaPromise::fromFile(QStringLiteral("/pics/a.jpg")));
    // A scripted nullopt is an answer, a cancelled pick; it differs from an empty list, which
    // would leave the request waiting.
    fake.answers.picks.push_back(std::nullopt);
    std::vector<std::optional<MediaPromise>> picked;
    fake.pickPhoto([&](std::optional<MediaPromise> p) { picked.push_back(p); });
    fake.pickPhoto([&](std::optional<MediaPromise> p) { picked.push_back(p); });
    ASSERT_EQ(picked.size(), 2u);
    ASSERT_TRUE(picked[0].has_value());
    EXPECT_EQ(picked[0]->file, QStringLiteral("/pics/a.jpg"));
    EXPECT_FALSE(picked[1].has_value());
    EXPECT_EQ(fake.calls().picks, 2);
}

TEST(FakeDeviceServices, UnscriptedRequestsWaitForTheTestInOrder) {
    auto clock = std::make_shared<ManualClock>();
    Scheduler scheduler(clock);
    FakeDeviceServices fake(&scheduler);
    std::vector<QString> events;
    fake.pickPhoto(
        [&](std::optional<MediaPromise> p) { events.push_back(QStringLiteral("pick ") + p->file); });
    fake.decode(MediaPromise::fromFile(QStringLiteral("x.jpg")), [&](DecodeResult r) {
        events.push_back(r.ok() ? QStringLiteral("decoded")
                                : QStringLiteral("failed %1").arg(r.error.errorId));
    });
    fake.captureStill([&](std::optional<MediaPromise> p) {
        events.push_back(p ? QStringLiteral("taken") : QStringLiteral("cancelled"));
    });
    // Nothing was scripted, so each of the three requests sits in the queue for its own kind.
    EXPECT_EQ(fake.waitingPicks(), 1);
    EXPECT_EQ(fake.waitingDecodes(), 1);
    EXPECT_EQ(fake.waitingCaptures(), 1);
    EXPECT_TRUE(fake.finishPick(MediaPromise::fromFile(QStringLiteral("b.jpg"))));
    EXPECT_FALSE(fake.finishPick(std::nullopt)); // nothing waits any more

    // The 7 is the error number that the decode callback turns into the text "failed 7".
    EXPECT_TRUE(
        fake.finishDecode(DecodeResult::failure({7, QStringLiteral("bad"), QStringLiteral("bad file")})));
    EXPECT_TRUE(fake.finishCapture(std::nullopt));
    // The only decode was finished above, so this call finds nothing waiting and must not add a
    // second event.
    EXPECT_FALSE(fake.finishDecode(DecodeResult::failure({})));
    EXPECT_EQ(events.size(), 0u); // queued on the scheduler
    scheduler.advance(0);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], QStringLiteral("pick b.jpg"));
    EXPECT_EQ(events[1], QStringLiteral("failed 7"));
    EXPECT_EQ(events[2], QStringLiteral("cancelled"));
    ASSERT_EQ(fake.calls().decodes.size(), 1u);
    EXPECT_EQ(fake.calls().decodes[0].file, QStringLiteral("x.jpg"));
}

TEST(FakeDeviceServices, CanDecodeRealFilesAtOnce) {
    FakeDeviceServices fake;
    // Makes the fake run real files through decoding instead of leaving the requests waiting, so
    // good and bad files both give true results.
    fake.answers.decodeFiles = true;
    std::vector<DecodeResult> results;
    fake.decode(MediaPromise::fromFile(photo("rocket.jpg")), [&](DecodeResult r) { results.push_back(r); });
    fake.decode(MediaPromise::fromFile(photo("not_an_image.jpg")),
                [&](DecodeResult r) { results.push_back(r); });
    ASSERT_EQ(results.size(), 2u);
    ASSERT_TRUE(results[0].ok());
    EXPECT_EQ(results[0].bitmap->width(), 640);
    EXPECT_EQ(results[1].error.errorId, ImageDecoder::kUnknownFormat);
}

TEST(FakeDeviceServices, RecordsOutputAndAppliesTheLinkPolicy) {
    FakeDeviceServices fake;
    // One scripted failure for two requests: the first takes it, and the second finds the list
    // empty and succeeds.
    fake.answers.cameraRollAnswers.push_back(Status::failure(QStringLiteral("album full")));
    auto bitmap = std::make_shared<Bitmap>();
    std::vector<Status> outcomes;
    fake.addToCameraRoll(bitmap, [&](Status s) { outcomes.push_back(s); });
    fake.addToCameraRoll(bitmap, [&](Status s) { outcomes.push_back(s); });
    fake.exportToSavedPhotos(bitmap, 80, [&](Status s) { outcomes.push_back(s); });
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].error(), QStringLiteral("album full"));
    EXPECT_TRUE(outcomes[1].ok());
    EXPECT_TRUE(outcomes[2].ok());
    EXPECT_EQ(fake.calls().cameraRoll.size(), 2u);
    ASSERT_EQ(fake.calls().exports.size(), 1u);
    // The second half of a recorded export is the 80 passed in the request.
    EXPECT_EQ(fake.calls().exports[0].second, 80);

    EXPECT_TRUE(fake.openLink(QUrl(QStringLiteral("market://details?id=com.example"))).ok());
    EXPECT_FALSE(fake.openLink(QUrl(QStringLiteral("file:///etc/passwd"))).ok());
    // The scripted answer replaces the result of a link that the policy lets through.
    fake.answers.openLinkAnswer = Status::failure(QStringLiteral("no browser"));
    EXPECT_EQ(fake.openLink(QUrl(QStringLiteral("https://example.com"))).error(),
              QStringLiteral("no browser"));
    // The market link and the https link both count as opened, although the latter was answered
    // with a failure; the file link appears only among the refused ones.
    EXPECT_EQ(fake.calls().openedLinks.size(), 2u);
    EXPECT_EQ(fake.calls().refusedLinks.size(), 1u);

    fake.requestGarbageCollection();
    EXPECT_EQ(fake.calls().garbageCollections, 1);
}

TEST(FakeDeviceServices, AnswersScheduledBeforeItsDestructionAreDropped) {
    auto clock = std::make_shared<ManualClock>();
    Scheduler scheduler(clock);
    int calls = 0;
    {
        FakeDeviceServices fake(&scheduler);
        // The answer is scripted, so it is already queued on the scheduler when the fake is
        // destroyed; running the scheduler afterwards must not call back.
        fake.answers.picks.push_back(std::nullopt);
        fake.pickPhoto([&](std::optional<MediaPromise>) { ++calls; });
    }
    scheduler.advance(0);
    EXPECT_EQ(calls, 0);
}
