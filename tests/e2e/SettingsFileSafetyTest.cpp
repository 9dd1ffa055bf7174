#include "AppRun.h"

#include "app/controller/SettingsCommand.h"
#include "app/lib/components/Toaster.h"
#include "app/lib/utils/UnreadableFile.h"
#include "support/FullDisk.h"
#include "support/LogCapture.h"
#include "support/SettingsFileSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using e2e::AppRun;

// The app starting over a settings file it cannot use, and saving where it
// cannot write: nothing of the user's is lost, and they are told.
class SettingsFileSafetyTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(storage.isValid() && elsewhere.isValid()); }

    QString settingsPath() const { return QDir(storage.path()).filePath(app::SettingsCommand::FILE_NAME); }
    // The files set aside in the storage folder.
    QStringList setAside() const {
        return QDir(storage.path())
            .entryList({app::SettingsCommand::FILE_NAME + app::UnreadableFile::kMarker + u'*'},
                       QDir::AllEntries | QDir::System | QDir::Hidden);
    }
    QString asidePath(const QString& name) const { return QDir(storage.path()).filePath(name); }

    // After the start-up: help shown as on a first run, no install report
    // (a file was there), and the help's save wrote a fresh regular file.
    void expectAFreshStart(const AppRun& run, const support::LogCapture& log) const {
        EXPECT_TRUE(run.helpShown());
        EXPECT_TRUE(log.startingWith(QStringLiteral("[Analytics] Event: Install")).isEmpty());
        EXPECT_EQ(
            log.startingWith(QStringLiteral("[Settings] The unreadable settings file is kept as ")).size(),
            1);
        const QFileInfo fresh(settingsPath());
        // Checked first: reading a FIFO left in place would wait for a writer.
        ASSERT_TRUE(fresh.isFile() && !fresh.isSymLink());
        const auto stored = support::readSettingsFile(settingsPath());
        ASSERT_TRUE(stored.ok()) << stored.error().toStdString();
        EXPECT_EQ(stored->welcomeCount, 1);
    }

    QTemporaryDir storage;
    QTemporaryDir elsewhere;
};

TEST_F(SettingsFileSafetyTest, ACorruptFileIsKeptAsideWithItsBytesAndAFreshOneWritten) {
    const QByteArray good = support::settingsFileWith(5, 2);
    const QByteArray corrupt = good.first(good.size() - 7);
    support::writeFileBytes(settingsPath(), corrupt);
    support::LogCapture log;
    const AppRun run(storage.path());

    expectAFreshStart(run, log);
    const QStringList aside = setAside();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(support::fileBytes(asidePath(aside[0])), corrupt);
}

TEST_F(SettingsFileSafetyTest, ALinkedFileIsKeptAsideAsALinkAndItsTargetIsUntouched) {
    const QString notes = elsewhere.filePath(QStringLiteral("notes.txt"));
    const QByteArray words = "a user's text, which is no settings file\n";
    support::writeFileBytes(notes, words);
    ASSERT_TRUE(QFile::link(notes, settingsPath()));
    support::LogCapture log;
    {
        AppRun run(storage.path());
        expectAFreshStart(run, log);
        // The strokes' saves of a whole session go to the fresh file too.
        run.closeHelp();
        run.stage.advance(2200);
        run.stage.drag(QPointF(300, 384), QPointF(700, 384), 20);
        run.stage.advance(2);
    }
    EXPECT_EQ(support::fileBytes(notes), words) << "byte for byte";
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"notes.txt"});
    const QStringList aside = setAside();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(asidePath(aside[0])).symLinkTarget(), notes);
    EXPECT_FALSE(QFileInfo(settingsPath()).isSymLink());
}

TEST_F(SettingsFileSafetyTest, AFifoIsKeptAsideWithoutWaitingForIt) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(settingsPath()).constData(), 0600), 0);
    support::LogCapture log;
    // A start-up that opened the FIFO to read it would wait here for a writer.
    const AppRun run(storage.path());

    expectAFreshStart(run, log);
    EXPECT_EQ(log.linesContaining(QStringLiteral("is a FIFO")).size(), 1);
    const QStringList aside = setAside();
    ASSERT_EQ(aside.size(), 1);
    struct stat moved {};
    ASSERT_EQ(::lstat(QFile::encodeName(asidePath(aside[0])).constData(), &moved), 0);
    EXPECT_TRUE(S_ISFIFO(moved.st_mode));
}

TEST_F(SettingsFileSafetyTest, AStrokeThatCannotBeSavedIsToldOnceAndEveryFailureLogged) {
    AppRun run(storage.path());
    run.closeHelp();
    run.stage.advance(2200); // the sample photo has faded to grey
    const app::Toaster& toaster = *run.view().toaster();
    ASSERT_EQ(toaster.toastMessage()->parent(), nullptr) << "no toast yet";

    support::LogCapture log;
    support::FullDisk disk(support::FullDiskKind::ShortWrite, 16);
    run.stage.drag(QPointF(300, 384), QPointF(700, 384), 20);
    run.stage.advance(2);
    EXPECT_EQ(log.startingWith(QStringLiteral("[Settings] Save failed: ")).size(), 1);
    EXPECT_EQ(toaster.messageText()->text(),
              QStringLiteral("Your edits cannot be kept: the storage folder is full."));
    EXPECT_EQ(toaster.toastMessage()->parent(), &toaster);

    // The toast goes; the next failing stroke is only logged.
    run.stage.advance(2500);
    ASSERT_EQ(toaster.toastMessage()->parent(), nullptr);
    run.stage.drag(QPointF(300, 300), QPointF(700, 300), 20);
    run.stage.advance(2);
    EXPECT_EQ(log.startingWith(QStringLiteral("[Settings] Save failed: ")).size(), 2);
    EXPECT_EQ(toaster.toastMessage()->parent(), nullptr) << "told once";
    EXPECT_EQ(run.model()->historyList().size(), 3u) << "both strokes were painted";
}

} // namespace
