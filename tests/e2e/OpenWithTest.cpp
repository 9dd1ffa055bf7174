/*
 * Starts the app with a photo path, as a desktop's "open with" does, and checks which picture
 * opens, when, and which views appear. The storage folder decides the kind of run: empty, it gives
 * a first run with the help up; with a settings file in it, a later run. That file therefore has
 * to be written before AppRun is constructed. On a first run the path is held back until the help
 * closes, and bad paths must end in the failure dialog with the app still able to load a photo.
 */
#include "AppRun.h"

#include "app/controller/SettingsCommand.h"
#include "app/events/LoadImageEvent.h"
#include "support/SettingsFileSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using e2e::AppRun;

// "huvela PATH": the photo opens through the load command, in the sample's
// place on a first run and at once on later runs.
class OpenWithTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(storage.isValid() && files.isValid());
        // 900 x 700 differs from the sample's 600 x 400, so the size alone tells which picture
        // opened.
        ASSERT_TRUE(e2e::writePhoto(photo, 900, 700));
    }
    // Stores a start count of 1, so the run that follows counts itself as number 2.
    void makeLaterRun() {
        support::writeFileBytes(QDir(storage.path()).filePath(app::SettingsCommand::FILE_NAME),
                                support::settingsFileWith(1, 0));
    }
    QString file(const char* name) const { return QDir(files.path()).filePath(QLatin1String(name)); }

    QTemporaryDir storage;
    QTemporaryDir files;
    // Initialised through file(), which reads the files member, so it has to stay declared below
    // it.
    const QString photo = file("beach.png");
};

TEST_F(OpenWithTest, OnAFirstRunTheHelpComesFirstAndItsCloseOpensThePhotoInsteadOfTheSample) {
    AppRun run(storage.path(), photo);
    ASSERT_TRUE(run.helpShown());
    run.stage.advance(1500);
    EXPECT_FALSE(run.model()->sourceData()) << "nothing opens while the help is up";

    run.closeHelp();
    EXPECT_EQ(run.view().loadingView()->parent(), &run.view()) << "the load command's overlay";
    run.waitForTheLoad();
    const auto& shown = run.model()->sourceData();
    ASSERT_TRUE(shown);
    EXPECT_EQ(QSize(shown->width(), shown->height()), QSize(900, 700))
        << "the photo, not the 600 x 400 sample";
    EXPECT_EQ(run.model()->currentImage, photo);
    // The load still asks for a picture once, as with a picker, and the given file is the answer.
    EXPECT_EQ(run.device.calls().picks, 1) << "answered by the file, no picker";
    EXPECT_FALSE(run.welcomeShown());
    EXPECT_EQ(run.model()->historyList().size(), 1u);
}

TEST_F(OpenWithTest, OnALaterRunThePhotoOpensAtOnceAndNoWelcomeViewWaits) {
    makeLaterRun();
    AppRun run(storage.path(), photo);
    EXPECT_FALSE(run.helpShown());
    run.waitForTheLoad();
    const auto& shown = run.model()->sourceData();
    ASSERT_TRUE(shown);
    EXPECT_EQ(QSize(shown->width(), shown->height()), QSize(900, 700));
    EXPECT_EQ(run.model()->welcomeCount, 2);
    run.stage.advance(2000);
    EXPECT_FALSE(run.welcomeShown());
    EXPECT_EQ(run.welcome().parent(), nullptr) << "the welcome view never came";
    EXPECT_FALSE(run.model()->storedSession) << "nor will it offer to continue";
}

TEST_F(OpenWithTest, WithoutAPhotoTheRunsAreAsBefore) {
    makeLaterRun();
    AppRun run(storage.path());
    // Pins the delay to the exact tick: nothing at 999, the welcome view at 1000.
    run.stage.advance(999);
    EXPECT_FALSE(run.welcomeShown());
    run.stage.advance(1);
    EXPECT_TRUE(run.welcomeShown());
    EXPECT_FALSE(run.welcome().continueButton()) << "no stored edit: the welcome view as it always was";
    EXPECT_FALSE(run.model()->sourceData());
}

TEST_F(OpenWithTest, AFolderAMissingFileANonImageADeviceOrAFifoGetsTheFailureDialogAndTheAppStaysUsable) {
    QFile text(file("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all\n");
    text.close();
    // A FIFO no one writes to: reading it would wait for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("pipe.jpg")).constData(), 0600), 0);
    // notes.png has a picture's name but text inside, so the name can't decide. The two devices
    // never come to an end, so reading them to the end would not return.
    const QString cases[] = {files.path(),     file("missing.jpg"),         file("notes.png"),
                             file("pipe.jpg"), QStringLiteral("/dev/zero"), QStringLiteral("/dev/urandom")};
    for (const bool laterRun : {false, true}) {
        for (const QString& bad : cases) {
            SCOPED_TRACE((laterRun ? "later run, " : "first run, ") + bad.toStdString());
            // A new folder for each case; in a shared one, the settings left by one run could turn
            // the next first run into a later one.
            QTemporaryDir own;
            ASSERT_TRUE(own.isValid());
            if (laterRun)
                support::writeFileBytes(QDir(own.path()).filePath(app::SettingsCommand::FILE_NAME),
                                        support::settingsFileWith(1, 0));
            AppRun run(own.path(), bad);
            // On a first run nothing is loaded until the help closes, so without this there would
            // be no load to wait for.
            if (!laterRun) run.closeHelp();
            run.waitForTheLoad();
            EXPECT_TRUE(run.failureShown());
            EXPECT_FALSE(run.model()->sourceData());
            EXPECT_NE(run.view().loadingView()->parent(), &run.view()) << "the overlay is gone";

            // Usable: the dialog closes and a photo opens.
            app::DialogManager::removeDialogs();
            run.stage.advance(1);
            EXPECT_FALSE(app::DialogManager::isShowing());
            // The picker's answer has to be queued before the event is dispatched, because the
            // load asks for it.
            run.device.answers.picks.push_back(platform::MediaPromise::fromFile(photo));
            app::LoadImageEvent pick(app::LoadImageEvent::LIBRARY);
            run.huvela->context().eventBus().dispatchEvent(pick);
            run.waitForTheLoad();
            ASSERT_TRUE(run.model()->sourceData());
            EXPECT_EQ(run.model()->sourceData()->width(), 900);
        }
    }
}

} // namespace
