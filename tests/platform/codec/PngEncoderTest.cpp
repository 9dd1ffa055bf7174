/*
 * Encodes generated bitmaps to PNG with different sizes, levels and thread counts, then reads them
 * back through Qt's image reader and compares them pixel by pixel. An encoder mistake therefore
 * cannot be hidden by a matching mistake in a decoder of our own.
 */
#include "platform/codec/PngEncoder.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdint>

using namespace platform;

namespace {

// A picture whose every pixel differs from its neighbours, so that a mistake in
// filtering or in joining the bands shows up as wrong pixels.
Bitmap pattern(int width, int height, bool withAlpha) {
    Bitmap bitmap = std::move(Bitmap::create(width, height, true, 0).value());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Alpha can reach 0 over a visible colour: x = 1, y = 83 gives 7 + 249 = 256, masked
            // to 0, while red is 96. The encoder must keep such colours.
            const std::uint32_t a = withAlpha ? static_cast<std::uint32_t>((x * 7 + y * 3) & 0xFF) : 0xFFu;
            const std::uint32_t r = (x * 13 + y) & 0xFF, g = (y * 29 + x * x) & 0xFF, b = (x ^ y) & 0xFF;
            bitmap.setPixel32(x, y, a << 24 | r << 16 | g << 8 | b);
        }
    return bitmap;
}

QImage decode(const QByteArray& png) {
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "png");
    QImage image = reader.read();
    // EXPECT is used since ASSERT needs a function returning void; after a failed read the caller
    // gets a null image.
    EXPECT_FALSE(image.isNull()) << reader.errorString().toStdString();
    return image;
}

struct Case {
    int width, height;
    bool alpha;
    int threads;
    int level;
};

class PngRoundTrip : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(PngRoundTrip, DecodesToTheSamePixels) {
    const Case c = GetParam();
    const Bitmap source = pattern(c.width, c.height, c.alpha);
    // The options take level before threads, the reverse of their order in Case.
    auto png = PngEncoder::encode(source, {c.level, c.threads});
    ASSERT_TRUE(png.ok()) << png.error().toStdString();
    const QImage read = decode(*png);
    // Checked before the conversion, because ARGB32 has an alpha channel whatever was read. That
    // format is not premultiplied, so colours compare exactly.
    EXPECT_EQ(read.hasAlphaChannel(), c.alpha);
    const QImage decoded = read.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(decoded.size(), QSize(c.width, c.height));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            ASSERT_EQ(decoded.pixel(x, y), source.getPixel32(x, y)) << "at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Shapes, PngRoundTrip,
                         ::testing::Values(Case{1, 1, false, 1, 1}, Case{1, 1, true, 1, 1},
                                           Case{3, 2, true, 4, 1}, Case{257, 131, false, 4, 1},
                                           Case{257, 131, true, 7, 1}, Case{64, 500, true, 16, 6},
                                           Case{40, 300, false, 3, 0}, Case{640, 64, true, 0, 9}));

// Pixels are compared rather than file bytes, because cutting the data into other bands may change
// the compressed stream.
TEST(PngEncoder, OutputDoesNotDependOnTheThreadCountsDecodedPixels) {
    const Bitmap source = pattern(300, 400, true);
    auto one = PngEncoder::encode(source, {1, 1});
    auto many = PngEncoder::encode(source, {1, 8});
    ASSERT_TRUE(one.ok() && many.ok());
    EXPECT_EQ(decode(*one), decode(*many));
}

TEST(PngEncoder, EmptyBitmapFails) {
    const Bitmap empty;
    auto png = PngEncoder::encode(empty);
    EXPECT_FALSE(png.ok());
    EXPECT_FALSE(png.error().isEmpty());
}
