/*
 * Feeds fixture files, hand-built PNG bytes and pictures encoded by Qt to ImageDecoder, and checks
 * either the bitmap that comes back or the error's number and words. MediaPromise inputs go
 * through decode, which takes a file or bytes; labelled bytes go straight to decodeBytes, the
 * label standing in for a file name. Both take a pixel bound and a smallest shorter side, and much
 * of the code probes the exact values where those two change the outcome. EncodedImageCheck, which
 * judges completeness and orientation from raw bytes, is tested on its own. The tests share no
 * state and can run in any order.
 */
#include "platform/device/ImageDecoder.h"
#include "platform/device/EncodedImageCheck.h"
#include "support/FixtureFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

#include <sys/stat.h>
#include <zlib.h>

using namespace platform;

namespace {

QString photo(const char* name) {
    // The fixtures folder is a macro holding a string literal, so it joins the literal beside it
    // at compile time. Nothing here checks that the file exists, which the missing-file case
    // relies on.
    return QStringLiteral(HUVELA_FIXTURES_DIR "/photos/") + QString::fromLatin1(name);
}

using fixturefiles::readAll;

// The checksum PNG puts after each chunk, worked out bit by bit without a table. It starts from
// all ones and ends inverted, so empty input gives 0.
std::uint32_t crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // Plain char may be signed: without the cast a byte such as 0x89 would be sign-extended
        // and flip the upper 24 bits of the sum too.
        crc ^= static_cast<unsigned char>(byte);
        // Subtracting the lowest bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is mixed in only when the bit shifted out was set.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 8000, which is 0x1F40, is appended as 00 00
// 1F 40.
void appendBigEndian32(QByteArray& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

// The length counts the data alone, while the checksum covers the type and the data. An IEND chunk
// with no data is therefore 12 bytes: a zero length, four letters and the checksum of those
// letters.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    appendBigEndian32(chunk, static_cast<std::uint32_t>(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    chunk += typed;
    appendBigEndian32(chunk, crc32(typed));
    return chunk;
}

// A well-formed PNG whose header declares width × height, with a token image
// data chunk: enough for a reader to learn the size, far too little to decode.
QByteArray pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    // IHDR data must be 13 bytes: four each for width and height, then the five below. The
    // literals are given explicit lengths because they contain zero bytes, at which a plain C
    // string would end.
    QByteArray header;
    appendBigEndian32(header, width);
    appendBigEndian32(header, height);
    header += QByteArray("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + pngChunk("IEND", {});
}

// A 16-bit RGB PNG of one colour, deflated row by row so that even tens of
// megapixels take little memory to make.
QByteArray png16(std::uint32_t width, std::uint32_t height) {
    QByteArray header;
    appendBigEndian32(header, width);
    appendBigEndian32(header, height);
    header += QByteArray("\x10\x02\x00\x00\x00", 5); // 16-bit RGB, no interlace
    // Zeroed, the stream has null allocator fields, which zlib reads as a request for its default
    // allocator. Level 1 is the fastest compression, and ample for rows that are all alike.
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 1), Z_OK);
    // Three channels of two bytes, plus the filter byte that leads each PNG row: 48001 bytes at a
    // width of 8000. With every data byte 0x5A, each sample is 0x5A5A, so its high byte is 0x5A.
    std::vector<unsigned char> row(std::size_t(width) * 6 + 1, 0x5A);
    row[0] = 0; // no filter
    QByteArray idat;
    std::vector<unsigned char> out(1 << 16);
    // One pass more than there are rows: the extra one brings no input and only tells zlib to
    // finish the stream. The same row buffer serves every other pass.
    for (std::uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = last ? nullptr : row.data();
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        // A full output buffer means zlib may hold more, so it is called again until it leaves
        // room. On the last pass this also carries the stream through to its end.
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            // Only the part zlib has filled is kept; the rest of the buffer is left from earlier
            // calls.
            idat.append(reinterpret_cast<const char*>(out.data()),
                        static_cast<qsizetype>(out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", idat) +
           pngChunk("IEND", {});
}

// A smooth picture, encoded by Qt's writer.
QByteArray encoded(QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    // Red grows from left to right and green from top to bottom while blue stays at 90. With a
    // side of one pixel the integer division still works and that channel is simply 0.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// The largest difference of any channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b) {
    // A difference in size is reported but does not stop the comparison, so the loops run only
    // over the area both pictures have. Alpha is not compared.
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

TEST(ImageDecoder, DecodesPicturesAtTheirSize) {
    struct Case {
        const char* file;
        int width, height;
    };
    for (const Case& c : {Case{"coffee.png", 600, 400}, Case{"rocket.jpg", 640, 427},
                          Case{"coffee_panorama_4000x1000.jpg", 4000, 1000}}) {
        // No smallest side is passed here, so each picture must come back at its full size.
        const DecodeResult result = ImageDecoder::decode(MediaPromise::fromFile(photo(c.file)));
        ASSERT_TRUE(result.ok()) << c.file << ": " << result.error.description.toStdString();
        EXPECT_EQ(result.bitmap->width(), c.width) << c.file;
        EXPECT_EQ(result.bitmap->height(), c.height) << c.file;
    }
}

TEST(ImageDecoder, AppliesTheOrientationTagSoThePictureIsUpright) {
    const QString file = photo("chelsea_exif_orientation6.jpg");
    const DecodeResult result = ImageDecoder::decode(MediaPromise::fromFile(file));
    ASSERT_TRUE(result.ok()) << result.error.description.toStdString();
    ASSERT_EQ(result.bitmap->width(), 1064);
    ASSERT_EQ(result.bitmap->height(), 1600);

    // Orientation 6: the stored picture turned a quarter clockwise.
    QImageReader raw(file);
    // The reader must give the pixels as stored, unturned, or the mapping below would apply the
    // rotation a second time.
    raw.setAutoTransform(false);
    const QImage stored = raw.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(stored.size(), QSize(1600, 1064));
    for (const QPoint shown :
         {QPoint(0, 0), QPoint(1063, 0), QPoint(0, 1599), QPoint(500, 300), QPoint(77, 1234)}) {
        // The shown column counts the stored rows from the bottom, and the shown row is the stored
        // column. Shown (0, 0) comes from stored (0, 1063), shown (1063, 0) from stored (0, 0),
        // and shown (0, 1599) from stored (1599, 1063).
        const QRgb expected = stored.pixel(shown.y(), stored.height() - 1 - shown.x());
        EXPECT_EQ(result.bitmap->getPixel32(shown.x(), shown.y()), expected)
            << "at " << shown.x() << "," << shown.y();
    }
}

TEST(ImageDecoder, RefusesBrokenOrOversizedInputWithANumberAndText) {
    const QByteArray rocket = readAll(photo("rocket.jpg"));
    struct Case {
        const char* what;
        MediaPromise picture;
        int errorId;
    };
    // An entry with an empty name and bytes is decoded from memory, the others from disk. The two
    // bare headers part at the pixel bound: 12000 x 10000 is 120 million pixels and is refused for
    // its size, while 20000 x 10 is only 200000, so it gets as far as its data and fails there.
    const Case cases[] = {
        {"truncated JPEG", MediaPromise::fromFile(photo("coffee_truncated.jpg")), ImageDecoder::kCorrupt},
        {"JPEG cut before its end marker",
         {QString(), rocket.left(rocket.size() - 2)},
         ImageDecoder::kCorrupt},
        {"text named .jpg", MediaPromise::fromFile(photo("not_an_image.jpg")), ImageDecoder::kUnknownFormat},
        {"missing file", MediaPromise::fromFile(photo("no_such_picture.jpg")), ImageDecoder::kUnreadable},
        {"no file at all", MediaPromise{}, ImageDecoder::kUnreadable},
        {"header of 120 megapixels", {QString(), pngHeaderOnly(12000, 10000)}, ImageDecoder::kTooLarge},
        // A long side alone is no reason to refuse (a panorama is shrunk to fit
        // a bitmap); this header's token data is.
        {"long strip with no real data", {QString(), pngHeaderOnly(20000, 10)}, ImageDecoder::kCorrupt},
        {"JPEG cut in its scan and closed again", MediaPromise::fromFile(photo("rocket_cut_closed.jpg")),
         ImageDecoder::kCorrupt},
        {"JPEG header claiming 8000 x 8000", MediaPromise::fromFile(photo("header_8000x8000.jpg")),
         ImageDecoder::kCorrupt},
        // The AV1 decoder refuses the empty frame: under the leak checker this
        // also shows that the refusal leaves nothing of ours behind.
        {"AVIF whose picture has no data", MediaPromise::fromFile(photo("avif_no_frame_data.avif")),
         ImageDecoder::kCorrupt},
    };
    for (const Case& c : cases) {
        const DecodeResult result = ImageDecoder::decode(c.picture);
        EXPECT_FALSE(result.ok()) << c.what;
        // A failure hands over no bitmap at all, not even the rows that were decoded before the
        // damage was met.
        EXPECT_EQ(result.bitmap, nullptr) << c.what;
        EXPECT_EQ(result.error.errorId, c.errorId)
            << c.what << ": " << result.error.description.toStdString();
        // The short text must be there for each failure, and the longer description must contain
        // it word for word.
        EXPECT_FALSE(result.error.text.isEmpty()) << c.what;
        EXPECT_TRUE(result.error.description.contains(result.error.text)) << c.what;
    }
}

TEST(ImageDecoder, OnlyARegularFileIsReadAndTheFailureSaysWhatTheFileIs) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath(QStringLiteral("pipe.jpg"));
    // The path goes to a system call, so it is first encoded the way Qt encodes file names for the
    // platform.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString file;
        const char* kind;
    } cases[] = {
        // Read, these would never end (the devices) or never begin (a FIFO
        // without a writer): each must come back at once.
        {QStringLiteral("/dev/zero"), "a character device"},
        {QStringLiteral("/dev/urandom"), "a character device"},
        {fifo, "a FIFO"},
        {folder.path(), "a folder"},
    };
    // The error number is the same for all four, so the description is what tells a device from a
    // FIFO or a folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const DecodeResult result = ImageDecoder::decode(MediaPromise::fromFile(c.file));
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.error.errorId, ImageDecoder::kUnreadable);
        EXPECT_TRUE(result.error.description.contains(QLatin1String(c.kind)))
            << result.error.description.toStdString();
    }

    // A regular file over the limit is too large, refused before a byte is read.
    QFile sparse(folder.filePath(QStringLiteral("huge.jpg")));
    // Resizing sets the length without writing any data, and the file is one byte over the limit.
    // Its contents are all zeros and declare no width or height, so a result of too large can come
    // only from the file's length.
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(ImageDecoder::kMaxFileBytes + 1));
    sparse.close();
    const DecodeResult huge = ImageDecoder::decode(MediaPromise::fromFile(sparse.fileName()));
    EXPECT_EQ(huge.error.errorId, ImageDecoder::kTooLarge) << huge.error.description.toStdString();
}

TEST(ImageDecoder, ThePixelBoundIsCheckedAgainstTheHeader) {
    const MediaPromise coffee = MediaPromise::fromFile(photo("coffee.png")); // 600 × 400 = 240000 pixels
    EXPECT_TRUE(ImageDecoder::decode(coffee, 240000).ok());
    // The bound is inclusive: 240000 pixels pass at a bound of 240000, and one less refuses them.
    // The refusal names the size, so a log shows which picture was too big.
    const DecodeResult refused = ImageDecoder::decode(coffee, 239999);
    EXPECT_EQ(refused.error.errorId, ImageDecoder::kTooLarge);
    EXPECT_TRUE(refused.error.description.contains(QStringLiteral("600 x 400")))
        << refused.error.description.toStdString();
}

TEST(ImageDecoder, DecodesHandedOverBytesAndNamesTheFileInFailures) {
    const DecodeResult fromBytes = ImageDecoder::decode({QString(), readAll(photo("chelsea.png"))});
    ASSERT_TRUE(fromBytes.ok());
    EXPECT_EQ(fromBytes.bitmap->width(), 451);
    EXPECT_FALSE(fromBytes.bitmap->transparent());

    // The file's name has to appear in the description, since the error number alone does not tell
    // which picture failed.
    const DecodeResult failed = ImageDecoder::decode(MediaPromise::fromFile(photo("not_an_image.jpg")));
    EXPECT_TRUE(failed.error.description.contains(QStringLiteral("not_an_image.jpg")));
}

TEST(EncodedImageCheck, FindsTheEndOfCompleteFilesOnly) {
    const QByteArray jpeg = readAll(photo("rocket.jpg"));
    const QByteArray oriented = readAll(photo("chelsea_exif_orientation6.jpg")); // has an EXIF segment
    const QByteArray png = readAll(photo("coffee.png"));
    EXPECT_TRUE(EncodedImageCheck::isCompleteJpeg(jpeg));
    EXPECT_TRUE(EncodedImageCheck::isCompleteJpeg(oriented));
    // Bytes after the end marker do not make a JPEG incomplete; only a missing end does.
    EXPECT_TRUE(EncodedImageCheck::isCompleteJpeg(jpeg + QByteArray("trailing bytes")));
    EXPECT_TRUE(EncodedImageCheck::isCompletePng(png));
    EXPECT_FALSE(EncodedImageCheck::isCompleteJpeg(readAll(photo("coffee_truncated.jpg"))));
    // The fractions run from empty input, through cuts near the headers, to a file that lacks only
    // its last thousandth.
    for (const double fraction : {0.0, 0.001, 0.01, 0.3, 0.9, 0.999}) {
        const auto cut = static_cast<qsizetype>(static_cast<double>(jpeg.size()) * fraction);
        EXPECT_FALSE(EncodedImageCheck::isCompleteJpeg(jpeg.left(cut))) << "JPEG cut at " << fraction;
        const auto pngCut = static_cast<qsizetype>(static_cast<double>(png.size()) * fraction);
        EXPECT_FALSE(EncodedImageCheck::isCompletePng(png.left(pngCut))) << "PNG cut at " << fraction;
    }
    // Each check accepts only its own format, so a complete file of the other kind is still a no.
    EXPECT_FALSE(EncodedImageCheck::isCompleteJpeg(png));
    EXPECT_FALSE(EncodedImageCheck::isCompletePng(jpeg));
}

TEST(ImageDecoder, JpegsAreDecodedAtTheSmallestDctScaleThatKeepsTheShorterSide) {
    // The scales seen here are 1, 1/2, 1/4 and 1/8. For 3264 x 2448 the shorter sides are 2448,
    // 1224, 612 and 306, so a request for 1200 takes the half, 306 takes exactly the eighth, and
    // 307 must go up to the quarter. Zero asks for the full size. A picture already smaller than
    // the request, such as 640 x 427 for 1200, is left as it is and never enlarged.
    struct Case {
        const char* file;
        int minShorterSide;
        QSize size;
    };
    for (const Case& c :
         {Case{"coffee_3264x2448.jpg", 1200, {1632, 1224}}, Case{"coffee_3264x2448.jpg", 0, {3264, 2448}},
          Case{"coffee_3264x2448.jpg", 2448, {3264, 2448}}, Case{"coffee_3264x2448.jpg", 306, {408, 306}},
          Case{"coffee_3264x2448.jpg", 307, {816, 612}}, Case{"rocket.jpg", 1200, {640, 427}},
          Case{"coffee_panorama_4000x1000.jpg", 1200, {4000, 1000}},
          // Shorter side 1064: 1200 needs the full size; turned upright after the decode.
          Case{"chelsea_exif_orientation6.jpg", 1200, {1064, 1600}},
          Case{"chelsea_exif_orientation6.jpg", 500, {532, 800}}}) {
        const DecodeResult result = ImageDecoder::decode(MediaPromise::fromFile(photo(c.file)),
                                                         DeviceServices::kMaxDecodePixels, c.minShorterSide);
        ASSERT_TRUE(result.ok()) << c.file << ": " << result.error.description.toStdString();
        EXPECT_EQ(QSize(result.bitmap->width(), result.bitmap->height()), c.size)
            << c.file << " for " << c.minShorterSide;
        EXPECT_FALSE(result.bitmap->transparent()) << c.file;
        // The result's size is that of the whole upright picture whatever scale was decoded.
        // QImageReader reports the stored size before any turning, so the turned picture's size is
        // written out instead.
        const bool turned = QByteArray(c.file).contains("orientation6");
        EXPECT_EQ(result.size, turned ? QSize(1064, 1600) : QImageReader(photo(c.file)).size()) << c.file;
    }
}

TEST(ImageDecoder, OtherKindsAreShrunkByTheSameFactorsBeforeTheyAreTurned) {
    struct Case {
        const char* what;
        QByteArray bytes;
        int minShorterSide;
        QSize size, shown;
    };
    const QByteArray png = encoded({2400, 1600}, "png");
    // Stored 6 x 8 and asked for a shorter side of 3, it is halved to 3 x 4 and then turned to 4 x
    // 3. A quarter turn swaps the sides but keeps the shorter one's length, so the factor can be
    // chosen before turning.
    const QByteArray turned = readAll(photo("quadrants_o6.png")); // stored 6 x 8, shown 8 x 6
    for (const Case& c : {Case{"png at a quarter", png, 400, {600, 400}, {2400, 1600}},
                          Case{"png at a half", png, 401, {1200, 800}, {2400, 1600}},
                          Case{"png whole", png, 0, {2400, 1600}, {2400, 1600}},
                          Case{"png needing its size", png, 1601, {2400, 1600}, {2400, 1600}},
                          Case{"turned png at a half", turned, 3, {4, 3}, {8, 6}}}) {
        // For the 2400 x 1600 PNG a quarter gives a shorter side of exactly 400, enough for 400
        // but not for 401, which takes the half. A request of 1601 exceeds the picture and leaves
        // it whole.
        const DecodeResult result = ImageDecoder::decodeBytes(
            c.bytes, QString::fromLatin1(c.what), DeviceServices::kMaxDecodePixels, c.minShorterSide);
        ASSERT_TRUE(result.ok()) << c.what << ": " << result.error.description.toStdString();
        EXPECT_EQ(QSize(result.bitmap->width(), result.bitmap->height()), c.size) << c.what;
        EXPECT_EQ(result.size, c.shown) << c.what;
    }
    // The turned one's quadrants, one pixel each: red, green / blue, white.
    const DecodeResult half =
        ImageDecoder::decodeBytes(turned, QStringLiteral("turned"), DeviceServices::kMaxDecodePixels, 3);
    ASSERT_TRUE(half.ok());
    // These are the corners of the 4 x 3 result. Its middle row covers picture rows 2 and 3, on
    // either side of the line where the quadrants meet, so it has no single expected colour and is
    // not checked.
    EXPECT_EQ(half.bitmap->getPixel32(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(half.bitmap->getPixel32(3, 0), qRgb(0, 255, 0));
    EXPECT_EQ(half.bitmap->getPixel32(0, 2), qRgb(0, 0, 255));
    EXPECT_EQ(half.bitmap->getPixel32(3, 2), qRgb(255, 255, 255));
}

TEST(ImageDecoder, TheDctPathGivesTheSamePixelsAsQtsReader) {
    const QString file = photo("chelsea_exif_orientation6.jpg");
    QImageReader qt(file);
    qt.setAutoTransform(true);
    const QImage expected = qt.read().convertToFormat(QImage::Format_RGB32);
    const DecodeResult full =
        ImageDecoder::decode(MediaPromise::fromFile(file), DeviceServices::kMaxDecodePixels, 1200);
    ASSERT_TRUE(full.ok());
    // A request for 1200 is above the shorter side of 1064, so this is the full size. Two levels
    // in a channel are allowed for rounding between the two decoding paths.
    EXPECT_LE(largestDifference(full.bitmap->image(), expected), 2);

    // At half size the DCT drops detail that an average of the full picture
    // would keep too: close, not equal.
    const DecodeResult half =
        ImageDecoder::decode(MediaPromise::fromFile(file), DeviceServices::kMaxDecodePixels, 500);
    ASSERT_TRUE(half.ok());
    // Exactly half of 1064 x 1600, the size the decoder gives for 500, so the two can be compared
    // pixel by pixel.
    const QImage halved = expected.scaled(532, 800, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double total = 0;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 532; ++x)
            total += std::abs(qGreen(half.bitmap->getPixel32(x, y)) - qGreen(halved.pixel(x, y)));
    // The mean over 425600 pixels is bounded, not the worst one, because single pixels on fine
    // detail may differ widely. Green alone stands for the picture.
    EXPECT_LT(total / (532 * 800), 2.0);
}

TEST(ImageDecoder, ACorruptJpegScanIsRefusedAtEveryScale) {
    for (const char* file : {"rocket_cut_closed.jpg", "header_8000x8000.jpg"})
        for (const int minShorterSide : {0, 1200, 50}) {
            const DecodeResult result = ImageDecoder::decode(
                MediaPromise::fromFile(photo(file)), DeviceServices::kMaxDecodePixels, minShorterSide);
            EXPECT_FALSE(result.ok()) << file;
            EXPECT_EQ(result.error.errorId, ImageDecoder::kCorrupt)
                << file << ": " << result.error.description.toStdString();
        }
}

TEST(ImageDecoder, SixteenBitPngsKeepTheirHighByte) {
    const DecodeResult result = ImageDecoder::decode(MediaPromise::fromFile(photo("gradient_16bit.png")));
    ASSERT_TRUE(result.ok()) << result.error.description.toStdString();
    ASSERT_EQ(result.bitmap->width(), 64);
    ASSERT_EQ(result.bitmap->height(), 48);
    // The masks keep only the channels with a known value. Alpha and red are checked at both ends
    // of the top row, where red goes from 0 to 255, then alpha and green at the bottom left, where
    // green has reached 255.
    EXPECT_EQ(result.bitmap->getPixel32(0, 0) & 0xFFFF0000u, 0xFF000000u);
    EXPECT_EQ(result.bitmap->getPixel32(63, 0) & 0xFFFF0000u, 0xFFFF0000u);
    EXPECT_EQ(result.bitmap->getPixel32(0, 47) & 0xFF00FF00u, 0xFF00FF00u);
}

TEST(ImageDecoder, ABoundedSixteenBitPngIsReadAlthoughQtTakesEightBytesAPixel) {
    // 64 megapixels at 8 bytes: over a limit sized for 4 bytes a pixel.
    const DecodeResult result = ImageDecoder::decodeBytes(png16(8000, 8000), QStringLiteral("big.png"));
    ASSERT_TRUE(result.ok()) << result.error.description.toStdString();
    EXPECT_EQ(result.bitmap->width(), 8000);
    // The very last pixel shows that every row was read. Each 0x5A5A sample comes down to its high
    // byte, 0x5A, and the picture is opaque.
    EXPECT_EQ(result.bitmap->getPixel32(7999, 7999), 0xFF5A5A5Au);
}

TEST(ImageDecoder, EveryReaderChecksThePixelBoundAgainstItsHeader) {
    // A bound one pixel short of the picture refuses it, before any pixel is
    // allocated; the picture's own size passes. (Qt writes no GIF: a fixture.)
    struct Case {
        const char* format;
        QByteArray bytes;
        QSize size;
    };
    const QSize size(300, 200);
    for (const Case& c : {Case{"png", encoded(size, "png"), size}, Case{"jpeg", encoded(size, "jpeg"), size},
                          Case{"bmp", encoded(size, "bmp"), size}, Case{"webp", encoded(size, "webp"), size},
                          Case{"gif", readAll(photo("quadrants_first.gif")), {8, 6}}}) {
        // Widened before multiplying, so the product is worked out in 64 bits. The encoded
        // pictures have 60000 pixels and are refused at 59999; the GIF has 48 and is refused at
        // 47.
        const std::int64_t pixels = std::int64_t{c.size.width()} * c.size.height();
        const DecodeResult refused = ImageDecoder::decodeBytes(c.bytes, QLatin1String(c.format), pixels - 1);
        EXPECT_EQ(refused.error.errorId, ImageDecoder::kTooLarge) << c.format;
        EXPECT_TRUE(refused.error.description.contains(
            QStringLiteral("%1 x %2").arg(c.size.width()).arg(c.size.height())))
            << c.format;
        EXPECT_TRUE(ImageDecoder::decodeBytes(c.bytes, QLatin1String(c.format), pixels).ok()) << c.format;
    }
}

TEST(ImageDecoder, AHeifGridLargerThanItsStoredSizeIsRefusedByTheBound) {
    // The grid says 8 x 6 in its size property and 3843 x 8192 in its own
    // data, which is what the library decodes.
    const DecodeResult result = ImageDecoder::decodeBytes(readAll(photo("heic_grid_beyond_its_size.heic")),
                                                          QStringLiteral("grid"), 1'000'000);
    // The bound of a million lies between the two sizes: 8 x 6 is 48 pixels and would pass, 3843 x
    // 8192 is 31481856 and must not. The message has to name the size that would really be
    // decoded.
    EXPECT_EQ(result.error.errorId, ImageDecoder::kTooLarge) << result.error.description.toStdString();
    EXPECT_TRUE(result.error.description.contains(QStringLiteral("3843 x 8192")))
        << result.error.description.toStdString();
}

TEST(ImageDecoder, AStripLongerThanABitmapIsShrunkToFitInProportion) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QSize size;
    };
    // The longer side is brought to 16384 and the other by the same ratio, rounded down: 1200 *
    // 16384 / 17000 is 1156.5 and gives 1156. Fitting wins over the requested shorter side of
    // 1200. A side of one pixel would round down to 0, so it is held at 1.
    for (const Case& c : {Case{"17000 x 1200 JPEG panorama", encoded({17000, 1200}, "jpeg"), {16384, 1156}},
                          Case{"20000 x 1 PNG strip", encoded({20000, 1}, "png"), {16384, 1}},
                          Case{"1 x 20000 PNG strip", encoded({1, 20000}, "png"), {1, 16384}}}) {
        const DecodeResult result = ImageDecoder::decodeBytes(c.bytes, QString::fromLatin1(c.what),
                                                              DeviceServices::kMaxDecodePixels, 1200);
        ASSERT_TRUE(result.ok()) << c.what << ": " << result.error.description.toStdString();
        EXPECT_EQ(QSize(result.bitmap->width(), result.bitmap->height()), c.size) << c.what;
    }
}

TEST(EncodedImageCheck, ReadsTheJpegOrientationTagInEitherByteOrder) {
    EXPECT_EQ(EncodedImageCheck::jpegOrientation(readAll(photo("chelsea_exif_orientation6.jpg"))), 6);
    EXPECT_EQ(EncodedImageCheck::jpegOrientation(readAll(photo("rocket.jpg"))), 1);
    // SOI, then APP1 "Exif" with a little-endian TIFF: one entry, orientation 8.
    const QByteArray tiff(
        "II\x2a\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00\x08\x00\x00\x00", 22);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray jpeg("\xff\xd8\xff\xe1", 4);
    jpeg.append(static_cast<char>(0));
    // The segment's length counts its own two bytes: 28 of body make 30, which fits in the low
    // byte, so the high byte above is 0. A cut after 31 bytes still has the orientation's low
    // byte, yet must read as upright because the segment is shorter than its length says.
    jpeg.append(static_cast<char>(body.size() + 2));
    jpeg += body;
    EXPECT_EQ(EncodedImageCheck::jpegOrientation(jpeg), 8);
    // Cut anywhere, or with a value outside 1..8, it reads as upright.
    for (int cut = 0; cut < jpeg.size(); ++cut)
        EXPECT_EQ(EncodedImageCheck::jpegOrientation(jpeg.left(cut)), 1) << cut;
    QByteArray nine = jpeg;
    // The offset adds the two markers (4), the segment length (2), the Exif prefix (6) and 18
    // within the TIFF: an 8-byte header, a 2-byte entry count, and 8 bytes of the entry before its
    // value. Being little-endian, the value has its low byte first.
    nine[4 + 2 + 6 + 18] = 9;
    EXPECT_EQ(EncodedImageCheck::jpegOrientation(nine), 1);
}

TEST(ImageDecoder, KindsThePickerDoesNotOfferAreUnknownWhateverQtCouldRead) {
    // Qt's plugins may read these; the decoder does not hand them on.
    for (const QByteArray& bytes :
         {QByteArray("\x8aMNG\r\n\x1a\n\0\0\0\x0dMHDR", 16), QByteArray("II*\0\x08\0\0\0", 8),
          QByteArray("P6\n1 1\n255\n\x10\x20\x30", 14)}) {
        // The last of these is a whole, valid picture of one pixel, so it can only be refused for
        // its kind and not for damage.
        const DecodeResult result = ImageDecoder::decodeBytes(bytes, QStringLiteral("other kind"));
        EXPECT_EQ(result.error.errorId, ImageDecoder::kUnknownFormat) << bytes.left(4).toHex().toStdString();
    }
    // BMP is among the accepted kinds, which shows that the refusals above do not extend to
    // everything but JPEG and PNG.
    EXPECT_TRUE(ImageDecoder::decodeBytes(encoded({3, 2}, "bmp"), QStringLiteral("bmp")).ok());
}
