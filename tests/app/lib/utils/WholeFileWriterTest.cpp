/*
 * Checks that a file is replaced either completely or not at all. Each test writes a known run of
 * bytes, then compares the file's content and the folder's listing with what they should be after
 * success or failure. Failures come from a simulated full disk in three kinds and, where the
 * machine allows it, from a real small file system. The same listing shows both that the old file
 * is still there and that no helper file remains.
 */
#include "app/lib/utils/WholeFileWriter.h"

#include "support/FullDisk.h"
#include "support/SettingsFileSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using app::WholeFileWriter;
using support::FullDisk;
using support::FullDiskKind;

// One repeated letter per version, 'a' for the old content and 'b' for the new, so a mixture of
// the two would be easy to recognise.
QByteArray bytesOf(qsizetype size, char fill) {
    return QByteArray(size, fill);
}

class WholeFileWriterTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString file() const { return folder.filePath(QStringLiteral("data.dat")); }
    // Includes hidden files, because a leftover temporary file may have a dotted name.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir folder;
};

TEST_F(WholeFileWriterTest, ReplacesTheFileWhole) {
    // The old content is put there without the writer, so the test does not rely on the code it
    // checks for its starting point.
    support::writeFileBytes(file(), bytesOf(100, 'a'));
    ASSERT_TRUE(WholeFileWriter::write(file(), bytesOf(9000, 'b')).ok());
    EXPECT_EQ(support::fileBytes(file()), bytesOf(9000, 'b'));
    EXPECT_EQ(files(), QStringList{"data.dat"});
}

class FullDiskTest : public WholeFileWriterTest, public testing::WithParamInterface<FullDiskKind> {};

TEST_P(FullDiskTest, LeavesThePreviousFileWholeAndSaysSo) {
    const QByteArray before = bytesOf(100, 'a');
    support::writeFileBytes(file(), before);
    // Declared outside the block so that the status can be read after the disk's limit has been
    // lifted.
    platform::Status written;
    {
        FullDisk disk(GetParam(), 4096);
        written = WholeFileWriter::write(file(), bytesOf(9000, 'b'));
    }
    ASSERT_FALSE(written.ok());
    // The message must name the file. Only its beginning is compared, which leaves the system's
    // own reason free to vary.
    EXPECT_TRUE(written.error().startsWith(QStringLiteral("cannot write ") + file()))
        << written.error().toStdString();
    EXPECT_EQ(support::fileBytes(file()), before);
    EXPECT_EQ(files(), QStringList{"data.dat"}) << "no half-written file is left beside it";
}

TEST_P(FullDiskTest, MakesNoFileWhereThereWasNone) {
    // Here the limit stays on until the end of the test; listing the folder needs no space.
    FullDisk disk(GetParam(), 4096);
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

    // The old 8000 bytes must stay until the new file is complete, so the 12000 new ones have to
    // fit beside them and do not. A writer that emptied the old file first would have had room,
    // but would have lost it on a failure.
    const platform::Status written = WholeFileWriter::write(file, bytesOf(12000, 'b'));
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(support::fileBytes(file), before);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.dat"});
}

} // namespace
