/*
 * Checks that WholeFileWriter::write() either replaces a file completely or leaves the path as it
 * was. The tests make the write fail in three ways: a simulated full disk, a small real file
 * system, and something other than a regular file at the path. After a failure they compare the
 * old content, list the folder for leftovers, and look at the kind and text of the returned
 * status.
 */
#include "app/lib/utils/WholeFileWriter.h"

#include "support/FullDisk.h"
#include "support/SettingsFileSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using app::WholeFileWriter;
using support::FullDisk;
using support::FullDiskKind;

QByteArray bytesOf(qsizetype size, char fill) {
    return QByteArray(size, fill);
}

class WholeFileWriterTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString file() const { return folder.filePath(QStringLiteral("data.dat")); }
    // Hidden files are listed so that a half-written temporary file cannot go unnoticed.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir folder;
};

TEST_F(WholeFileWriterTest, ReplacesTheFileWhole) {
    support::writeFileBytes(file(), bytesOf(100, 'a'));
    // The sizes differ, 100 against 9000 bytes, so both a kept old file and a partial new one
    // would show.
    ASSERT_TRUE(WholeFileWriter::write(file(), bytesOf(9000, 'b')).ok());
    EXPECT_EQ(support::fileBytes(file()), bytesOf(9000, 'b'));
    EXPECT_EQ(files(), QStringList{"data.dat"});
}

class FullDiskTest : public WholeFileWriterTest, public testing::WithParamInterface<FullDiskKind> {};

TEST_P(FullDiskTest, LeavesThePreviousFileWholeAndSaysSo) {
    const QByteArray before = bytesOf(100, 'a');
    support::writeFileBytes(file(), before);
    app::WriteStatus written;
    {
        // The 9000 bytes exceed the 4096 given here. The block ends the simulation before the old
        // content is read back.
        FullDisk disk(GetParam(), 4096);
        written = WholeFileWriter::write(file(), bytesOf(9000, 'b'));
    }
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.error().startsWith(QStringLiteral("cannot write ") + file()))
        << written.error().toStdString();
    EXPECT_EQ(support::fileBytes(file()), before);
    EXPECT_EQ(files(), QStringList{"data.dat"}) << "no half-written file is left beside it";
}

TEST_P(FullDiskTest, SaysWhetherTheDiskHadNoRoom) {
    // Unlike in the test above, the disk stays full to the end; nothing after the write needs
    // room.
    FullDisk disk(GetParam(), 4096);
    const app::WriteStatus written = WholeFileWriter::write(file(), bytesOf(9000, 'b'));
    // A write that fails outright says nothing of room.
    EXPECT_EQ(written.kind(), GetParam() == FullDiskKind::FailedWrite ? app::WriteStatus::Failure::NotWritten
                                                                      : app::WriteStatus::Failure::NoRoom)
        << written.error().toStdString();
}

TEST_P(FullDiskTest, MakesNoFileWhereThereWasNone) {
    FullDisk disk(GetParam(), 4096);
    // With no earlier file there is nothing to fall back to, so failure must leave the path empty
    // and not holding the first part.
    EXPECT_FALSE(WholeFileWriter::write(file(), bytesOf(9000, 'b')).ok());
    EXPECT_TRUE(files().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskTest,
                         testing::Values(FullDiskKind::ShortWrite, FullDiskKind::SilentShortWrite,
                                         FullDiskKind::FailedWrite),
                         [](const auto& info) { return std::string(support::toString(info.param)); });

TEST(WholeFileWriterOnASmallFileSystem, AWriteLargerThanTheDiskFailsAndKeepsThePreviousFile) {
    support::SmallFileSystem disk;
    if (!disk.isMounted()) GTEST_SKIP() << disk.why().toStdString();
    const QString file = QDir(disk.path()).filePath(QStringLiteral("data.dat"));
    // 8 KiB taken, 8 KiB free: the new file fits the write buffer but not the disk.
    const QByteArray before = bytesOf(8000, 'a');
    ASSERT_TRUE(WholeFileWriter::write(file, before).ok());

    // 12000 bytes are more than the 8192 free, but would fit in the whole 16384 if the old file
    // were dropped first. Failing here shows that the old file is kept until the new one is
    // complete.
    const app::WriteStatus written = WholeFileWriter::write(file, bytesOf(12000, 'b'));
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(written.kind(), app::WriteStatus::Failure::NoRoom) << written.error().toStdString();
    EXPECT_EQ(support::fileBytes(file), before);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.dat"});
}

// What a path can hold besides a regular file; each is left exactly as it was.
enum class InTheWay { LinkToAFile, LinkToNothing, Fifo, Folder };

// Puts one kind of obstacle at the path before each test and remembers its file status, so that a
// test can show afterwards that the very same entry is still there.
class SomethingInTheWayTest : public WholeFileWriterTest, public testing::WithParamInterface<InTheWay> {
protected:
    void SetUp() override {
        WholeFileWriterTest::SetUp();
        // mkfifo and lstat take the name as bytes in the file system's encoding, not as a QString.
        const QByteArray path = QFile::encodeName(file());
        switch (GetParam()) {
        case InTheWay::LinkToAFile:
            support::writeFileBytes(target(), "the user's notes");
            ASSERT_TRUE(QFile::link(target(), file()));
            break;
        case InTheWay::LinkToNothing:
            ASSERT_TRUE(QFile::link(target(), file()));
            break;
        case InTheWay::Fifo:
            ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
            break;
        case InTheWay::Folder:
            ASSERT_TRUE(QDir().mkdir(file()));
            break;
        }
        // lstat and not stat: it describes the link itself, and it also works when the link points
        // to nothing, where stat would fail.
        ASSERT_EQ(::lstat(path.constData(), &_before), 0);
    }

    QString target() const { return folder.filePath(QStringLiteral("notes.txt")); }

    // Compares the entry with the status taken in SetUp. A failed ASSERT leaves only this helper,
    // not the calling test.
    void expectUntouched() const {
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(file()).constData(), &after), 0);
        // An equal path is not enough: a replaced entry would have the same name but normally
        // another inode number.
        EXPECT_EQ(after.st_ino, _before.st_ino) << "the same entry is at the path";
        EXPECT_EQ(after.st_mode, _before.st_mode);
        if (GetParam() == InTheWay::LinkToAFile) {
            EXPECT_EQ(support::fileBytes(target()), "the user's notes");
        }
        // Writing through the link would have created its target, so the target must still be
        // missing.
        if (GetParam() == InTheWay::LinkToNothing) {
            EXPECT_FALSE(QFileInfo::exists(target()));
        }
        // Only LinkToAFile has a real target in the folder; in the other cases the obstacle is the
        // sole entry.
        const QStringList expected = GetParam() == InTheWay::LinkToAFile
                                         ? QStringList{"data.dat", "notes.txt"}
                                         : QStringList{"data.dat"};
        EXPECT_EQ(QDir(folder.path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  expected)
            << "no new file beside it";
    }

private:
    struct stat _before {};
};

std::string nameOf(InTheWay kind) {
    // Indexed by the enum's value, so the order must match InTheWay. A new kind needs a name here
    // and an entry in the instantiation below.
    const char* const names[] = {"LinkToAFile", "LinkToNothing", "Fifo", "Folder"};
    return names[static_cast<int>(kind)];
}

TEST_P(SomethingInTheWayTest, IsNeitherWrittenThroughNorReplaced) {
    // At 100 bytes room is no issue, so the failure comes from what is at the path, and the kind
    // is NotWritten and not NoRoom.
    const app::WriteStatus written = WholeFileWriter::write(file(), bytesOf(100, 'b'));
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.kind(), app::WriteStatus::Failure::NotWritten);
    EXPECT_TRUE(written.error().startsWith(QStringLiteral("cannot write ") + file()))
        << written.error().toStdString();
    expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(Paths, SomethingInTheWayTest,
                         testing::Values(InTheWay::LinkToAFile, InTheWay::LinkToNothing, InTheWay::Fifo,
                                         InTheWay::Folder),
                         [](const auto& info) { return nameOf(info.param); });

// A link that takes the file's place while the new bytes are written stays,
// and so does what it points to: the rename is looked at again.
TEST_F(WholeFileWriterTest, ALinkMadeDuringTheWriteIsNotReplaced) {
    // The path holds a regular file when the write starts, so a check made only at the start would
    // find nothing wrong.
    support::writeFileBytes(file(), bytesOf(100, 'a'));
    const QString notes = folder.filePath(QStringLiteral("notes.txt"));
    support::writeFileBytes(notes, "the user's notes");
    // Takes the place of the step that writes the bytes. It swaps the file for a link, then writes
    // everything and returns the count, so the writer sees a good write and goes on to the rename.
    WholeFileWriter::setSink([&](QFileDevice& device, QByteArrayView bytes) {
        QFile::remove(file());
        EXPECT_TRUE(QFile::link(notes, file()));
        return device.write(bytes.data(), bytes.size());
    });
    const app::WriteStatus written = WholeFileWriter::write(file(), bytesOf(9000, 'b'));
    // The sink is static and captures locals of this test by reference; left in place it would
    // reach into later tests.
    WholeFileWriter::setSink({});
    EXPECT_FALSE(written.ok());
    EXPECT_TRUE(written.error().contains(QStringLiteral("a link"))) << written.error().toStdString();
    EXPECT_EQ(QFileInfo(file()).symLinkTarget(), notes);
    EXPECT_EQ(support::fileBytes(notes), "the user's notes");
    // Only the link and its target remain, so the new bytes written beside them were removed.
    EXPECT_EQ(files(), (QStringList{"data.dat", "notes.txt"}));
}

} // namespace
