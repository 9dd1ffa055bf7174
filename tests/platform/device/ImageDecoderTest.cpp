#include "platform/device/ImageDecoder.h"
#include "platform/device/EncodedImageCheck.h"

#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdint>

using namespace platform;

namespace {

QString photo(const char* name) {
    return QStringLiteral(HUVELA_FIXTURES_DIR "/photos/") + QString::fromLatin1(name);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

std::uint32_t crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendBigEndian32(QByteArray& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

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
    QByteArray header;
    appendBigEndian32(header, width);
    appendBigEndian32(header, height);
    header += QByteArray("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + pngChunk("IEND", {});
}

} // namespace

TEST(ImageDecoder, DecodesPicturesAtTheirSize) {
    struct Case {
        const char* file;
        int width, height;
    };
    for (const Case& c : {Case{"coffee.png", 600, 400}, Case{"rocket.jpg", 640, 427},
                          Case{"coffee_panorama_4000x1000.jpg", 4000, 1000}}) {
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
    raw.setAutoTransform(false);
    const QImage stored = raw.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(stored.size(), QSize(1600, 1064));
    for (const QPoint shown :
         {QPoint(0, 0), QPoint(1063, 0), QPoint(0, 1599), QPoint(500, 300), QPoint(77, 1234)}) {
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
    const Case cases[] = {
        {"truncated JPEG", MediaPromise::fromFile(photo("coffee_truncated.jpg")), ImageDecoder::kCorrupt},
        {"JPEG cut before its end marker",
         {QString(), rocket.left(rocket.size() - 2)},
         ImageDecoder::kCorrupt},
        {"text named .jpg", MediaPromise::fromFile(photo("not_an_image.jpg")), ImageDecoder::kUnknownFormat},
        {"missing file", MediaPromise::fromFile(photo("no_such_picture.jpg")), ImageDecoder::kUnreadable},
        {"no file at all", MediaPromise{}, ImageDecoder::kUnreadable},
        {"header of 120 megapixels", {QString(), pngHeaderOnly(12000, 10000)}, ImageDecoder::kTooLarge},
        {"side beyond a bitmap's", {QString(), pngHeaderOnly(20000, 10)}, ImageDecoder::kTooLarge},
    };
    for (const Case& c : cases) {
        const DecodeResult result = ImageDecoder::decode(c.picture);
        EXPECT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.bitmap, nullptr) << c.what;
        EXPECT_EQ(result.error.errorId, c.errorId)
            << c.what << ": " << result.error.description.toStdString();
        EXPECT_FALSE(result.error.text.isEmpty()) << c.what;
        EXPECT_TRUE(result.error.description.contains(result.error.text)) << c.what;
    }
}

TEST(ImageDecoder, ThePixelBoundIsCheckedAgainstTheHeader) {
    const MediaPromise coffee = MediaPromise::fromFile(photo("coffee.png")); // 600 × 400 = 240000 pixels
    EXPECT_TRUE(ImageDecoder::decode(coffee, 240000).ok());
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

    const DecodeResult failed = ImageDecoder::decode(MediaPromise::fromFile(photo("not_an_image.jpg")));
    EXPECT_TRUE(failed.error.description.contains(QStringLiteral("not_an_image.jpg")));
}

TEST(EncodedImageCheck, FindsTheEndOfCompleteFilesOnly) {
    const QByteArray jpeg = readAll(photo("rocket.jpg"));
    const QByteArray oriented = readAll(photo("chelsea_exif_orientation6.jpg")); // has an EXIF segment
    const QByteArray png = readAll(photo("coffee.png"));
    EXPECT_TRUE(EncodedImageCheck::isCompleteJpeg(jpeg));
    EXPECT_TRUE(EncodedImageCheck::isCompleteJpeg(oriented));
    EXPECT_TRUE(EncodedImageCheck::isCompleteJpeg(jpeg + QByteArray("trailing bytes")));
    EXPECT_TRUE(EncodedImageCheck::isCompletePng(png));
    EXPECT_FALSE(EncodedImageCheck::isCompleteJpeg(readAll(photo("coffee_truncated.jpg"))));
    for (const double fraction : {0.0, 0.001, 0.01, 0.3, 0.9, 0.999}) {
        const auto cut = static_cast<qsizetype>(static_cast<double>(jpeg.size()) * fraction);
        EXPECT_FALSE(EncodedImageCheck::isCompleteJpeg(jpeg.left(cut))) << "JPEG cut at " << fraction;
        const auto pngCut = static_cast<qsizetype>(static_cast<double>(png.size()) * fraction);
        EXPECT_FALSE(EncodedImageCheck::isCompletePng(png.left(pngCut))) << "PNG cut at " << fraction;
    }
    EXPECT_FALSE(EncodedImageCheck::isCompleteJpeg(png));
    EXPECT_FALSE(EncodedImageCheck::isCompletePng(jpeg));
}
