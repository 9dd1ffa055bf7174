/*
 * Pins down how the settings record is stored: as AMF 3 inside one zlib stream. A record written
 * out byte by byte is compared with the encoder's output and fed to the decoder, so a change made
 * to both sides alike is still noticed. Round trips then cover the range of counters and the
 * optional session members. The last group builds damaged or foreign records and checks which
 * faults cost one session and which fail the whole load.
 */
#include "app/data/SaveData.h"
#include "support/SettingsFileSupport.h"

#include "platform/amf/AmfDecoder.h"
#include "platform/amf/AmfEncoder.h"
#include "platform/amf/AmfObject.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <initializer_list>
#include <limits>

using app::RawBitmapData;
using app::SaveData;
using app::SessionData;

namespace {

// Bytes written out by hand: numbers are bytes, strings add their text.
struct Part {
    QByteArray data;
    // Takes one byte per number. Not explicit, so that number lists and strings can be mixed in
    // the braces passed to bytes().
    Part(std::initializer_list<int> values) {
        for (int value : values)
            data.append(static_cast<char>(value));
    }
    // Adds only the characters, without a length or a closing zero. The length byte that AMF needs
    // has to be written in the part before it.
    Part(const char* text)
        : data(text) {}
};

QByteArray bytes(std::initializer_list<Part> parts) {
    QByteArray out;
    for (const Part& part : parts)
        out.append(part.data);
    return out;
}

const platform::AmfClassRegistry& classes() {
    return support::settingsClasses();
}

// A small record with a file, a one-by-two mask and every kind of field.
SaveData smallRecord() {
    SessionData session;
    session.imageFile = QStringLiteral("/p.jpg");
    RawBitmapData mask;
    mask.width = 1;
    mask.height = 2;
    // The length is given because the data contains zeros, at which a plain string constructor
    // would stop. One by two pixels at four bytes each make 8 bytes.
    mask.bytes = QByteArray("\x80\xFF\x00\x00\x00\x00\x00\x00", 8);
    session.rawMask = mask;
    session.blur = 0.5;
    session.color = 0.25;
    session.contrast = 1;
    session.filter = QStringLiteral("Normal");
    session.hardness = 0.5;
    session.tint = 0;
    SaveData data;
    data.reviewPrompt = -1;
    data.welcomeCount = 2;
    data.sessionList = {session};
    return data;
}

// smallRecord() as AMF 3, written out from the format. Every object has
// inline sealed traits; nothing repeats, so there are no references.
const QByteArray& smallRecordBytes() {
    // A string is preceded by its length shifted left by one, with the lowest bit set to mark it
    // as inline. "saveData" has 8 characters, so (8 << 1) | 1 = 0x11, and "reviewPrompt" has 12,
    // which gives 0x19. Renaming a class or member means changing this byte too. The byte array of
    // the mask uses the same scheme.
    static const QByteArray amf = bytes({
        // saveData: 3 sealed members → (3 << 4) | 0b0011 = 0x33
        {0x0A, 0x33, 0x11},
        "saveData",
        {0x19},
        "reviewPrompt",
        {0x19},
        "welcomeCount",
        {0x17},
        "sessionList",
        {0x04, 0xFF, 0xFF, 0xFF, 0xFF}, // reviewPrompt: integer -1, 29 bits of ones
        {0x04, 0x02},                   // welcomeCount: integer 2
        {0x09, 0x03, 0x01},             // sessionList: dense array of 1, no associative members
        // sessionData: 8 members → (8 << 4) | 0b0011 = 0x83, a two-byte U29
        {0x0A, 0x81, 0x03, 0x17},
        "sessionData",
        {0x13},
        "imageFile",
        {0x0F},
        "rawMask",
        {0x09},
        "blur",
        {0x0B},
        "color",
        {0x11},
        "contrast",
        {0x0D},
        "filter",
        {0x11},
        "hardness",
        {0x09},
        "tint",
        // imageFile: the runtime's file reference, 1 member
        {0x0A, 0x13, 0x1B},
        "platform.File",
        {0x15},
        "nativePath",
        {0x06, 0x0D},
        "/p.jpg",
        // rawMask: 3 members
        {0x0A, 0x33, 0x3B},
        "qendra.lib.data.RawBitmapData",
        {0x0B},
        "width",
        {0x0D},
        "height",
        {0x0B},
        "bytes",
        {0x04, 0x01},
        {0x04, 0x02},
        {0x0C, 0x11, 0x80, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x05, 0x3F, 0xE0, 0, 0, 0, 0, 0, 0}, // blur 0.5
        {0x05, 0x3F, 0xD0, 0, 0, 0, 0, 0, 0}, // color 0.25
        {0x05, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}, // contrast 1, a double like every option
        {0x06, 0x0D},
        "Normal",                             // filter
        {0x05, 0x3F, 0xE0, 0, 0, 0, 0, 0, 0}, // hardness 0.5
        {0x05, 0, 0, 0, 0, 0, 0, 0, 0},       // tint 0
    });
    return amf;
}

void expectSameSession(const SessionData& a, const SessionData& b) {
    EXPECT_EQ(a.imageFile, b.imageFile);
    // Checked separately because Qt treats a null and an empty string as equal, while here null
    // means that there is no file. The filter below gets the same treatment.
    EXPECT_EQ(a.imageFile.isNull(), b.imageFile.isNull());
    // Leaves the helper when only one side has a mask, so the block below does not read a mask
    // that is missing in b.
    ASSERT_EQ(a.rawMask.has_value(), b.rawMask.has_value());
    if (a.rawMask) {
        EXPECT_EQ(a.rawMask->width, b.rawMask->width);
        EXPECT_EQ(a.rawMask->height, b.rawMask->height);
        EXPECT_EQ(a.rawMask->bytes, b.rawMask->bytes);
    }
    EXPECT_EQ(a.blur, b.blur);
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.contrast, b.contrast);
    EXPECT_EQ(a.filter, b.filter);
    EXPECT_EQ(a.filter.isNull(), b.filter.isNull());
    EXPECT_EQ(a.hardness, b.hardness);
    EXPECT_EQ(a.tint, b.tint);
}

// Goes through the complete file format, compression included. If reading fails, the test is
// marked as failed and an empty record is returned.
SaveData readBack(const SaveData& data) {
    const auto file = data.toFileContents(classes());
    EXPECT_TRUE(file.ok()) << file.error().toStdString();
    const auto read = SaveData::fromFileContents(*file, classes());
    EXPECT_TRUE(read.ok()) << read.error().toStdString();
    return read.ok() ? *read : SaveData{};
}

} // namespace

TEST(SaveData, EncodesToTheHandWrittenAmf) {
    const auto encoded = platform::AmfEncoder::encode(smallRecord().toAmf(), classes());
    ASSERT_TRUE(encoded.ok()) << encoded.error().toStdString();
    // Compared as hex text so that a mismatch prints readable bytes.
    EXPECT_EQ(encoded->toHex(' ').toStdString(), smallRecordBytes().toHex(' ').toStdString());
}

TEST(SaveData, TheHandWrittenAmfDecodesToTheRecord) {
    const auto value = platform::AmfDecoder::decode(smallRecordBytes(), classes());
    ASSERT_TRUE(value.ok()) << value.error().toStdString();
    const auto read = SaveData::fromAmf(*value);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    const SaveData expected = smallRecord();
    EXPECT_EQ(read->reviewPrompt, -1);
    EXPECT_EQ(read->welcomeCount, 2);
    ASSERT_EQ(read->sessionList.size(), 1);
    // Reading is checked against the hand-written bytes rather than the encoder's output, so an
    // error shared by encoder and decoder cannot cancel out.
    expectSameSession(read->sessionList[0], expected.sessionList[0]);
}

TEST(SaveData, ReadsMembersInAnyOrderAndNumbersOfEitherKind) {
    // welcomeCount first and as the double 7.0, reviewPrompt as an integer,
    // no sessionList; then a session whose contrast is the integer 1.
    const QByteArray amf = bytes({
        {0x0A, 0x23, 0x11},
        "saveData",
        {0x19},
        "welcomeCount",
        {0x19},
        "reviewPrompt",
        {0x05, 0x40, 0x1C, 0, 0, 0, 0, 0, 0},
        {0x04, 0x03},
    });
    const auto value = platform::AmfDecoder::decode(amf, classes());
    ASSERT_TRUE(value.ok()) << value.error().toStdString();
    const auto read = SaveData::fromAmf(*value);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read->welcomeCount, 7);
    EXPECT_EQ(read->reviewPrompt, 3);
    // A member missing from the record is not an error. The list simply stays empty.
    EXPECT_TRUE(read->sessionList.isEmpty());

    const QByteArray session = bytes({{0x0A, 0x13, 0x17}, "sessionData", {0x11}, "contrast", {0x04, 0x01}});
    const auto sessionValue = platform::AmfDecoder::decode(session, classes());
    ASSERT_TRUE(sessionValue.ok()) << sessionValue.error().toStdString();
    const auto readSession = SessionData::fromAmf(*sessionValue);
    ASSERT_TRUE(readSession.ok()) << readSession.error().toStdString();
    // An integer in the file is accepted for an option held as a double. The members left out keep
    // their defaults, a null filter and no mask.
    EXPECT_EQ(readSession->contrast, 1.0);
    EXPECT_TRUE(readSession->filter.isNull());
    EXPECT_FALSE(readSession->rawMask.has_value());
}

TEST(SaveData, CountersRoundTripThroughTheFile) {
    // An AMF integer has 29 bits including the sign, so it ends at 268435455. The value 300000000
    // and both 32-bit limits have to travel as doubles and come back unchanged.
    const struct {
        std::int32_t reviewPrompt, welcomeCount;
    } cases[] = {
        {0, 0},
        {-1, 1},
        {19, 2},
        {20, 300000000}, // beyond 29 bits: stored as a double
        {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto& c : cases) {
        SaveData data;
        data.reviewPrompt = c.reviewPrompt;
        data.welcomeCount = c.welcomeCount;
        data.sessionList = {SessionData{}};
        const SaveData read = readBack(data);
        EXPECT_EQ(read.reviewPrompt, c.reviewPrompt);
        EXPECT_EQ(read.welcomeCount, c.welcomeCount);
        EXPECT_EQ(read.sessionList.size(), 1);
    }
}

TEST(SaveData, SessionsWithAndWithoutMaskAndFileRoundTrip) {
    RawBitmapData mask;
    mask.width = 3;
    mask.height = 2;
    // Three by two pixels at four bytes each give 24 bytes. They are all different, so a shifted
    // or swapped byte shows, and the leading zero makes the explicit length necessary.
    mask.bytes =
        QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\xFF\xFE\xFD\xFC\xFB\xFA\xF9\xF8\xF7\xF6"
                   "\xF5\xF4",
                   24);
    for (const bool withMask : {false, true})
        for (const bool withFile : {false, true}) {
            SessionData session;
            // The accented letter checks that a path outside ASCII survives the string encoding.
            if (withFile) session.imageFile = QStringLiteral("/home/user/Pictures/caf\u00E9 photo.jpg");
            if (withMask) session.rawMask = mask;
            session.blur = 0.1;
            session.color = 0.7;
            session.contrast = 0.5;
            // Without a file the filter is null as well, which makes the round trip prove that
            // null does not come back as an empty string.
            session.filter = withFile ? QStringLiteral("Sepia") : QString();
            session.hardness = 0.35;
            // One third has no exact binary form, so the exact comparison later passes only if the
            // full double is stored.
            session.tint = 1.0 / 3;
            SaveData data;
            data.sessionList = {session};
            SCOPED_TRACE(testing::Message() << "mask " << withMask << ", file " << withFile);
            const SaveData read = readBack(data);
            ASSERT_EQ(read.sessionList.size(), 1);
            expectSameSession(read.sessionList[0], session);
        }
}

TEST(SaveData, TheFileIsOneZlibStreamOfTheAmf) {
    const auto file = smallRecord().toFileContents(classes());
    ASSERT_TRUE(file.ok()) << file.error().toStdString();
    // RFC 1950: CMF 0x78 (deflate, 32 KiB window), and a header divisible by 31.
    ASSERT_GE(file->size(), 6);
    EXPECT_EQ(static_cast<unsigned char>(file->at(0)), 0x78);
    // Reads the first two bytes as one big-endian number. For example, 0x78 0x9C is 30876, which
    // is 31 × 996.
    EXPECT_EQ((static_cast<unsigned char>(file->at(0)) * 256 + static_cast<unsigned char>(file->at(1))) % 31,
              0);
    // The 16 spare bytes let slightly longer content inflate, so the comparison below can show the
    // difference where uncompress would otherwise just report a full buffer.
    QByteArray content(smallRecordBytes().size() + 16, Qt::Uninitialized);
    uLongf length = static_cast<uLongf>(content.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(content.data()), &length,
                         reinterpret_cast<const Bytef*>(file->constData()), static_cast<uLong>(file->size())),
              Z_OK);
    content.truncate(static_cast<qsizetype>(length));
    EXPECT_EQ(content.toHex(' ').toStdString(), smallRecordBytes().toHex(' ').toStdString());
}

// ---- What a load can do without -------------------------------------------------

namespace {

using platform::AmfObject;
using platform::AmfValue;

// A saveData record with these counters and sessions.
AmfValue saveDataValue(AmfValue reviewPrompt, AmfValue welcomeCount, AmfValue sessions) {
    AmfObject record(SaveData::CLASS_NAME);
    record.set(QStringLiteral("reviewPrompt"), std::move(reviewPrompt));
    record.set(QStringLiteral("welcomeCount"), std::move(welcomeCount));
    record.set(QStringLiteral("sessionList"), std::move(sessions));
    return AmfValue::object(std::move(record));
}

// `value` encoded and read as a load reads it; `extraClasses` are known to the
// writer only (classes this app does not know).
platform::Result<SaveData> readBack(const AmfValue& value, const QStringList& extraClasses = {}) {
    // A registry of its own, because the extra classes must be known while writing but stay
    // unknown to classes(), which the decoder uses.
    platform::AmfClassRegistry writer;
    SaveData::registerClassAliases(writer);
    for (const QString& alias : extraClasses)
        writer.registerClassAlias(alias);
    const auto amf = platform::AmfEncoder::encode(value, writer);
    EXPECT_TRUE(amf.ok()) << amf.error().toStdString();
    const auto decoded = platform::AmfDecoder::decode(amf.value(), classes());
    if (!decoded) return platform::Result<SaveData>::failure(decoded.error());
    return SaveData::fromAmf(*decoded);
}

AmfValue sessionWith(const QString& member, AmfValue value) {
    AmfValue session = SessionData{}.toAmf();
    // Changes a copy of an otherwise default session, so the replaced member is the only possible
    // cause of a skip.
    AmfObject object = *session.asObject();
    object.set(member, std::move(value));
    return AmfValue::object(std::move(object));
}

// Carries the same nativePath member as the app's own file reference. Only the class name differs,
// and that is enough for the session to be refused.
AmfValue foreignFile() {
    AmfObject file(QStringLiteral("flash.filesystem::File"));
    file.set(QStringLiteral("nativePath"), AmfValue::string(QStringLiteral("/photo.jpg")));
    return AmfValue::object(std::move(file));
}

AmfValue maskOfWrongByteCount() {
    RawBitmapData mask;
    mask.width = 4;
    mask.height = 3;
    // Four by three pixels need 48 bytes, and this is 47. toAmf writes the mismatch out as it is,
    // so it is the reader that has to notice it.
    mask.bytes = QByteArray(47, '\x40');
    return mask.toAmf();
}

} // namespace

TEST(SaveDataLenientRead, TheCountersAreReadWhateverTheSessionsHold) {
    // The faults sit at different depths: in one member, in a whole session and in the list
    // itself. In each case the counters must still arrive, and the log line must name the place by
    // its path.
    const struct {
        const char* name;
        AmfValue sessions;
        const char* skipped; // in the log line, or null for no session skipped
    } cases[] = {
        {"a file reference of another runtime", AmfValue::array({sessionWith("imageFile", foreignFile())}),
         "saveData.sessionList[0]: sessionData.imageFile: expected an object of class \"platform.File\""},
        {"a mask of the wrong byte count", AmfValue::array({sessionWith("rawMask", maskOfWrongByteCount())}),
         "saveData.sessionList[0]: sessionData.rawMask: "},
        {"a session that is a number", AmfValue::array({AmfValue::integer(3)}),
         "saveData.sessionList[0]: expected an object of class \"sessionData\", found an integer"},
        {"a list that is a string", AmfValue::string(QStringLiteral("x")),
         "saveData.sessionList is not an array"},
        {"no session", AmfValue::array({}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so lines from an earlier case are not counted.
        support::LogCapture log;
        // The foreign class is registered for the writer in all cases, though only the first one
        // contains it.
        const auto read = readBack(saveDataValue(AmfValue::integer(-1), AmfValue::integer(7), c.sessions),
                                   {QStringLiteral("flash.filesystem::File")});
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        EXPECT_EQ(read->reviewPrompt, -1);
        EXPECT_EQ(read->welcomeCount, 7);
        EXPECT_TRUE(read->sessionList.isEmpty());
        const QStringList skipped = log.startingWith(QStringLiteral("[Settings] Session skipped: "));
        if (!c.skipped) {
            EXPECT_TRUE(skipped.isEmpty());
            continue;
        }
        ASSERT_EQ(skipped.size(), 1);
        EXPECT_TRUE(skipped[0].contains(QLatin1StringView(c.skipped))) << skipped[0].toStdString();
    }
}

TEST(SaveDataLenientRead, ASoundSessionBesideABadOneIsKept) {
    SessionData good;
    good.filter = QStringLiteral("Sepia");
    support::LogCapture log;
    const auto read = readBack(
        saveDataValue(AmfValue::integer(0), AmfValue::integer(1),
                      AmfValue::array({sessionWith("rawMask", maskOfWrongByteCount()), good.toAmf()})));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    ASSERT_EQ(read->sessionList.size(), 1);
    EXPECT_EQ(read->sessionList[0].filter, QStringLiteral("Sepia"));
    EXPECT_EQ(log.startingWith(QStringLiteral("[Settings] Session skipped: ")).size(), 1);
}

TEST(SaveDataLenientRead, ACounterStoredAsADoubleLosesItsFractionTowardZero) {
    // Rounding down would turn -1.5 into -2 and -0.5 into -1. The last two values exceed the
    // 32-bit limits only by their fraction, so the range check has to look at the number after the
    // fraction is dropped.
    const struct {
        double stored;
        std::int32_t read;
    } cases[] = {
        {7.9, 7}, {-1.5, -1}, {-0.5, 0}, {3.0, 3}, {2147483647.9, 2147483647}, {-2147483648.5, -2147483648}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto read = readBack(
            saveDataValue(AmfValue::number(c.stored), AmfValue::number(c.stored), AmfValue::array({})));
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        EXPECT_EQ(read->reviewPrompt, c.read);
        EXPECT_EQ(read->welcomeCount, c.read);
    }
}

// A damaged counter is treated more strictly than a damaged session: the whole read fails and no
// record is returned.
TEST(SaveDataLenientRead, ACounterOutsideThirtyTwoBitsOrNoNumberFailsTheLoad) {
    const struct {
        AmfValue welcomeCount;
        const char* error;
    } cases[] = {
        {AmfValue::number(2147483648.0),
         "saveData.welcomeCount: expected a 32-bit number, found 2.14748e+09"},
        {AmfValue::number(std::numeric_limits<double>::quiet_NaN()),
         "saveData.welcomeCount: expected a 32-bit number, found nan"},
        {AmfValue::string(QStringLiteral("3")), "saveData.welcomeCount: expected a number, found a string"},
    };
    for (const auto& c : cases) {
        const auto read = readBack(saveDataValue(AmfValue::integer(0), c.welcomeCount, AmfValue::array({})));
        ASSERT_FALSE(read.ok());
        // The complete text is compared, so rewording the message or changing how numbers are
        // printed in it means updating this table.
        EXPECT_EQ(read.error().toStdString(), c.error);
    }
}
