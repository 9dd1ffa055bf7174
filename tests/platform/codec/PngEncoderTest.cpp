#include "platform/codec/PngEncoder.h"

#include "InflateAll.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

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

struct Chunk {
    std::string type;
    QByteArray data;
};

// The file's chunks in order; a chunk whose CRC is wrong or that runs past the
// end fails the test.
std::vector<Chunk> chunks(const QByteArray& png) {
    std::vector<Chunk> found;
    const auto u32 = [&](qsizetype at) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.constData() + at);
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    };
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const auto length = static_cast<qsizetype>(u32(at));
        EXPECT_LE(at + 12 + length, png.size());
        if (at + 12 + length > png.size()) break;
        const auto crc =
            crc32(0, reinterpret_cast<const Bytef*>(png.constData() + at + 4), static_cast<uInt>(length + 4));
        EXPECT_EQ(u32(at + 8 + length), static_cast<std::uint32_t>(crc));
        found.push_back({png.mid(at + 4, 4).toStdString(), png.mid(at + 8, length)});
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    return found;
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

// A bitmap handed over lends its own memory to the filtered rows, packed
// there row after row as they are read: the file must be the one the copying
// form writes, whatever the shape and the band count.
TEST_P(PngRoundTrip, AHandedOverBitmapMakesTheFileOfTheCopyingForm) {
    const Case c = GetParam();
    const Bitmap source = pattern(c.width, c.height, c.alpha);
    const auto copied = PngEncoder::encode(source, {c.level, c.threads});
    Bitmap handedOver = source.clone();
    ASSERT_TRUE(handedOver.ownsItsPixels());
    const auto consumed = PngEncoder::encode(std::move(handedOver), {c.level, c.threads});
    ASSERT_TRUE(copied.ok() && consumed.ok());
    EXPECT_EQ(*consumed, *copied);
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

// The file says it is sRGB (perceptual intent) before the pixel data, and
// readers take it so; the pixel data is still one zlib stream of the filtered
// rows.
TEST(PngEncoder, MarksTheFileAsSrgbBeforeThePixels) {
    for (const bool alpha : {false, true}) {
        const Bitmap source = pattern(97, 200, alpha);
        const auto png = PngEncoder::encode(source, {1, 4});
        ASSERT_TRUE(png.ok());
        const std::vector<Chunk> found = chunks(*png);
        std::vector<std::string> types;
        for (const Chunk& chunk : found)
            types.push_back(chunk.type);
        EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "sRGB", "IDAT", "IEND"}));
        ASSERT_EQ(found.size(), 4u);
        EXPECT_EQ(found[1].data, QByteArray(1, '\0'));
        const qsizetype rows = 200 * (1 + 97 * (alpha ? 4 : 3));
        EXPECT_EQ(codectest::inflateAll(found[2].data, rows).size(), rows);
        EXPECT_EQ(decode(*png).colorSpace(), QColorSpace(QColorSpace::SRgb));
    }
}
