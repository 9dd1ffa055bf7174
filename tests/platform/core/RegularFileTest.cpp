/*
 * Checks that RegularFile hands out bytes only from regular files within a size limit, and gives a
 * failure kind and a readable reason otherwise. Each test builds what it needs in a temporary
 * folder of its own: plain files, a FIFO, a socket, links. The one-call read and the
 * open-then-readAt route are held to the same refusals, and whyNotReadable must agree with read
 * about the reason.
 */
#include "platform/core/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using platform::RegularFile;
using Failure = RegularFile::Failure;

class RegularFileTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on with a folder that
    // couldn't be made.
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QString path(const QString& name) const { return QDir(root.path()).filePath(name); }

    // Returns the full path. The QFile closes as it leaves scope, which flushes its buffer, so the
    // bytes are in the file before a caller opens it. Writing to the same name again replaces the
    // old content.
    QString written(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return file.fileName();
    }

    // mkfifo fails when the name exists, so a test can call this only once.
    QString fifo() const {
        const QString name = path(QStringLiteral("fifo"));
        EXPECT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
        return name;
    }

    QTemporaryDir root;
};

TEST_F(RegularFileTest, AFileWithinTheLimitIsReadWhole) {
    // The sizes are 0, 1 and exactly the limit of 100,000: an empty file is a success with no
    // bytes, and the limit itself is still allowed.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("x"), QByteArray(100'000, 'a')}) {
        const RegularFile::Read read = RegularFile::read(written(QStringLiteral("f"), bytes), 100'000);
        ASSERT_TRUE(read.ok()) << read.reason.toStdString();
        EXPECT_EQ(read.bytes, bytes);
        EXPECT_TRUE(read.reason.isEmpty());
    }
}

TEST_F(RegularFileTest, AFileOneBytePastTheLimitIsRefused) {
    const RegularFile::Read read =
        RegularFile::read(written(QStringLiteral("f"), QByteArray(1001, 'a')), 1000);
    EXPECT_EQ(read.failure, Failure::TooLarge);
    EXPECT_TRUE(read.bytes.isEmpty());
    // The reason has to state the file's real size, 1001, and not just that a limit was passed.
    EXPECT_TRUE(read.reason.contains(QStringLiteral("1001"))) << read.reason.toStdString();
}

TEST_F(RegularFileTest, WhatIsNotARegularFileIsRefusedAtOnceAndSaysWhatItIs) {
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(path(QStringLiteral("s")));
    // The strict comparison leaves room for the terminating zero, which the zeroed `address`
    // supplies. A temporary path too long for sun_path stops the test here, before memcpy could
    // write past the array.
    ASSERT_LT(static_cast<std::size_t>(socketName.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketName.constData(), static_cast<std::size_t>(socketName.size()));
    // Binding is what creates the socket's entry in the folder, so it must precede the cases that
    // look for it.
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    struct Case {
        QString path;
        QString kind;
    };
    const Case cases[] = {
        {fifo(), QStringLiteral("a FIFO")}, // would block an open that waits for a writer
        {QStringLiteral("/dev/zero"), QStringLiteral("a character device")}, // would never end
        {QStringLiteral("/dev/urandom"), QStringLiteral("a character device")},
        {root.path(), QStringLiteral("a folder")},
        {path(QStringLiteral("s")), QStringLiteral("a socket")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const RegularFile::Read read = RegularFile::read(c.path, 1 << 20);
        EXPECT_EQ(read.failure, Failure::NotRegular);
        EXPECT_TRUE(read.bytes.isEmpty());
        EXPECT_TRUE(read.reason.contains(c.kind)) << read.reason.toStdString();
        EXPECT_EQ(RegularFile::whyNotReadable(c.path), read.reason);
    }
    ::close(socketFd);
}

// A link is judged by what it points to, so being a link neither excuses a FIFO nor rules out a
// plain file.
TEST_F(RegularFileTest, ALinkToARegularFileIsReadAndALinkToAFifoIsRefused) {
    const QString target = written(QStringLiteral("photo"), "bytes");
    ASSERT_TRUE(QFile::link(target, path(QStringLiteral("to-photo"))));
    ASSERT_TRUE(QFile::link(fifo(), path(QStringLiteral("to-fifo"))));
    EXPECT_EQ(RegularFile::read(path(QStringLiteral("to-photo")), 100).bytes, QByteArray("bytes"));
    EXPECT_EQ(RegularFile::read(path(QStringLiteral("to-fifo")), 100).failure, Failure::NotRegular);
}

TEST_F(RegularFileTest, AMissingFileIsToldApartFromOneThatCannotBeRead) {
    // Four ways of not being there count as Missing: no such entry, a missing parent folder, an
    // empty path, and a path that treats a plain file as a folder.
    EXPECT_EQ(RegularFile::read(path(QStringLiteral("none")), 100).failure, Failure::Missing);
    EXPECT_EQ(RegularFile::read(path(QStringLiteral("none/deeper")), 100).failure, Failure::Missing);
    EXPECT_EQ(RegularFile::read(QString(), 100).failure, Failure::Missing);
    const QString plain = written(QStringLiteral("plain"), "x");
    EXPECT_EQ(RegularFile::read(plain + QStringLiteral("/under-a-file"), 100).failure, Failure::Missing);
    // An empty reason means the file can be read.
    EXPECT_TRUE(RegularFile::whyNotReadable(plain).isEmpty());
    EXPECT_FALSE(RegularFile::whyNotReadable(path(QStringLiteral("none"))).isEmpty());
}

} // namespace

TEST_F(RegularFileTest, AnOpenedFileIsReadInPiecesAndRefusedByTheSameRules) {
    const QByteArray bytes("0123456789");
    const RegularFile::OpenOutcome opened = RegularFile::open(written(QStringLiteral("f"), bytes), 10);
    ASSERT_TRUE(opened.ok()) << opened.reason.toStdString();
    EXPECT_EQ(opened.file->size(), 10);
    char piece[8] = {};
    // Offset 3 and count 4 cover bytes 3 to 6. The later read at offset 7 asks for 8 bytes but
    // only 3 remain of the 10, so it returns 3 and fills just the start of `piece`.
    EXPECT_EQ(opened.file->readAt(3, piece, 4), 4);
    EXPECT_EQ(QByteArray(piece, 4), "3456");
    EXPECT_EQ(opened.file->readAt(7, piece, 8), 3); // the file ends first
    EXPECT_EQ(QByteArray(piece, 3), "789");

    // The same ten bytes opened above with a limit of 10 are refused with a limit of 9.
    EXPECT_EQ(RegularFile::open(written(QStringLiteral("g"), bytes), 9).failure, Failure::TooLarge);
    EXPECT_EQ(RegularFile::open(fifo(), 10).failure, Failure::NotRegular);
    EXPECT_EQ(RegularFile::open(root.path(), 10).failure, Failure::NotRegular);
    EXPECT_EQ(RegularFile::open(path(QStringLiteral("missing")), 10).failure, Failure::Missing);
}
