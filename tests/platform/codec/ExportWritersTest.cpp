/*
 * Encodes small pictures of four flat colours with the JPEG and WebP writers, then checks the
 * files in two ways. Small parsers list the segments or chunks to show which metadata was written
 * and in what order, and an independent decoder gives back pixels to compare with the source.
 * Lossy results are compared only at the quadrants' centres within a tolerance, lossless ones
 * exactly. Further tests cover sizes and rows that must be refused, and the header of the sRGB
 * profile.
 */
#include "platform/codec/JpegWriter.h"
#include "platform/codec/SrgbProfile.h"
#include "platform/codec/WebpWriter.h"

#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <webp/decode.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using platform::ConstPixelRows;
using platform::JpegWriter;
using platform::WebpWriter;

// Pixels are 0xAARRGGBB, here with full alpha. QImage::pixel returns the same layout, so decoded
// JPEG pixels compare directly.
constexpr std::uint32_t kRed = 0xffd02020u;
constexpr std::uint32_t kGreen = 0xff20b040u;
constexpr std::uint32_t kBlue = 0xff2040e0u;
constexpr std::uint32_t kWhite = 0xfff0f0f0u;

// Four flat quadrants, so that a lossy codec's blocks inside each are exact
// enough to compare and a band seam or a swapped channel shows at once.
struct Quadrants {
    int width;
    int height;
    std::vector<std::uint32_t> pixels;

    Quadrants(int w, int h)
        : width(w)
        , height(h)
        , pixels(std::size_t(w) * h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[std::size_t(w) * y + x] = colourAt(x, y);
    }
    // The right and bottom halves begin at the halved size, rounded down: in a 96 by 70 picture
    // the seams are at x = 48 and y = 35.
    std::uint32_t colourAt(int x, int y) const {
        const bool right = x >= width / 2, bottom = y >= height / 2;
        return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
    }
    // The result points into pixels, so this object must outlive it. The range is not checked
    // here; the caller keeps first + count within height. The last value is the distance between
    // rows, equal to the width as the rows are packed.
    ConstPixelRows rows(int first, int count) const {
        return {pixels.data() + std::size_t(width) * first, width, count, width};
    }
};

// Shifts 0, 8 and 16 cover blue, green and red; alpha is left out.
int channelDifference(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16})
        most = std::max(
            most, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
    return most;
}

// The largest channel difference at the quadrants' centres, away from the edges a codec blurs.
int worstAtCentres(const Quadrants& source, const auto& pixelAt) {
    int worst = 0;
    for (int qy : {1, 3})
        for (int qx : {1, 3}) {
            // For 96 by 70 this samples x at 24 and 72 and y at 17 and 52.
            const int x = source.width * qx / 4, y = source.height * qy / 4;
            worst = std::max(worst, channelDifference(pixelAt(x, y), source.colourAt(x, y)));
        }
    return worst;
}

// The segments of a JPEG up to its scan: marker → payloads, in order.
std::vector<std::pair<int, QByteArray>> segments(const QByteArray& jpeg) {
    std::vector<std::pair<int, QByteArray>> found;
    // The first two bytes are the start-of-image marker, which has no length.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xff) {
        const int marker = static_cast<unsigned char>(jpeg[at + 1]);
        // The length counts its own two bytes but not the marker's. A length of 16 means 14
        // payload bytes from at + 4 and a step of 18 to the next marker.
        const int length = qFromBigEndian<quint16>(jpeg.constData() + at + 2);
        found.emplace_back(marker, jpeg.mid(at + 4, length - 2));
        // Compressed data follows the scan header without any length, so walking by segments must
        // end here.
        if (marker == 0xda) break;
        at += 2 + length;
    }
    return found;
}

// A minimal little-endian TIFF: an 8-byte header pointing at offset 8, then a directory of zero
// entries and no next directory.
const QByteArray kExif = QByteArray("II*\0\x08\0\0\0\0\0\0\0\0\0", 14);

struct JpegCase {
    int quality;
    int sampling; // the luma's sampling factor both ways: 1 is 4:4:4, 2 is 4:2:0
};

class JpegWriterTest : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegWriterTest, BandsOfAnySizeMakeOnePictureWithExifFirstAndTheProfile) {
    const Quadrants source(96, 70);
    auto writer = JpegWriter::begin({96, 70}, {GetParam().quality, kExif, platform::SrgbProfile::bytes()});
    ASSERT_TRUE(writer.ok()) << writer.error().toStdString();
    // The bands add up to 70 rows, and those after the first start at rows 1, 17 and 57, so none
    // begins on an 8-row block edge. The writer has to carry rows over from one call to the next.
    for (const auto& [first, count] : {std::pair{0, 1}, {1, 16}, {17, 40}, {57, 13}})
        ASSERT_TRUE(writer->writeRows(source.rows(first, count)).ok());
    const auto file = writer->finish();
    ASSERT_TRUE(file.ok()) << file.error().toStdString();

    const auto found = segments(*file);
    ASSERT_GE(found.size(), 3u);
    EXPECT_EQ(found[0].first, 0xe1) << "APP1 must follow the start of the file";
    EXPECT_EQ(found[0].second, QByteArray("Exif\0\0", 6) + kExif);
    const auto icc = std::find_if(found.begin(), found.end(), [](const auto& s) {
        return s.first == 0xe2 && s.second.startsWith(QByteArray("ICC_PROFILE\0", 12));
    });
    ASSERT_NE(icc, found.end());
    // The 12-byte name is followed by a segment number and a segment count, so the profile starts
    // at byte 14. The whole profile is expected in this one segment.
    EXPECT_EQ(icc->second.mid(14), platform::SrgbProfile::bytes());
    const auto frame =
        std::find_if(found.begin(), found.end(), [](const auto& s) { return s.first == 0xc0; });
    ASSERT_NE(frame, found.end());
    // The frame payload has precision (1 byte), height (2), width (2), component count (1) and the
    // first component's id (1), so byte 7 is the luma's sampling: one factor in each half, 0x22
    // for 4:2:0.
    EXPECT_EQ(static_cast<unsigned char>(frame->second[7]), GetParam().sampling * 0x11);

    const QImage read = QImage::fromData(*file, "JPEG");
    ASSERT_EQ(read.size(), QSize(96, 70));
    EXPECT_LE(worstAtCentres(source, [&](int x, int y) { return read.pixel(x, y); }), 6);
}

// Qualities 90 and 89 sit on either side of the step from full to halved chroma.
INSTANTIATE_TEST_SUITE_P(Qualities, JpegWriterTest,
                         testing::Values(JpegCase{92, 1}, JpegCase{90, 1}, JpegCase{89, 2}, JpegCase{60, 2}));

TEST(JpegWriter, WithoutExifTheFileIsPlainJfif) {
    const Quadrants source(16, 16);
    auto writer = JpegWriter::begin({16, 16}, {});
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer->writeRows(source.rows(0, 16)).ok());
    const auto file = writer->finish();
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(segments(*file).front().first, 0xe0);
}

TEST(JpegWriter, RowsThatDoNotFitOrAreMissingAreRefused) {
    const Quadrants source(16, 16);
    EXPECT_FALSE(JpegWriter::begin({0, 16}, {}).ok());
    // A JPEG frame stores each side in 16 bits, so 65535 is the most it can hold.
    EXPECT_FALSE(JpegWriter::begin({70000, 16}, {}).ok());
    auto writer = JpegWriter::begin({16, 16}, {});
    ASSERT_TRUE(writer.ok());
    EXPECT_FALSE(writer->writeRows({source.pixels.data(), 15, 1, 16}).ok()) << "a row of another width";
    ASSERT_TRUE(writer->writeRows(source.rows(0, 10)).ok());
    // Ten rows are in and 7 more would make 17 of 16. The band is refused whole: the error from
    // finish below still counts 10 rows, although 6 of these would have fitted.
    EXPECT_FALSE(writer->writeRows(source.rows(0, 7)).ok()) << "past the last row";
    const auto early = writer->finish();
    ASSERT_FALSE(early.ok());
    EXPECT_TRUE(early.error().contains(QStringLiteral("10 of its 16"))) << early.error().toStdString();
}

struct WebpRead {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// WebPDecodeBGRA allocates the pixels, which are copied and then released with WebPFree. On a
// little-endian machine its B, G, R, A bytes read as 0xAARRGGBB. A failed decode gives an empty
// result, which the callers' comparisons then report.
WebpRead decoded(const QByteArray& file) {
    WebpRead read;
    std::uint8_t* bgra = WebPDecodeBGRA(reinterpret_cast<const std::uint8_t*>(file.constData()),
                                        static_cast<std::size_t>(file.size()), &read.width, &read.height);
    if (!bgra) return {};
    read.pixels.assign(reinterpret_cast<const std::uint32_t*>(bgra),
                       reinterpret_cast<const std::uint32_t*>(bgra) + std::size_t(read.width) * read.height);
    WebPFree(bgra);
    return read;
}

// The RIFF chunks of a WebP file, by their four letters, in order.
std::vector<QByteArray> chunks(const QByteArray& webp) {
    std::vector<QByteArray> names;
    // The chunks start after RIFF, the file size and WEBP, 4 bytes each.
    for (qsizetype at = 12; at + 8 <= webp.size();) {
        names.push_back(webp.mid(at, 4));
        const quint32 size = qFromLittleEndian<quint32>(webp.constData() + at + 4);
        // An odd-sized chunk is followed by a padding byte outside its size: size 5 takes 8 + 5 +
        // 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return names;
}

TEST(WebpWriter, LossyKeepsTheColoursAndCarriesExifAndProfile) {
    const Quadrants source(96, 70);
    const auto file = WebpWriter::encode(source.rows(0, 70), {92, kExif, platform::SrgbProfile::bytes()});
    ASSERT_TRUE(file.ok()) << file.error().toStdString();
    const std::vector<QByteArray> names = chunks(*file);
    // Metadata needs the extended format, whose VP8X chunk comes first; the lossy picture itself
    // is in the chunk named with a trailing space.
    EXPECT_EQ(names.front(), "VP8X");
    EXPECT_NE(std::find(names.begin(), names.end(), "ICCP"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "EXIF"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "VP8 "), names.end());
    const WebpRead read = decoded(*file);
    // These must hold before the lambda below indexes the pixels with a fixed width of 96.
    ASSERT_EQ(read.width, 96);
    ASSERT_EQ(read.height, 70);
    EXPECT_LE(worstAtCentres(source, [&](int x, int y) { return read.pixels[std::size_t(96) * y + x]; }), 8);
}

TEST(WebpWriter, QualityHundredIsLosslessToTheByte) {
    Quadrants source(33, 17);
    source.pixels[5] = 0x80123456u; // a translucent pixel: lossless keeps alpha too
    const auto file = WebpWriter::encode(source.rows(0, 17), {100, {}, {}});
    ASSERT_TRUE(file.ok()) << file.error().toStdString();
    const std::vector<QByteArray> names = chunks(*file);
    EXPECT_NE(std::find(names.begin(), names.end(), "VP8L"), names.end());
    EXPECT_EQ(decoded(*file).pixels, source.pixels);
}

TEST(WebpWriter, APictureBeyondWebpsSidesIsRefusedBeforeEncoding) {
    const std::uint32_t pixel = 0xff000000u;
    // Only one pixel backs the claimed 16384, one more than WebP's limit of 16383 a side, so the
    // refusal has to come before any row is read.
    const auto file = WebpWriter::encode({&pixel, 16384, 1, 0}, {});
    ASSERT_FALSE(file.ok());
    EXPECT_TRUE(file.error().contains(QStringLiteral("16384"))) << file.error().toStdString();
}

TEST(SrgbProfile, IsAnIccProfileOfAnRgbDisplay) {
    const QByteArray& profile = platform::SrgbProfile::bytes();
    // An ICC header is 128 bytes, so this guards the fixed offsets below: the profile's own size
    // at 0, the colour space at 16 and the signature at 36.
    ASSERT_GE(profile.size(), 128);
    EXPECT_EQ(qFromBigEndian<quint32>(profile.constData()), static_cast<quint32>(profile.size()));
    EXPECT_EQ(profile.mid(36, 4), "acsp");
    EXPECT_EQ(profile.mid(16, 4), "RGB ");
}

} // namespace
