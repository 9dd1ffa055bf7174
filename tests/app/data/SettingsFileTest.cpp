// Settings files that are truncated, corrupt or hostile: reading them fails
// with a reason, never crashes and never takes more than the content limit.
#include "app/data/SaveData.h"
#include "support/SettingsFileSupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <zlib.h>

using app::SaveData;
using app::SessionData;

namespace {

// Files are written and read back through this one registry, so a failing read comes from the
// bytes and not from a difference in known classes.
const platform::AmfClassRegistry& classes() {
    return support::settingsClasses();
}

using support::zlibStream;

// A valid zlib stream of `mebibytes` MiB of zeros, made without ever holding
// them: one MiB deflated and fully flushed gives a segment that can be
// repeated, as a full flush leaves nothing for the next segment to refer to.
QByteArray zerosStream(int mebibytes) {
    const QByteArray zeros(1 << 20, '\0');
    z_stream z{};
    // The negative window size makes deflate write raw blocks without a zlib header or checksum.
    // Both are added by hand below, as the repeated segments need one header and one checksum over
    // everything.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray segment(64 * 1024, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(segment.data());
    z.avail_out = static_cast<uInt>(segment.size());
    // A full flush ends on a byte boundary, which lets the segments be joined with a plain append.
    EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    segment.truncate(segment.size() - z.avail_out);
    QByteArray ending(64, Qt::Uninitialized);
    z.next_out = reinterpret_cast<Bytef*>(ending.data());
    z.avail_out = static_cast<uInt>(ending.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    ending.truncate(ending.size() - z.avail_out);
    deflateEnd(&z);

    const uLong oneMiB = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.constData()),
                                 static_cast<uInt>(zeros.size()));
    // The Adler-32 of joined data follows from the sums of its parts and the length of the second.
    // One MiB of zeros gives 0x00F00001 and two give 0x01E00001: the high half grows by 240 for
    // each MiB, modulo 65521.
    uLong checksum = adler32(0, nullptr, 0);
    QByteArray stream("\x78\xDA", 2);
    for (int i = 0; i < mebibytes; ++i) {
        stream.append(segment);
        checksum = adler32_combine(checksum, oneMiB, zeros.size());
    }
    stream.append(ending);
    // zlib stores the checksum with the highest byte first: 0x00F00001 ends the stream as 00 F0 00
    // 01.
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.append(static_cast<char>(checksum >> shift));
    return stream;
}

QByteArray realFile() {
    SessionData session;
    session.imageFile = QStringLiteral("/photo.jpg");
    app::RawBitmapData mask;
    mask.width = 4;
    mask.height = 3;
    // Four bytes for each pixel: 4 × 3 × 4 = 48.
    mask.bytes = QByteArray(48, '\x40');
    session.rawMask = mask;
    session.filter = QStringLiteral("Normal");
    SaveData data;
    data.welcomeCount = 4;
    data.reviewPrompt = 2;
    data.sessionList = {session};
    return data.toFileContents(classes()).value();
}

// A file that unexpectedly reads well records a failure and yields "(read)", which matches none of
// the expected messages. ASSERT cannot be used in a function that returns a value.
std::string readError(const QByteArray& file) {
    const auto read = SaveData::fromFileContents(file, classes());
    EXPECT_FALSE(read.ok());
    return read.ok() ? std::string("(read)") : read.error().toStdString();
}

} // namespace

TEST(SettingsFile, EveryTruncationFails) {
    const QByteArray file = realFile();
    // Without this check, a file that never reads would let the loop below pass for the wrong
    // reason.
    ASSERT_TRUE(SaveData::fromFileContents(file, classes()).ok());
    for (qsizetype length = 0; length < file.size(); ++length) {
        const auto read = SaveData::fromFileContents(file.first(length), classes());
        EXPECT_FALSE(read.ok()) << "the first " << length << " bytes were read as a file";
    }
    // Cutting four bytes takes exactly the checksum away. The deflate data is complete, yet the
    // read must still fail.
    EXPECT_EQ(readError(file.first(file.size() - 4)),
              "zlib: the stream ends early, after " + std::to_string(file.size() - 4) + " bytes");
}

TEST(SettingsFile, AChangedByteIsCaught) {
    QByteArray file = realFile();
    // Flipping one bit changes the byte whatever it held. Where the damage shows up depends on the
    // stream, so no particular message is expected.
    file[file.size() / 2] = static_cast<char>(file[file.size() / 2] ^ 0x10);
    EXPECT_FALSE(SaveData::fromFileContents(file, classes()).ok());
}

TEST(SettingsFile, RandomBytesFail) {
    // The fixed seed gives the same 200 inputs on every run. Lengths run from 1 to 399, as the
    // upper bound is excluded.
    QRandomGenerator random(20240101);
    for (int i = 0; i < 200; ++i) {
        QByteArray noise(static_cast<qsizetype>(random.bounded(1, 400)), Qt::Uninitialized);
        for (char& byte : noise)
            byte = static_cast<char>(random.bounded(256));
        const auto read = SaveData::fromFileContents(noise, classes());
        EXPECT_FALSE(read.ok());
        EXPECT_FALSE(read.error().isEmpty());
    }
}

TEST(SettingsFile, AStreamThatInflatesToAGibibyteStopsAtTheLimit) {
    const QByteArray bomb = zerosStream(1024);
    ASSERT_LT(bomb.size(), 2 << 20); // a small file
    EXPECT_EQ(readError(bomb), "zlib: inflates to more than 67108864 bytes");
}

// The stream holds exactly the limit, so the limit itself is still allowed. The first zero byte is
// the value, which leaves 67108864 - 1 bytes unread.
TEST(SettingsFile, ContentAtTheLimitIsInflatedButOnlyOneValueIsAccepted) {
    // 64 MiB of zeros inflates completely; the content is then AMF undefined
    // followed by garbage.
    EXPECT_EQ(readError(zerosStream(64)),
              "AMF 3 decode error at byte 1: unread bytes after the value: 67108863");
}

TEST(SettingsFile, WrongContentFails) {
    // AMF 3 stores an inline string's length as twice its value plus one: 0x17 announces the 11
    // letters of sessionData and 0x0B the 5 of brush. That name is a literal of its own because
    // \x0B would otherwise take in the b as a hex digit.
    const struct {
        QByteArray file;
        const char* error;
    } cases[] = {
        {QByteArray(), "zlib: the stream ends early, after 0 bytes"},
        {QByteArray("\x78\x9C\x03\x00", 4), "zlib: the stream ends early, after 4 bytes"},
        {QByteArray("not a zlib stream"), "zlib: corrupt stream at byte 2 (incorrect header check)"},
        {zlibStream(QByteArray()),
         "AMF 3 decode error at byte 0: unexpected end of data in a value marker: needs "
         "1 byte, 0 left"},
        {zlibStream("\x01"), "expected an object of class \"saveData\", found a null"},
        {zlibStream(QByteArray("\x09\x01\x01", 3)),
         "expected an object of class \"saveData\", found an array"},
        {zlibStream(QByteArray("\x0A\x03\x17sessionData", 14)),
         "expected an object of class \"saveData\", found an object of class \"sessionData\""},
        {zlibStream(QByteArray("\x0A\x03\x0B"
                               "brush",
                               8)),
         "AMF 3 decode error at byte 2: unknown class alias \"brush\""},
        {zlibStream(QByteArray("\x0A\x13\x11saveData\x19welcomeCount\x06\x03x", 27)),
         "saveData.welcomeCount: expected a number, found a string"},
        {zlibStream(QByteArray("\x01\x01", 2)),
         "AMF 3 decode error at byte 1: unread bytes after the value: 1"},
        {realFile() + "!", "zlib: trailing bytes after the end of the stream: 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readError(c.file), c.error);
}
