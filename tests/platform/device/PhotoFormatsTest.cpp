// The photo readers held to public suites and to small made fixtures: every
// PngSuite file against a reference decoder's pixels, the colour conversion,
// the orientation of every container, and no pixel ever left unwritten.
#include "platform/device/ImageDecoder.h"
#include "platform/device/PngReader.h"
#include "support/FixtureFiles.h"
#include "support/MadePictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <lcms2.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

using namespace platform;

namespace {

using fixturefiles::fixture;
using fixturefiles::readAll;

// The CRC-32 of the picture's R, G, B, A bytes, row after row: how the
// reference table stores each PngSuite file.
std::uint32_t rgbaChecksum(const QImage& image) {
    QByteArray bytes;
    // Four bytes a pixel, the exact final size, so the appends below never have to grow the array.
    bytes.reserve(image.width() * image.height() * 4);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            bytes.append(static_cast<char>(qRed(pixel)));
            bytes.append(static_cast<char>(qGreen(pixel)));
            bytes.append(static_cast<char>(qBlue(pixel)));
            // A picture without an alpha channel counts as fully opaque, so its checksum is that
            // of a reference with 255 in the alpha place.
            bytes.append(static_cast<char>(image.hasAlphaChannel() ? qAlpha(pixel) : 255));
        }
    // Starting from 0 gives a fresh CRC. zlib takes its length as uInt, narrower than qsizetype on
    // 64-bit platforms, which is ample for pictures of this size.
    return static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uInt>(bytes.size())));
}

// What the reference table says of one file. When `refused` is set, size and checksum keep their
// defaults and are not compared.
struct Expected {
    bool refused = false;
    QSize size;
    std::uint32_t checksum = 0;
};

// tests/fixtures/pngsuite/expected.txt, made once by scripts/make-pngsuite-reference.py.
std::map<QString, Expected> pngSuiteReference() {
    std::map<QString, Expected> table;
    const QByteArray text = readAll(fixture(QStringLiteral("pngsuite/expected.txt")));
    // A newline at the end of the file leaves an empty last line. It splits into a single field,
    // so neither branch takes it and no entry is made.
    for (const QByteArray& line : text.split('\n')) {
        // A line is either "name refused" or "name width height checksum". The split is at each
        // single space, so a doubled space changes the number of fields and the line drops out
        // silently; the test's count of 175 is what notices it.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2 && fields[1] == "refused") {
            table[QString::fromLatin1(fields[0])].refused = true;
        } else if (fields.size() == 4) {
            // The checksum is written in hexadecimal. A number that does not parse becomes 0 and
            // shows up later as a mismatch, not as an error here.
            table[QString::fromLatin1(fields[0])] = {false, QSize(fields[1].toInt(), fields[2].toInt()),
                                                     fields[3].toUInt(nullptr, 16)};
        }
    }
    return table;
}

// Full fixture paths, in order of name. An empty pattern list lets every file through, and a
// folder that is not there gives an empty list, which is why callers assert a least number of
// files before they loop.
QStringList filesIn(const QString& folder, const QStringList& patterns) {
    QStringList files;
    for (const QString& name : QDir(fixture(folder)).entryList(patterns, QDir::Files, QDir::Name))
        files += fixture(folder + u'/' + name);
    return files;
}

using made::deflated;
using made::pngChunk;

// A 2 x 1 8-bit RGB PNG of the two colours, with an iCCP chunk of `profile`.
QByteArray pngWithProfile(QRgb left, QRgb right, const QByteArray& profile) {
    // Width 2 and height 1, big-endian, then 8 bits a channel and colour type 2 (RGB), then zeros
    // for compression, filter and interlace. The length 13 has to be given, because the first zero
    // byte would otherwise end the string.
    const QByteArray header("\0\0\0\x02\0\0\0\x01\x08\x02\0\0\0", 13);
    // Each PNG row starts with its filter type; 0 means the bytes are stored as they are. With two
    // pixels of three bytes the row comes to 7 bytes.
    QByteArray row(1, '\0');
    for (const QRgb pixel : {left, right})
        for (const int channel : {qRed(pixel), qGreen(pixel), qBlue(pixel)})
            row.append(static_cast<char>(channel));
    // The order is fixed by the format: iCCP has to stand before IDAT. Its 11 leading bytes are
    // the 9 letters of the profile's name, the zero that ends it and compression method 0; the
    // deflated profile follows.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("iCCP", QByteArray("made here\0\0", 11) + deflated(profile)) +
           pngChunk("IDAT", deflated(row)) + pngChunk("IEND", {});
}

// The worst of the three channels, not their sum: (250, 5, 0) against (255, 0, 0) gives 5. Alpha
// is left out, so a test that cares about it has to check it separately.
int largestChannelDifference(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The JPEG's segments up to its first scan and where each starts.
QList<qsizetype> jpegSegmentStarts(const QByteArray& jpeg) {
    QList<qsizetype> starts;
    // The two bytes of the start marker have no length field, so the walk begins after them.
    qsizetype pos = 2;
    // Four bytes are needed for a marker and its length. The walk also ends at the first place
    // that does not hold 0xFF, so the list can stop before a scan is reached.
    while (pos + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[pos]) == 0xFF) {
        starts += pos;
        // After the scan header comes entropy-coded data with no length of its own, so nothing
        // further can be stepped over. The scan's start is already in the list and is its last
        // entry.
        if (static_cast<unsigned char>(jpeg[pos + 1]) == 0xDA) break;
        // The stored length counts its own two bytes but not the marker's two: a length of 16
        // moves on by 18. The bytes go through unsigned char because a plain char of 0x80 or more
        // may be negative and would spoil the sum.
        pos +=
            2 + (static_cast<unsigned char>(jpeg[pos + 2]) << 8 | static_cast<unsigned char>(jpeg[pos + 3]));
    }
    return starts;
}

// The JPEG without its APP2 segments (rocket.jpg carries an sRGB profile).
QByteArray withoutProfile(const QByteArray& jpeg) {
    QByteArray out = jpeg.left(2);
    const QList<qsizetype> starts = jpegSegmentStarts(jpeg);
    // A segment ends where the next one starts, so the loop stops one short of the last entry.
    for (qsizetype i = 0; i + 1 < starts.size(); ++i)
        if (static_cast<unsigned char>(jpeg[starts[i] + 1]) != 0xE2)
            out += jpeg.mid(starts[i], starts[i + 1] - starts[i]);
    // The last entry, the scan, goes in with everything behind it, the picture data and the end
    // marker. This needs at least one segment in the list.
    return out + jpeg.mid(starts.back());
}

// The profile as a JPEG carries it: APP2 segments "ICC_PROFILE", each with its
// number and the count, here in `pieces` pieces.
QByteArray iccSegments(const QByteArray& profile, int pieces) {
    QByteArray segments;
    // Rounded up so that the pieces cover the whole profile: 10 bytes in 3 pieces give a step of 4
    // and pieces of 4, 4 and 2. mid() stops at the end of the data, which makes the last piece the
    // short one.
    const qsizetype step = (profile.size() + pieces - 1) / pieces;
    for (int i = 0; i < pieces; ++i) {
        // The 12 bytes include the zero that ends the name. Numbering starts at 1, and number and
        // count have one byte each, so `pieces` must lie between 1 and 255.
        const QByteArray body = QByteArray("ICC_PROFILE\0", 12) + static_cast<char>(i + 1) +
                                static_cast<char>(pieces) + profile.mid(i * step, step);
        // The length is big-endian and counts itself but not the marker: a body of 300 bytes is
        // stored as 302, the bytes 01 2E. It has to fit 16 bits, which leaves at most 65519 bytes
        // of profile for one piece.
        segments += QByteArray("\xff\xe2", 2) + static_cast<char>((body.size() + 2) >> 8) +
                    static_cast<char>((body.size() + 2) & 0xFF) + body;
    }
    return segments;
}

// `colour` turned from `profile` to sRGB by Little CMS on its own.
QRgb inSrgb(QRgb colour, const QByteArray& profile) {
    // The expected values of the profile tests come from here, worked out apart from the decoder
    // under test. The profile has to be an RGB one that Little CMS can open.
    cmsHPROFILE from =
        cmsOpenProfileFromMem(profile.constData(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE to = cmsCreate_sRGBProfile();
    // Three bytes a pixel on both sides, without alpha. The tests that compare with this result
    // allow one level of difference in a channel.
    cmsHTRANSFORM transform = cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    const unsigned char in[3] = {static_cast<unsigned char>(qRed(colour)),
                                 static_cast<unsigned char>(qGreen(colour)),
                                 static_cast<unsigned char>(qBlue(colour))};
    unsigned char out[3] = {};
    // The last argument counts pixels, not bytes.
    cmsDoTransform(transform, in, out, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(to);
    cmsCloseProfile(from);
    return qRgb(out[0], out[1], out[2]);
}

// Lowest byte first: 300 in 4 bytes becomes 2C 01 00 00. Bits that do not fit in `bytes` are
// dropped without notice, and `bytes` must not exceed 4, since a 32-bit value cannot be shifted by
// 32.
void appendLittleEndian(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A simple WebP (one VP8L or VP8 chunk) put into the extended container with
// an ICCP chunk of `profile` before its image data.
QByteArray webpWithProfile(const QByteArray& simple, QSize size, const QByteArray& profile) {
    QByteArray chunks("VP8X", 4);
    // The chunk's size: one byte of flags, three reserved, and three each for width and height.
    appendLittleEndian(chunks, 10, 4);
    chunks.append(static_cast<char>(0x20)); // an ICC profile follows
    chunks.append(QByteArray(3, '\0'));
    // The container stores each side less one, in 24 bits: a 4 x 2 picture is written as 3 and 1.
    // The size has to be that of the picture inside.
    appendLittleEndian(chunks, static_cast<std::uint32_t>(size.width() - 1), 3);
    appendLittleEndian(chunks, static_cast<std::uint32_t>(size.height() - 1), 3);
    chunks += "ICCP";
    appendLittleEndian(chunks, static_cast<std::uint32_t>(profile.size()), 4);
    chunks += profile;
    // RIFF chunks start at even offsets. The padding byte is not counted in the size written
    // above; without it the next chunk's name would be read one byte off.
    if (profile.size() % 2) chunks.append('\0');
    // Drops the simple file's own 12-byte header ("RIFF", its size, "WEBP") and keeps the image
    // chunk unchanged.
    chunks += simple.mid(12);
    QByteArray file("RIFF", 4);
    // The RIFF size leaves out the word "RIFF" and the size field itself but includes the four
    // letters "WEBP", hence the 4.
    appendLittleEndian(file, static_cast<std::uint32_t>(chunks.size() + 4), 4);
    return file + "WEBP" + chunks;
}

QByteArray encodedByQt(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // A failed write is recorded against the calling test but does not stop it. The fatal ASSERT
    // macros return without a value and so cannot stand in a function that returns bytes.
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// An 8 x 8 HEIC of one colour, with `profile` as its ICC profile unless empty.
QByteArray heicOf(QRgb colour, const QByteArray& profile) {
    std::vector<std::uint8_t> rgb;
    // 64 turns for 8 x 8 pixels, three bytes each: 192 bytes, without padding between rows.
    for (int i = 0; i < 64; ++i)
        rgb.insert(rgb.end(),
                   {static_cast<std::uint8_t>(qRed(colour)), static_cast<std::uint8_t>(qGreen(colour)),
                    static_cast<std::uint8_t>(qBlue(colour))});
    const QByteArray bytes = made::heicOf(rgb.data(), 8, 8, 95, profile);
    EXPECT_FALSE(bytes.isEmpty()) << "libheif encodes no HEIC";
    return bytes;
}

} // namespace

// Walks the reference table, not the folder, so a listed file that cannot be read fails. Files
// marked as refused must fail with a fitting error; the others must decode and also match in size
// and checksum.
TEST(PhotoFormats, EveryPngSuiteFileMatchesTheReferenceOrIsRefused) {
    const std::map<QString, Expected> reference = pngSuiteReference();
    // Checked before the loop: a missing table or a line that did not parse would otherwise just
    // mean fewer files tested.
    ASSERT_EQ(reference.size(), 175u);
    int matching = 0, refused = 0;
    for (const auto& [name, expected] : reference) {
        const QByteArray bytes = readAll(fixture(QStringLiteral("pngsuite/") + name));
        const DecodeResult decoded = ImageDecoder::decodeBytes(bytes, name);
        if (expected.refused) {
            // The kind of error counts too. kCorrupt fits any refused file; kUnknownFormat is
            // accepted just for names that begin with "xs", or for other names in "x" whose bytes
            // do not start with the full PNG signature.
            EXPECT_FALSE(decoded.ok()) << name.toStdString();
            // A damaged signature no longer says PNG at all.
            EXPECT_TRUE(decoded.error.errorId == ImageDecoder::kCorrupt ||
                        (decoded.error.errorId == ImageDecoder::kUnknownFormat && name.startsWith(u"xs")) ||
                        (decoded.error.errorId == ImageDecoder::kUnknownFormat && name.startsWith(u"x") &&
                         !bytes.startsWith("\x89PNG\r\n\x1a\n")))
                << name.toStdString() << ": " << decoded.error.description.toStdString();
            refused += !decoded.ok();
            continue;
        }
        // This first decode only has to succeed. Its pixels are not compared; the file is read a
        // second time below for that.
        ASSERT_TRUE(decoded.ok()) << name.toStdString() << ": " << decoded.error.description.toStdString();
        // The numbers as stored, before any colour conversion, are the reference's.
        const PictureRead stored =
            PngReader::read(bytes, {name, DeviceServices::kMaxDecodePixels, /*toSrgb=*/false, 0});
        ASSERT_TRUE(stored.picture) << name.toStdString() << ": " << stored.cause.toStdString();
        EXPECT_EQ(stored.picture->image.size(), expected.size) << name.toStdString();
        const std::uint32_t checksum = rgbaChecksum(stored.picture->image);
        EXPECT_EQ(checksum, expected.checksum) << name.toStdString();
        matching += checksum == expected.checksum;
    }
    // Each file adds at most 1, either for a matching checksum or for a refusal, so the sum
    // reaches 175 only when every file did what the table says.
    EXPECT_EQ(matching + refused, 175);
}

// Takes g04 as the yardstick for each of three kinds of picture and measures how far the other
// five gammas stray from it once decoded.
TEST(PhotoFormats, ThePngSuitesGammaSeriesLookAlikeInSrgb) {
    // The same picture stored at file gammas from 0.35 to 2.5; g04 (0.45) is
    // the one a viewer shows as it is.
    for (const char* kind : {"n0g16", "n2c08", "n3p04"}) {
        // The two parts are joined into a file name: "g03" and "n0g16" give pngsuite/g03n0g16.png.
        const auto decode = [&](const char* gamma) {
            const QString name =
                QStringLiteral("pngsuite/%1%2.png").arg(QLatin1String(gamma), QLatin1String(kind));
            const DecodeResult result = ImageDecoder::decode(MediaPromise::fromFile(fixture(name)));
            EXPECT_TRUE(result.ok()) << name.toStdString();
            return result.bitmap->image();
        };
        const QImage shown = decode("g04");
        for (const char* gamma : {"g03", "g05", "g07", "g10", "g25"}) {
            // Each picture prints its own gamma in its lower half: alike means
            // the ramps above it. A file gamma of 2.5 in 8 bits stores the
            // darkest steps as 0, which no decoder can bring back.
            const QImage other = decode(gamma);
            // The largest difference over all channels compared for this gamma, so a single stray
            // pixel is enough to fail.
            int worst = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 32; ++x)
                    for (const int shift : {0, 8, 16}) {
                        // The shifts 0, 8 and 16 pick blue, green and red. A channel is skipped
                        // when it is 0 in the other picture, whatever g04 shows there; the pixel's
                        // remaining channels still count.
                        const int level = static_cast<int>((other.pixel(x, y) >> shift) & 0xFF);
                        if (level != 0)
                            worst = std::max(
                                worst,
                                std::abs(static_cast<int>((shown.pixel(x, y) >> shift) & 0xFF) - level));
                    }
            // Its darkest stored steps are coarse too: one step there is several in sRGB.
            EXPECT_LE(worst, std::strcmp(gamma, "g25") == 0 ? 8 : 4) << gamma << kind;
        }
    }
}

// The same two pixels go in twice: once with a whole profile, which must change the green in a
// known direction, and once with a cut one, which must change nothing.
TEST(PhotoFormats, AnEmbeddedProfileIsConvertedToSrgbAndABrokenOneIgnored) {
    const QByteArray profile = made::wideGamutProfile();
    const QRgb green = qRgb(40, 200, 60), grey = qRgb(128, 128, 128);
    const DecodeResult converted =
        ImageDecoder::decodeBytes(pngWithProfile(green, grey, profile), QStringLiteral("wide.png"));
    ASSERT_TRUE(converted.ok()) << converted.error.description.toStdString();
    // Adobe RGB's green is deeper than sRGB's: in sRGB the same colour has
    // less red and blue and more green; a grey stays grey.
    const QRgb shownGreen = converted.bitmap->getPixel32(0, 0);
    // Red has to fall below 30 from its 40, a margin too wide for rounding to explain.
    EXPECT_LT(qRed(shownGreen), qRed(green) - 10);
    EXPECT_GT(qGreen(shownGreen), qGreen(green));
    const QRgb shownGrey = converted.bitmap->getPixel32(1, 0);
    // The three channels must be exactly equal, since the slightest tint would show in a grey; its
    // brightness may lie between 126 and 130.
    EXPECT_EQ(qRed(shownGrey), qGreen(shownGrey));
    EXPECT_EQ(qGreen(shownGrey), qBlue(shownGrey));
    EXPECT_LE(largestChannelDifference(shownGrey, grey), 2);

    QByteArray broken = profile;
    // An ICC header alone takes 128 bytes, so 100 cannot hold a profile. The chunk around it is
    // built as before, and the picture data is the same.
    broken.truncate(100);
    const DecodeResult asStored =
        ImageDecoder::decodeBytes(pngWithProfile(green, grey, broken), QStringLiteral("broken profile.png"));
    ASSERT_TRUE(asStored.ok()) << asStored.error.description.toStdString();
    // Compared exactly: with the profile ignored, the stored numbers must come through untouched.
    EXPECT_EQ(asStored.bitmap->getPixel32(0, 0), green);
}

TEST(PhotoFormats, HarmlessJpegWarningsAreAcceptedAndLostDataRefused) {
    const QByteArray rocket = readAll(fixture(QStringLiteral("photos/rocket.jpg")));
    const DecodeResult plain = ImageDecoder::decodeBytes(rocket, QStringLiteral("rocket.jpg"));
    ASSERT_TRUE(plain.ok());
    // Stray bytes between two segments and before the end marker: the library
    // warns "extraneous bytes before marker", and no picture data is lost.
    const QList<qsizetype> starts = jpegSegmentStarts(rocket);
    // The second segment's start is used below; three entries make sure that it lies among the
    // headers.
    ASSERT_GE(starts.size(), 3);
    QByteArray stray = rocket;
    // The later place is filled first. Both offsets were taken from the original bytes, and the 4
    // bytes of "junk" nearer the front would have moved this one. The last two bytes are the end
    // marker, so the strays land just before it.
    stray.insert(rocket.size() - 2, QByteArray("\x12\x34\x56", 3));
    stray.insert(starts[1], QByteArray("junk", 4));
    const DecodeResult accepted = ImageDecoder::decodeBytes(stray, QStringLiteral("stray bytes.jpg"));
    ASSERT_TRUE(accepted.ok()) << accepted.error.description.toStdString();
    // Bit for bit the same picture, not merely one that was accepted.
    EXPECT_EQ(accepted.bitmap->image(), plain.bitmap->image());

    // What loses data stays refused, at every length.
    for (const double fraction : {0.2, 0.5, 0.8, 0.95}) {
        const QByteArray cut =
            rocket.left(static_cast<qsizetype>(static_cast<double>(rocket.size()) * fraction));
        EXPECT_FALSE(ImageDecoder::decodeBytes(cut, QStringLiteral("cut")).ok()) << fraction;
        // With an end marker added, the cut file looks properly finished, so the refusal has to
        // come from the picture data that is lacking.
        EXPECT_FALSE(
            ImageDecoder::decodeBytes(cut + QByteArray("\xff\xd9", 2), QStringLiteral("closed")).ok())
            << fraction;
    }
}

TEST(PhotoFormats, AJpegsProfileInItsPiecesIsConvertedToSrgb) {
    // The file's own profile has to go first: the plain decode then gives the numbers as stored,
    // and the made profile is the only one in the other file.
    const QByteArray rocket = withoutProfile(readAll(fixture(QStringLiteral("photos/rocket.jpg"))));
    const QByteArray profile = made::wideGamutProfile();
    const DecodeResult plain = ImageDecoder::decodeBytes(rocket, QStringLiteral("rocket.jpg"));
    const DecodeResult wide = ImageDecoder::decodeBytes(
        rocket.left(2) + iccSegments(profile, 3) + rocket.mid(2), QStringLiteral("wide"));
    ASSERT_TRUE(plain.ok());
    ASSERT_TRUE(wide.ok()) << wide.error.description.toStdString();
    int changed = 0;
    // The farthest points need a picture of at least 601 x 401.
    for (const QPoint at : {QPoint(10, 10), QPoint(320, 200), QPoint(600, 400), QPoint(100, 300)}) {
        const QRgb stored = plain.bitmap->getPixel32(at.x(), at.y());
        const QRgb shown = wide.bitmap->getPixel32(at.x(), at.y());
        EXPECT_LE(largestChannelDifference(shown, inSrgb(stored, profile)), 1) << at.x() << "," << at.y();
        // Had the profile been ignored, colours that it hardly moves could still pass the check
        // above. At least one of the four points therefore has to differ from its stored value.
        changed += shown != stored;
    }
    EXPECT_GT(changed, 0);
}

TEST(PhotoFormats, ACmykJpegComesOutInRgb) {
    // Inverted inks with an Adobe marker, as Photoshop writes them.
    const DecodeResult result =
        ImageDecoder::decode(MediaPromise::fromFile(fixture(QStringLiteral("photos/cmyk_quadrants.jpg"))));
    ASSERT_TRUE(result.ok()) << result.error.description.toStdString();
    const Bitmap& picture = *result.bitmap;
    // Four points, one in each quadrant. The margin of 12 leaves room for what JPEG loses and for
    // the turn from inks to RGB.
    EXPECT_LE(largestChannelDifference(picture.getPixel32(1, 1), qRgb(255, 0, 0)), 12);
    EXPECT_LE(largestChannelDifference(picture.getPixel32(6, 1), qRgb(0, 255, 0)), 12);
    EXPECT_LE(largestChannelDifference(picture.getPixel32(1, 4), qRgb(0, 0, 255)), 12);
    EXPECT_LE(largestChannelDifference(picture.getPixel32(6, 4), qRgb(255, 255, 255)), 12);
}

TEST(PhotoFormats, ACmykJpegsOwnProfileTurnsItsInksIntoSrgb) {
    // The profile's inks show red as blue, green as red and blue as green.
    const QByteArray cmyk = readAll(fixture(QStringLiteral("photos/cmyk_quadrants.jpg")));
    // The profile goes in right after the start marker, in two pieces, so the reader has to join
    // them before it can use it.
    const QByteArray withProfile =
        cmyk.left(2) + iccSegments(made::channelTurningCmykProfile(), 2) + cmyk.mid(2);
    const DecodeResult result =
        ImageDecoder::decodeBytes(withProfile, QStringLiteral("cmyk with profile.jpg"));
    ASSERT_TRUE(result.ok()) << result.error.description.toStdString();
    const Bitmap& picture = *result.bitmap;
    // Each point carries the colour that the profile makes of the one expected there without it:
    // red to blue, green to red, blue to green. White has to stay white.
    EXPECT_LE(largestChannelDifference(picture.getPixel32(1, 1), qRgb(0, 0, 255)), 12);
    EXPECT_LE(largestChannelDifference(picture.getPixel32(6, 1), qRgb(255, 0, 0)), 12);
    EXPECT_LE(largestChannelDifference(picture.getPixel32(1, 4), qRgb(0, 255, 0)), 12);
    EXPECT_LE(largestChannelDifference(picture.getPixel32(6, 4), qRgb(255, 255, 255)), 12);
    // Four inks become three colours and an alpha byte, which must be full at every pixel.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            EXPECT_EQ(picture.getPixel32(x, y) >> 24, 0xFFu) << x << "," << y;
    // An RGB profile says nothing about inks: it is ignored, as a broken one is.
    const QByteArray withRgbProfile = cmyk.left(2) + iccSegments(made::wideGamutProfile(), 1) + cmyk.mid(2);
    const DecodeResult plain = ImageDecoder::decodeBytes(withRgbProfile, QStringLiteral("cmyk with rgb.jpg"));
    ASSERT_TRUE(plain.ok()) << plain.error.description.toStdString();
    // The same red as without a profile, within the same margin.
    EXPECT_LE(largestChannelDifference(plain.bitmap->getPixel32(1, 1), qRgb(255, 0, 0)), 12);
}

TEST(PhotoFormats, AWebpsProfileIsConvertedToSrgb) {
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(qRgb(40, 200, 60));
    const QByteArray simple = encodedByQt(picture, "webp", 100); // lossless
    const QByteArray profile = made::wideGamutProfile();
    const DecodeResult plain = ImageDecoder::decodeBytes(simple, QStringLiteral("plain.webp"));
    const DecodeResult wide = ImageDecoder::decodeBytes(webpWithProfile(simple, picture.size(), profile),
                                                        QStringLiteral("wide.webp"));
    ASSERT_TRUE(plain.ok()) << plain.error.description.toStdString();
    ASSERT_TRUE(wide.ok()) << wide.error.description.toStdString();
    // Exact, because the encoding was lossless. It also shows that the container test below starts
    // from the right colour.
    EXPECT_EQ(plain.bitmap->getPixel32(1, 1), qRgb(40, 200, 60));
    EXPECT_LE(largestChannelDifference(wide.bitmap->getPixel32(1, 1), inSrgb(qRgb(40, 200, 60), profile)), 1);
}

TEST(PhotoFormats, AHeicsProfileIsConvertedToSrgb) {
    const QByteArray profile = made::wideGamutProfile();
    const QRgb colour = qRgb(40, 200, 60);
    const DecodeResult plain = ImageDecoder::decodeBytes(heicOf(colour, {}), QStringLiteral("plain.heic"));
    const DecodeResult wide = ImageDecoder::decodeBytes(heicOf(colour, profile), QStringLiteral("wide.heic"));
    ASSERT_TRUE(plain.ok()) << plain.error.description.toStdString();
    ASSERT_TRUE(wide.ok()) << wide.error.description.toStdString();
    // The same stream either way; only the profile differs.
    const QRgb stored = plain.bitmap->getPixel32(4, 4);
    // HEIC is lossy here, so the colour only has to come close. What was actually decoded then
    // serves as the starting point for the profile check, which keeps the coding loss out of it.
    EXPECT_LE(largestChannelDifference(stored, colour), 6);
    EXPECT_LE(largestChannelDifference(wide.bitmap->getPixel32(4, 4), inSrgb(stored, profile)), 1);
    // Shows that the profile had an effect; the line above alone would also pass for a profile
    // that changes next to nothing.
    EXPECT_GT(largestChannelDifference(wide.bitmap->getPixel32(4, 4), stored), 10);
}

TEST(PhotoFormats, TruncatedFilesOfEveryFormatAreRefused) {
    for (const char* name :
         {"coffee.png", "rocket.jpg", "quadrants_o6.webp", "quadrants_first.webp", "quadrants_first.gif",
          "no_palette.gif", "quadrants_565.bmp", "quadrants_os2.bmp", "quadrants_rle8.bmp",
          "quadrants_111110.bmp", "quadrants.heic", "quadrants.avif"}) {
        const QByteArray whole = readAll(fixture(QStringLiteral("photos/") + QLatin1String(name)));
        // A fixture that did not decode whole would pass every check below for the wrong reason.
        ASSERT_TRUE(ImageDecoder::decodeBytes(whole, QLatin1String(name)).ok()) << name;
        for (const double fraction : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            const auto length = static_cast<qsizetype>(static_cast<double>(whole.size()) * fraction);
            // Besides the share, each file is tried with just its last byte gone. For 1000 bytes
            // the cuts are 100, 300, 500, 700 and 900, and 999 each time.
            for (const qsizetype cut : {length, whole.size() - 1})
                EXPECT_FALSE(ImageDecoder::decodeBytes(whole.left(cut), QLatin1String(name)).ok())
                    << name << " cut to " << cut << " of " << whole.size();
        }
    }
}

TEST(PhotoFormats, AGifWithoutAColourTableIsBlack) {
    const DecodeResult result =
        ImageDecoder::decode(MediaPromise::fromFile(fixture(QStringLiteral("photos/no_palette.gif"))));
    ASSERT_TRUE(result.ok()) << result.error.description.toStdString();
    // The size is asserted first so that the loops below stay inside the picture.
    ASSERT_EQ(QSize(result.bitmap->width(), result.bitmap->height()), QSize(4, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(result.bitmap->getPixel32(x, y), 0xFF000000u) << x << "," << y;
}

TEST(PhotoFormats, BitmapChannelsAreScaledToFullLevelsAndSkippedRunsAreTransparent) {
    // Every quadrant exactly, white included: a full 5-bit channel is 255.
    for (const char* name :
         {"quadrants_565.bmp", "quadrants_555.bmp", "quadrants_111110.bmp", "quadrants_os2.bmp"}) {
        const DecodeResult result = ImageDecoder::decode(
            MediaPromise::fromFile(fixture(QStringLiteral("photos/") + QLatin1String(name))));
        ASSERT_TRUE(result.ok()) << name << ": " << result.error.description.toStdString();
        EXPECT_FALSE(result.bitmap->transparent()) << name;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                // The quadrants are 4 wide and 3 high: (5, 1) is green, (2, 4) is blue. No margin
                // is given, so a channel scaled to 248 instead of 255 would fail.
                const QRgb expected = y < 3 ? (x < 4 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                            : (x < 4 ? qRgb(0, 0, 255) : qRgb(255, 255, 255));
                EXPECT_EQ(result.bitmap->getPixel32(x, y), expected) << name << " at " << x << "," << y;
            }
    }
    // The RLE file skips the bottom row's last pixel and the fourth of the row above.
    const DecodeResult runs =
        ImageDecoder::decode(MediaPromise::fromFile(fixture(QStringLiteral("photos/quadrants_rle8.bmp"))));
    ASSERT_TRUE(runs.ok()) << runs.error.description.toStdString();
    EXPECT_TRUE(runs.bitmap->transparent());
    // The whole value has to be 0, colour as well as alpha.
    EXPECT_EQ(runs.bitmap->getPixel32(7, 5), 0u);
    EXPECT_EQ(runs.bitmap->getPixel32(3, 4), 0u);
    // The neighbours of the skipped pixels keep their colours, which shows that each skip moved on
    // by exactly one pixel.
    EXPECT_EQ(runs.bitmap->getPixel32(6, 5), qRgb(255, 255, 255));
    EXPECT_EQ(runs.bitmap->getPixel32(4, 4), qRgb(255, 255, 255));
    EXPECT_EQ(runs.bitmap->getPixel32(2, 4), qRgb(0, 0, 255));
}

TEST(PhotoFormats, ThePickerAndTheDesktopEntryOfferExactlyTheKindsRead) {
    // Each offered pattern, its MIME type and a fixture of that kind.
    struct Kind {
        const char* pattern;
        const char* mimeType;
        const char* fixture;
    };
    // The order matters, since the lists are compared as joined text. A further kind needs its
    // place here, in the decoder's patterns and in the desktop entry alike. A null fixture means
    // that the pattern is checked but no file of it is decoded.
    const Kind kinds[] = {
        {"*.jpg", "image/jpeg", "rocket.jpg"},       {"*.jpeg", "image/jpeg", nullptr},
        {"*.png", "image/png", "coffee.png"},        {"*.gif", "image/gif", "quadrants_first.gif"},
        {"*.bmp", "image/bmp", "quadrants_565.bmp"}, {"*.webp", "image/webp", "quadrants_o6.webp"},
        {"*.heic", "image/heic", "quadrants.heic"},  {"*.heif", "image/heif", nullptr},
        {"*.avif", "image/avif", "quadrants.avif"},
    };
    QStringList patterns, mimeTypes;
    for (const Kind& kind : kinds) {
        patterns += QLatin1String(kind.pattern);
        // Two patterns can share a type, as *.jpg and *.jpeg do; it is listed once, at the place
        // of the first.
        if (!mimeTypes.contains(QLatin1String(kind.mimeType))) mimeTypes += QLatin1String(kind.mimeType);
        if (kind.fixture) {
            const QString file = fixture(QStringLiteral("photos/") + QLatin1String(kind.fixture));
            EXPECT_TRUE(ImageDecoder::decode(MediaPromise::fromFile(file)).ok()) << kind.fixture;
        }
    }
    EXPECT_EQ(ImageDecoder::readablePatterns().join(u' ').toStdString(), patterns.join(u' ').toStdString());

    const QByteArray entry =
        readAll(QStringLiteral(HUVELA_FIXTURES_DIR "/../../dist/com.huvela.Huvela.desktop"));
    QString offered;
    // The 9 is the length of "MimeType=". Should the entry hold several such lines, the last one
    // counts.
    for (const QByteArray& line : entry.split('\n'))
        if (line.startsWith("MimeType=")) offered = QString::fromLatin1(line.mid(9));
    // The list in the entry ends with a semicolon too, so one is added after the last type.
    EXPECT_EQ(offered.toStdString(), (mimeTypes.join(u';') + u';').toStdString());
}

TEST(PhotoFormats, HugeDeclaredChunksAreRefusedCheaply) {
    // libpng's huge_*_chunk crashers: a header, then a chunk that claims 2 GB
    // in a file of 57 bytes.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "iCCP", "IDAT", "unKn"}) {
        QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) +
                           pngChunk("IHDR", QByteArray("\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 13));
        // The claimed length, 0x7FFFFFF0, is still below the format's limit of 2^31 - 1. The
        // number itself is therefore allowed, and the refusal has to come from the bytes that are
        // not there.
        bytes += QByteArray("\x7f\xff\xff\xf0", 4) + type + QByteArray(13, 'x');
        // The signature, the whole IHDR chunk (13 bytes of data and 12 around them), the length
        // and type of the false chunk, and its 13 filler bytes: 54 in all.
        ASSERT_EQ(bytes.size(), 8 + 25 + 8 + 13);
        const DecodeResult result = ImageDecoder::decodeBytes(bytes, QString::fromLatin1(type));
        EXPECT_EQ(result.error.errorId, ImageDecoder::kCorrupt) << type;
    }
}

TEST(PhotoFormats, TheOrientationOfEveryContainerIsApplied) {
    // A new fixture with such a name joins the test by itself and must come out as the same 8 x 6
    // picture. The underscore leaves out quadrants.heic and quadrants.avif.
    const QStringList files = filesIn(QStringLiteral("photos"), {QStringLiteral("quadrants_*")});
    ASSERT_GE(files.size(), 8);
    for (const QString& file : files) {
        const DecodeResult result = ImageDecoder::decode(MediaPromise::fromFile(file));
        ASSERT_TRUE(result.ok()) << file.toStdString() << ": " << result.error.description.toStdString();
        // A picture stored on its side would come out as 6 x 8 if its orientation were ignored.
        ASSERT_EQ(QSize(result.bitmap->width(), result.bitmap->height()), QSize(8, 6)) << file.toStdString();
        const Bitmap& picture = *result.bitmap;
        // Each quadrant's centre: red, green / blue, white. Lossy formats are close.
        struct Point {
            int x, y;
            QRgb colour;
        };
        // Any two of the four colours differ by 255 in at least one channel, so the margin of 40
        // cannot take one for another. A mirrored or turned picture puts a wrong colour at one of
        // the points.
        for (const Point p : {Point{1, 1, qRgb(255, 0, 0)}, Point{6, 1, qRgb(0, 255, 0)},
                              Point{1, 4, qRgb(0, 0, 255)}, Point{6, 4, qRgb(255, 255, 255)}})
            EXPECT_LE(largestChannelDifference(picture.getPixel32(p.x, p.y), p.colour), 40)
                << file.toStdString() << " at " << p.x << "," << p.y;
    }
}

TEST(PhotoFormats, NoReaderLeavesAPixelUnwritten) {
    // Every fixture, decoded over two different fills: a pixel that a reader
    // does not write shows as a difference.
    QStringList files = filesIn(QStringLiteral("pngsuite"), {QStringLiteral("*.png")});
    files += filesIn(QStringLiteral("photos"), {});
    // More than the suite's 175, so the photos were found as well.
    ASSERT_GT(files.size(), 175);
    // Whole, and shrunk by 8 as the rows are read.
    for (const QString& file : files)
        for (const int minShorterSide : {0, 1}) {
            const QByteArray bytes = readAll(file);
            ImageDecoder::Request request;
            request.minShorterSide = minShorterSide;
            request.unwrittenFill = 0x00000000u;
            const DecodeResult zeros = ImageDecoder::decodeBytes(bytes, file, request);
            // No byte of this fill equals the zero of the other one, so a reader that leaves out
            // just one channel, alpha included, shows up too.
            request.unwrittenFill = 0xFFA5C3E1u;
            const DecodeResult pattern = ImageDecoder::decodeBytes(bytes, file, request);
            // Whether a file is accepted must not depend on the fill either. Refused files stay in
            // the list up to this point and have no pixels to compare.
            ASSERT_EQ(zeros.ok(), pattern.ok()) << file.toStdString();
            if (!zeros.ok()) continue;
            EXPECT_EQ(zeros.bitmap->image(), pattern.bitmap->image())
                << file.toStdString() << " for a shorter side of " << minShorterSide;
        }
}
