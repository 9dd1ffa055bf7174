/*
 * Starts the whole app over a prepared settings file and checks when the welcome view offers to
 * continue the last edit, and what a press on that button restores. The stored session comes
 * either from a real earlier run that paints a stroke or from a hand-built one written by store().
 * The two sides meet in the storage folder, so the settings must be written before the AppRun
 * under test is built. The tests then move the clock by hand: a second until the welcome view
 * shows, the press, and the wait for the load. Model, canvas mask and log lines are compared with
 * the stored session.
 */
#include "AppRun.h"

#include "app/controller/SettingsCommand.h"
#include "app/data/FilterTypes.h"
#include "app/data/SaveData.h"
#include "app/events/LoadImageEvent.h"
#include "support/LogCapture.h"
#include "support/SettingsFileSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

using e2e::AppRun;

platform::BitmapPtr bitmapOf(const app::RawBitmapData& raw) {
    auto made = raw.bitmapData();
    // The message is built only when the check fails, so error() is not called on a good result.
    EXPECT_TRUE(made.ok()) << made.error().toStdString();
    // A failed conversion is already recorded above; callers still have to assert the pointer
    // before they read pixels from it.
    return made.ok() ? *made : nullptr;
}

// A mask of the given size: opaque red on its left `fraction`, clear elsewhere.
app::RawBitmapData leftMask(int width, int height, double fraction) {
    auto made = platform::Bitmap::createShared(width, height, true, 0);
    EXPECT_TRUE(made.ok());
    // The cast drops any fraction: 300 × 0.5 gives 150, so columns 0 to 149 are painted and 150 to
    // 299 stay clear.
    const int edge = static_cast<int>(width * fraction);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < edge; ++x)
            (*made)->setPixel32(x, y, 0xFFFF1E1Eu);
    return app::RawBitmapData(**made);
}

// "Continue" on the welcome view: the last run's edit, put back on a press.
class ResumeSessionTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folders and photo.
        ASSERT_TRUE(storage.isValid() && files.isValid());
        ASSERT_TRUE(e2e::writePhoto(photo, 900, 700));
    }

    QString file(const char* name) const { return QDir(files.path()).filePath(QLatin1String(name)); }
    QString settingsPath() const { return QDir(storage.path()).filePath(app::SettingsCommand::FILE_NAME); }

    // A later run's settings file holding `session`.
    void store(const app::SessionData& session) {
        app::SaveData data;
        // One run already counted: the next start then shows the welcome view rather than the
        // first run's help.
        data.welcomeCount = 1;
        data.sessionList = {session};
        support::writeFileBytes(settingsPath(), support::settingsFileOf(data));
    }
    // A session that is fit to be continued. Tests either store it as it is or break one part of
    // it first; its 0.9 colour and SEPIA filter are the values later checks look for to tell a
    // restored edit from a fresh one.
    app::SessionData resumable() const {
        app::SessionData session;
        session.imageFile = photo;
        session.rawMask = leftMask(300, 200, 0.5);
        session.blur = 0.25;
        session.color = 0.9;
        session.contrast = 0.75;
        session.filter = app::FilterTypes::SEPIA;
        session.hardness = 0.1;
        session.tint = 0.3;
        return session;
    }

    // Paints on `photo` in a run of its own and leaves that run's session in
    // the settings file, with options away from their defaults.
    app::SessionData paintInAnEarlierRun() {
        AppRun run(storage.path(), photo);
        run.closeHelp();
        run.waitForTheLoad();
        // The ASSERT macros need a function that returns void, so this helper records its failures
        // with EXPECT and carries on.
        EXPECT_TRUE(run.model()->sourceData());
        run.stage.advance(2100);
        app::MainModel& model = *run.model();
        // The options are set before the stroke, so the session saved after it carries them. Each
        // value is expected again, number for number, by the first test.
        model.setCurrentColor(0.8);
        model.setCurrentTint(0.2);
        model.setCurrentContrast(0.7);
        model.setCurrentFilter(app::FilterTypes::VINTAGE);
        model.setCurrentHardness(0.3);
        model.setCurrentBlur(0.05);
        run.stage.drag(QPointF(250, 300), QPointF(700, 420), 30);
        run.stage.advance(2);
        // Read while this run is still alive, so the session comes from the save that follows the
        // stroke and not from anything done at shutdown.
        const auto saved = support::readSettingsFile(settingsPath());
        EXPECT_TRUE(saved.ok());
        // An empty session has no mask, so the callers' ASSERT on rawMask stops them here instead
        // of letting them compare against nothing.
        if (!saved.ok() || saved->sessionList.isEmpty()) return {};
        return saved->sessionList.front();
    }

    void pressContinue(AppRun& run) {
        // A fatal failure returns from this helper alone; the calling test records it and goes on
        // with its next line.
        ASSERT_TRUE(run.welcome().continueButton());
        run.tapCentreOf(*run.welcome().continueButton());
    }

    QTemporaryDir storage;
    QTemporaryDir files;
    // Must stay below `files`: members are initialised in the order they are declared, and file()
    // reads files.path().
    const QString photo = file("holiday.png");
};

TEST_F(ResumeSessionTest, ContinueOpensThePhotoAndPutsBackItsMaskAndOptionsWithUndoOff) {
    // The earlier run is destroyed when the helper returns, so two apps never work on the same
    // storage at once.
    const app::SessionData stored = paintInAnEarlierRun();
    ASSERT_EQ(stored.imageFile, photo);
    ASSERT_TRUE(stored.rawMask);

    AppRun run(storage.path());
    EXPECT_FALSE(run.helpShown());
    run.stage.advance(1000);
    ASSERT_TRUE(run.welcomeShown());
    ASSERT_TRUE(run.welcome().continueButton());
    EXPECT_EQ(run.welcome().continueButton()->label(), QStringLiteral("Continue"));
    EXPECT_EQ(run.welcome().continueButton()->parent(), &run.welcome());
    EXPECT_GT(run.welcome().continueButton()->getBounds(&run.welcome()).top(),
              run.welcome().picture()->getBounds(&run.welcome()).bottom())
        << "under the picture's text";
    const QRectF shown = run.welcome().getBounds(nullptr);
    // Half of a 1024 × 768 window is 512 and 384; the bounds include the button, so picture and
    // button are centred as one block.
    EXPECT_NEAR(shown.center().x(), 512, 1) << "centred with its button";
    EXPECT_NEAR(shown.center().y(), 384, 1);
    EXPECT_FALSE(run.model()->sourceData()) << "nothing restored before the press";

    pressContinue(run);
    run.waitForTheLoad();
    app::MainModel& model = *run.model();
    ASSERT_TRUE(model.sourceData());
    EXPECT_EQ(model.sourceData()->width(), 900);
    EXPECT_EQ(model.currentImage, photo);
    EXPECT_FALSE(run.welcomeShown());

    // The mask is the stored one, pixel for pixel: the window is the same size.
    const auto expected = bitmapOf(*stored.rawMask);
    const auto& mask = run.canvas().maskData();
    ASSERT_TRUE(expected && mask);
    // The sizes must agree before the loop, which uses the mask's coordinates to read the expected
    // bitmap as well.
    ASSERT_EQ(QSize(mask->width(), mask->height()), QSize(expected->width(), expected->height()));
    int painted = 0;
    for (int y = 0; y < mask->height(); ++y)
        for (int x = 0; x < mask->width(); ++x) {
            ASSERT_EQ(mask->getPixel32(x, y), expected->getPixel32(x, y)) << x << ", " << y;
            // The top byte of a pixel is its alpha, and 255 is fully opaque. Without this count
            // two blank masks would also match pixel for pixel.
            if ((mask->getPixel32(x, y) >> 24) == 255) ++painted;
        }
    EXPECT_GT(painted, 100) << "the stroke is in it";

    EXPECT_DOUBLE_EQ(model.currentColor(), 0.8);
    EXPECT_DOUBLE_EQ(model.currentTint(), 0.2);
    EXPECT_DOUBLE_EQ(model.currentContrast(), 0.7);
    EXPECT_EQ(model.currentFilter(), app::FilterTypes::VINTAGE);
    EXPECT_DOUBLE_EQ(model.currentHardness(), 0.3);
    EXPECT_DOUBLE_EQ(model.currentBlur(), 0.05);
    EXPECT_EQ(run.canvas().currentFilter(), app::FilterTypes::VINTAGE) << "the canvas follows the model";

    // The single entry is the restored state itself, so there is nothing before it to step back
    // to.
    EXPECT_EQ(model.historyList().size(), 1u);
    EXPECT_FALSE(model.undoEnabled()) << "undo never goes back past the restored state";
    EXPECT_FALSE(model.redoEnabled());
    // Called directly although undo is disabled: the step back must leave the restored mask in
    // place, sampled here at its corner.
    model.previousHistory();
    EXPECT_EQ(run.canvas().maskData()->getPixel32(0, 0), expected->getPixel32(0, 0));
}

TEST_F(ResumeSessionTest, OnAWindowOfAnotherSizeTheMaskIsScaledSmoothlyToTheCanvassMaskSize) {
    const app::SessionData stored = paintInAnEarlierRun();
    ASSERT_TRUE(stored.rawMask);
    // The stroke was saved from the default window; this run opens at 800 × 600, so the stored
    // mask no longer fits pixel for pixel.
    AppRun run(storage.path(), {}, 800, 600);
    run.stage.advance(1000);
    pressContinue(run);
    run.waitForTheLoad();
    ASSERT_TRUE(run.model()->sourceData());

    const auto source = bitmapOf(*stored.rawMask);
    const auto& mask = run.canvas().maskData();
    ASSERT_TRUE(source && mask);
    EXPECT_NE(mask->width(), source->width()) << "a smaller window, a smaller mask";
    // Each pixel lies within the stored pixels around the point it samples.
    const double sx = double(source->width()) / mask->width();
    const double sy = double(source->height()) / mask->height();
    int painted = 0;
    for (int y = 0; y < mask->height(); ++y)
        for (int x = 0; x < mask->width(); ++x) {
            // Maps pixel centre to pixel centre. With a ratio of 1.25, column 2 samples 2.5 × 1.25
            // - 0.5 = 2.625, which lies between the stored columns 2 and 3.
            const double u = (x + 0.5) * sx - 0.5;
            const double v = (y + 0.5) * sy - 0.5;
            // At the border the sample point can fall outside the bitmap: a ratio of 0.8 puts
            // column 0 at -0.1, whose floor of -1 is pulled back to 0.
            const int x0 = std::clamp(static_cast<int>(std::floor(u)), 0, source->width() - 1);
            const int y0 = std::clamp(static_cast<int>(std::floor(v)), 0, source->height() - 1);
            int low = 255;
            int high = 0;
            for (const int dy : {0, 1})
                for (const int dx : {0, 1}) {
                    // The right and lower neighbours are held at the last column and row, so a
                    // sample at the edge uses the edge pixel twice.
                    const int alpha =
                        static_cast<int>(source->getPixel32(std::min(x0 + dx, source->width() - 1),
                                                            std::min(y0 + dy, source->height() - 1)) >>
                                         24);
                    low = std::min(low, alpha);
                    high = std::max(high, alpha);
                }
            const int alpha = static_cast<int>(mask->getPixel32(x, y) >> 24);
            // One step of slack on each side allows for rounding. Where all four stored neighbours
            // are 255 the result must be at least 254, and where all are 0 at most 1.
            ASSERT_GE(alpha, low - 1) << x << ", " << y;
            ASSERT_LE(alpha, high + 1) << x << ", " << y;
            if (alpha == 255) ++painted;
        }
    EXPECT_GT(painted, 50);
    EXPECT_FALSE(run.model()->undoEnabled());
}

TEST_F(ResumeSessionTest, ContinueIsOfferedOnlyForAReadablePhotoThatWasOpenedAndAWholeMask) {
    // An ordinary file whose name is later used as a folder in a path, so the photo below it
    // cannot be reached.
    QFile notFolder(file("was-a-folder"));
    ASSERT_TRUE(notFolder.open(QIODevice::WriteOnly));
    notFolder.close();
    struct Case {
        const char* name;
        // Changes one thing in an otherwise resumable session, so a missing button can be put down
        // to that change.
        std::function<void(app::SessionData&)> spoil;
        QString why; // in the one log line that says why
    };
    const Case cases[] = {
        {"the photo is gone", [&](app::SessionData& s) { s.imageFile = file("gone.png"); }, "is gone"},
        {"its folder is now a file",
         [&](app::SessionData& s) { s.imageFile = file("was-a-folder") + "/holiday.png"; },
         "can no longer be read"},
        {"the photo is a folder", [&](app::SessionData& s) { s.imageFile = files.path(); },
         "not a photo file"},
        {"no photo", [](app::SessionData& s) { s.imageFile = QString(); }, "names no photo"},
        {"no mask", [](app::SessionData& s) { s.rawMask.reset(); }, "holds no mask"},
        {"a mask short of bytes", [](app::SessionData& s) { s.rawMask->bytes.chop(4); },
         "[Settings] Session skipped"},
        {"a sample file",
         [](app::SessionData& s) {
             s.imageFile = QStringLiteral(HUVELA_SOURCE_DIR "/assets/screens/Flower.jpg");
         },
         "stood in for the built-in sample"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built afresh for each case, so that no case inherits the damage of the one before.
        app::SessionData session = resumable();
        c.spoil(session);
        store(session);
        // Set up before the app, because the reason is logged while the app starts.
        support::LogCapture log;
        AppRun run(storage.path());
        run.stage.advance(1000);
        ASSERT_TRUE(run.welcomeShown());
        EXPECT_FALSE(run.welcome().continueButton()) << "the welcome view as it always was";
        // A session can be turned down with either phrase, as the mask short of bytes is with the
        // first. Both searches are added up, and the total must be exactly one line.
        const QStringList said = log.linesContaining(QStringLiteral("[Settings] Session skipped")) +
                                 log.linesContaining(QStringLiteral("No edit to continue"));
        ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
        EXPECT_TRUE(said.front().contains(c.why)) << said.front().toStdString();
    }
}

TEST_F(ResumeSessionTest, AFolderThatCanNoLongerBeReadHidesContinue) {
    // Permission bits do not stop root, so the folder below would stay readable and the test would
    // prove nothing.
    if (geteuid() == 0) GTEST_SKIP() << "the superuser reads every folder";
    const QString locked = file("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString inside = QDir(locked).filePath(QStringLiteral("holiday.png"));
    ASSERT_TRUE(e2e::writePhoto(inside, 40, 30));
    app::SessionData session = resumable();
    session.imageFile = inside;
    store(session);
    // Clears every permission, including the one to enter the folder. The photo and the settings
    // have to be written before this.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    support::LogCapture log;
    {
        AppRun run(storage.path());
        run.stage.advance(1000);
        EXPECT_FALSE(run.welcome().continueButton());
    }
    // Lets the temporary folder be deleted again. The check in the block above is an EXPECT, so
    // this line is reached even when that check fails.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(log.linesContaining(QStringLiteral("can no longer be read")).size(), 1);
}

TEST_F(ResumeSessionTest, WithoutThePressNothingIsPutBack) {
    store(resumable());
    AppRun run(storage.path());
    run.stage.advance(1000);
    ASSERT_TRUE(run.welcome().continueButton());
    run.stage.advance(5000);
    EXPECT_FALSE(run.model()->sourceData());

    // The user opens the same photo from the library instead: a fresh edit.
    run.device.answers.picks.push_back(platform::MediaPromise::fromFile(photo));
    app::LoadImageEvent pick(app::LoadImageEvent::LIBRARY);
    // The answer is queued on the device beforehand, so the request sent here finds a photo to
    // load.
    run.huvela->context().eventBus().dispatchEvent(pick);
    run.waitForTheLoad();
    app::MainModel& model = *run.model();
    ASSERT_TRUE(model.sourceData());
    // A session put back by mistake would show here as colour 0.9, blur 0.25 and the SEPIA filter.
    EXPECT_DOUBLE_EQ(model.currentColor(), app::MainModel::DEFAULT_COLOR);
    EXPECT_DOUBLE_EQ(model.currentBlur(), app::MainModel::DEFAULT_BLUR);
    EXPECT_EQ(model.currentFilter(), app::FilterTypes::NORMAL);
    const auto& mask = *run.canvas().maskData();
    // Every seventh pixel in both directions is enough: the stored mask covers the whole left
    // half, so the grid could not miss it.
    for (int y = 0; y < mask.height(); y += 7)
        for (int x = 0; x < mask.width(); x += 7)
            ASSERT_EQ(mask.getPixel32(x, y) >> 24, 0u) << "an empty mask at " << x << ", " << y;
    EXPECT_FALSE(run.welcomeShown());
}

TEST_F(ResumeSessionTest, APhotoThatNoLongerDecodesGetsTheFailureDialogAndNothingIsPutBack) {
    store(resumable());
    AppRun run(storage.path());
    run.stage.advance(1000);
    ASSERT_TRUE(run.welcome().continueButton());
    // Overwritten after the start: still a readable file, no longer a picture.
    QFile spoilt(photo);
    // WriteOnly empties the file on opening, so nothing of the old picture is left behind the new
    // text.
    ASSERT_TRUE(spoilt.open(QIODevice::WriteOnly));
    spoilt.write("no picture here");
    // Closing flushes the text to disk before the press makes the app read the file.
    spoilt.close();

    pressContinue(run);
    run.waitForTheLoad();
    EXPECT_TRUE(run.failureShown());
    EXPECT_FALSE(run.model()->sourceData());
    // The stored options must wait for a successful load; SEPIA and 0.9 in the model would mean
    // they were applied ahead of it.
    EXPECT_NE(run.model()->currentFilter(), app::FilterTypes::SEPIA);
    EXPECT_NE(run.model()->currentColor(), 0.9);
    EXPECT_TRUE(run.model()->historyList().empty());
}

TEST_F(ResumeSessionTest, ASecondPressWhileThePhotoOpensDoesNothing) {
    store(resumable());
    AppRun run(storage.path());
    run.stage.advance(1000);
    pressContinue(run);
    // Moves the clock just a little, so the second press comes while the first one's load is still
    // under way.
    run.stage.advance(1);
    pressContinue(run);
    run.waitForTheLoad();
    // Two presses, yet one pick and one decode: the second must not start another load beside the
    // first.
    EXPECT_EQ(run.device.calls().picks, 1);
    EXPECT_EQ(run.device.calls().decodes.size(), 1u);
    ASSERT_TRUE(run.model()->sourceData());
    EXPECT_DOUBLE_EQ(run.model()->currentColor(), 0.9);
    EXPECT_EQ(run.model()->currentFilter(), app::FilterTypes::SEPIA);
}

} // namespace
