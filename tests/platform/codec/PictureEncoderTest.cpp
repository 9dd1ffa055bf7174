/*
 * Encodes small two-colour bitmaps with PictureEncoder and judges the resulting bytes through
 * other decoders, so that encoder and checker don't share a mistake. The helpers form one path:
 * pictureOf paints the input, readBack turns the encoded bytes into ARGB32 whatever the format,
 * and channelDistance says how far a pixel has drifted. The same path serves the colour checks,
 * run once per format and quality, and the EXIF check, which also needs the picture to stay
 * readable. The remaining tests cover the choice of format from a file name and the EXIF search in
 * unsuitable bytes.
 */
#include "platform/codec/PictureEncoder.h"

#include "platform/codec/PhotoExif.h"
#include "support/TiffBuilder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <webp/decode.h>

#include <cstdlib>
#include <vector>

namespace {

using platform::Bitmap;
using platform::PictureEncoder;
using platform::PictureFormat;

constexpr std::uint32_t kPainted = 0xFFD02828u;   // the colour where the picture was painted
constexpr std::uint32_t kUnpainted = 0xFF6E6E6Eu; // grey where it was not

// Painted on the left third, grey elsewhere: what an export of a stroke looks like.
Bitmap pictureOf(int width, int height) {
    // The whole bitmap starts grey, so the loops touch only columns 0 to width / 3 - 1: for a
    // width of 601 that is 0 to 199.
    Bitmap picture = Bitmap::create(width, height, false, kUnpainted).value();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 3; ++x)
            picture.setPixel32(x, y, kPainted);
    return picture;
}

// The largest difference among the three colour bytes; alpha, in the top byte, is left out. For
// kPainted against kUnpainted the differences are 98, 70 and 70, so the result is 98, far above
// any tolerance used below.
int channelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16})
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

// The encoded picture read back by the format's own reader: Qt's for PNG
// and JPEG, libwebp's for WebP.
QImage readBack(const QByteArray& bytes, PictureFormat format) {
    if (format == PictureFormat::Webp) {
        int width = 0, height = 0;
        uint8_t* pixels = WebPDecodeBGRA(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                         static_cast<size_t>(bytes.size()), &width, &height);
        // A failed decode becomes a null image, which the caller's size check then reports.
        if (!pixels) return {};
        // The QImage built on `pixels` only borrows that memory. The deep copy must come before
        // WebPFree, or the returned image would point at freed memory.
        QImage image = QImage(pixels, width, height, QImage::Format_ARGB32).copy();
        WebPFree(pixels);
        return image;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, format == PictureFormat::Png ? "png" : "jpeg");
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

struct FormatCase {
    PictureFormat format;
    int quality;
    int tolerance; // what the codec's loss may move a flat colour by
};

class PictureEncoderFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(PictureEncoderFormats, ReadsBackAtItsSizeWithThePaintedAndUnpaintedColours) {
    const FormatCase c = GetParam();
    const Bitmap picture = pictureOf(601, 403);
    const auto encoded = PictureEncoder::encode(picture, {c.format, c.quality, {}});
    ASSERT_TRUE(encoded.ok()) << encoded.error().toStdString();
    const QImage back = readBack(*encoded, c.format);
    ASSERT_EQ(back.size(), QSize(601, 403));
    // The colour edge lies at x = 200. These points stay at least 50 pixels to its left and the
    // next three 100 to its right, so blur that a lossy codec spreads around the edge can't reach
    // them.
    for (const QPoint at : {QPoint(40, 40), QPoint(100, 380), QPoint(150, 200)})
        EXPECT_LE(channelDistance(back.pixel(at), kPainted), c.tolerance) << at.x() << "," << at.y();
    for (const QPoint at : {QPoint(300, 40), QPoint(560, 380), QPoint(450, 200)})
        EXPECT_LE(channelDistance(back.pixel(at), kUnpainted), c.tolerance) << at.x() << "," << at.y();
}

// A tolerance of 0 demands exact colours, from WebP at quality 100 as well as from PNG; JPEG is
// given more room at 60 than at 92.
INSTANTIATE_TEST_SUITE_P(Formats, PictureEncoderFormats,
                         testing::Values(FormatCase{PictureFormat::Png, 92, 0},
                                         FormatCase{PictureFormat::Jpeg, 92, 3},
                                         FormatCase{PictureFormat::Jpeg, 60, 6},
                                         FormatCase{PictureFormat::Webp, 92, 4},
                                         FormatCase{PictureFormat::Webp, 100, 0}));

TEST(PictureEncoder, EveryFormatCarriesTheExifWhereReadersFindIt) {
    const QByteArray exif = tiff_test::cameraExif(false).bytes();
    const Bitmap picture = pictureOf(64, 48);
    for (const PictureFormat format : {PictureFormat::Png, PictureFormat::Jpeg, PictureFormat::Webp}) {
        SCOPED_TRACE(static_cast<int>(format));
        const auto encoded = PictureEncoder::encode(picture, {format, 90, exif});
        ASSERT_TRUE(encoded.ok()) << encoded.error().toStdString();
        EXPECT_EQ(platform::PhotoExif::tiffIn(*encoded).toByteArray(), exif);
        EXPECT_EQ(readBack(*encoded, format).size(), QSize(64, 48)); // still a picture its reader takes
    }
}

TEST(PictureEncoder, TheFormatFollowsTheExtensionAndANameWithoutOneBecomesAPng) {
    const struct {
        const char* path;
        PictureFormat format;
        const char* written;
    } cases[] = {
        {"/tmp/a.png", PictureFormat::Png, "/tmp/a.png"},
        {"/tmp/a.JPG", PictureFormat::Jpeg, "/tmp/a.JPG"},
        {"/tmp/a.jpeg", PictureFormat::Jpeg, "/tmp/a.jpeg"},
        {"/tmp/a.webp", PictureFormat::Webp, "/tmp/a.webp"},
        {"/tmp/a", PictureFormat::Png, "/tmp/a.png"},
        {"/tmp/a.v2", PictureFormat::Png, "/tmp/a.v2.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString written = PictureEncoder::withKnownExtension(QString::fromUtf8(c.path));
        EXPECT_EQ(written, QString::fromUtf8(c.written));
        // The format is asked of the completed name. An unknown ending is kept and extended, not
        // replaced: "/tmp/a.v2" becomes "/tmp/a.v2.png" and so counts as PNG.
        EXPECT_EQ(PictureEncoder::formatOf(written), c.format);
    }
}

TEST(PhotoExif, NothingIsFoundInFilesOfOtherKindsOrCutShort) {
    const QByteArray exif = tiff_test::cameraExif(true).bytes();
    const auto jpeg = PictureEncoder::encode(pictureOf(32, 32), {PictureFormat::Jpeg, 90, exif});
    ASSERT_TRUE(jpeg.ok());
    EXPECT_TRUE(platform::PhotoExif::tiffIn(QByteArray("GIF89a....")).isEmpty());
    // Cut inside the EXIF segment: its length now points past the end.
    EXPECT_TRUE(platform::PhotoExif::tiffIn(jpeg->left(40)).isEmpty());
    // The uncut file does yield its EXIF, so the empty answer above comes from the cut and not
    // from a JPEG that never carried any.
    EXPECT_EQ(platform::PhotoExif::tiffIn(*jpeg).toByteArray(), exif);
}

} // namespace
