/*
 * Checks that UnreadableFile::setAside() renames whatever is at a path to a neighbour carrying a
 * time stamp, and returns the new path or an error. The fixture supplies a fresh folder and a
 * fixed time, so the new names can be written out in full. Besides plain files, the tests put a
 * link and a FIFO at the path.
 */
#include "app/lib/utils/UnreadableFile.h"

#include "support/SettingsFileSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using app::UnreadableFile;

class UnreadableFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString file(const QString& name = QStringLiteral("data.dat")) const { return folder.filePath(name); }
    // The System flag is needed for FIFOs and links to nothing, which QDir otherwise leaves out on
    // Unix.
    QStringList entries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // Appears in the names as 20270103-174353: year, month and day, then hours, minutes and
    // seconds.
    const QDateTime when{QDate(2027, 1, 3), QTime(17, 43, 53)};
    QTemporaryDir folder;
};

TEST_F(UnreadableFileTest, MovesTheFileBesideItselfUnderTheTimeItWasSetAside) {
    support::writeFileBytes(file(), "broken");
    const auto aside = UnreadableFile::setAside(file(), when);
    ASSERT_TRUE(aside.ok()) << aside.error().toStdString();
    EXPECT_EQ(*aside, file(QStringLiteral("data.dat.unreadable-20270103-174353")));
    EXPECT_EQ(support::fileBytes(*aside), "broken");
    EXPECT_EQ(entries(), QStringList{"data.dat.unreadable-20270103-174353"});
}

TEST_F(UnreadableFileTest, NeverReplacesAFileSetAsideBefore) {
    // The same path and second come up three times, so the stamp alone would clash; the later
    // files get -2 and -3.
    for (const char* bytes : {"first", "second", "third"}) {
        support::writeFileBytes(file(), bytes);
        ASSERT_TRUE(UnreadableFile::setAside(file(), when).ok());
    }
    EXPECT_EQ(support::fileBytes(file(QStringLiteral("data.dat.unreadable-20270103-174353"))), "first");
    EXPECT_EQ(support::fileBytes(file(QStringLiteral("data.dat.unreadable-20270103-174353-2"))), "second");
    EXPECT_EQ(support::fileBytes(file(QStringLiteral("data.dat.unreadable-20270103-174353-3"))), "third");
    EXPECT_EQ(entries().size(), 3);
}

TEST_F(UnreadableFileTest, ALinkIsRenamedItselfAndWhatItPointsToStays) {
    support::writeFileBytes(file(QStringLiteral("notes.txt")), "the user's notes");
    ASSERT_TRUE(QFile::link(file(QStringLiteral("notes.txt")), file()));
    const auto aside = UnreadableFile::setAside(file(), when);
    ASSERT_TRUE(aside.ok()) << aside.error().toStdString();
    EXPECT_TRUE(QFileInfo(*aside).isSymLink());
    EXPECT_EQ(QFileInfo(*aside).symLinkTarget(), file(QStringLiteral("notes.txt")));
    EXPECT_EQ(support::fileBytes(file(QStringLiteral("notes.txt"))), "the user's notes");
    // exists() follows links and is false for one that points to nothing, so isSymLink() is asked
    // too.
    EXPECT_FALSE(QFileInfo(file()).exists() || QFileInfo(file()).isSymLink());
}

TEST_F(UnreadableFileTest, AFifoIsRenamedWithoutBeingOpened) {
    // Opening a FIFO for reading normally waits for a writer, so a setAside() that opened it could
    // hang this test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
    const auto aside = UnreadableFile::setAside(file(), when);
    ASSERT_TRUE(aside.ok()) << aside.error().toStdString();
    struct stat moved {};
    // lstat describes the entry itself, without opening it.
    ASSERT_EQ(::lstat(QFile::encodeName(*aside).constData(), &moved), 0);
    EXPECT_TRUE(S_ISFIFO(moved.st_mode));
    EXPECT_EQ(entries().size(), 1);
}

TEST_F(UnreadableFileTest, NothingToSetAsideSaysSo) {
    // The folder is still empty here, so the rename has no source and the error names the path.
    const auto aside = UnreadableFile::setAside(file(), when);
    ASSERT_FALSE(aside.ok());
    EXPECT_TRUE(aside.error().startsWith(QStringLiteral("cannot rename ") + file()))
        << aside.error().toStdString();
    EXPECT_TRUE(entries().isEmpty());
}

} // namespace
