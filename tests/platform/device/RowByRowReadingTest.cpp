// PNG, BMP and GIF pictures read row by row: shrunk while their rows are
// read, held to the picture decoded whole and shrunk after (the same bytes,
// for every kind of row); opaque WebPs scaled by libwebp as they are decoded,
// held to within a few levels of it; and PNG and BMP read from their files in
// pieces, held to the same bytes in memory.
#include "platform/device/BmpReader.h"
#include "platform/device/GifReader.h"
#include "platform/device/ImageDecoder.h"
#include "platform/device/PngReader.h"
#include "platform/device/WebpReader.h"
#include "platform/raster/Resample.h"
#include "support/FixtureFiles.h"
#include "support/MadePictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTransform>

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <webp/encode.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

void appendBigEndian32(QByteArray& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

void appendLittleEndian(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

using made::pngChunk;

// Bytes drawn from a few values, so that transparent colours and keys of
// tRNS turn up often and alpha runs from clear to opaque.
QByteArray someBytes(qsizetype count, std::uint32_t seed) {
    static constexpr unsigned char kValues[] = {0, 1, 37, 128, 200, 254, 255, 90};
    QByteArray bytes(count, '\0');
    for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(kValues[seed >> 29]);
    }
    return bytes;
}

struct PngKind {
    const char* name;
    int colourType, bitDepth, channels;
    QByteArray chunks; // before the image data: PLTE, tRNS
};

QByteArray palette(int entries) {
    QByteArray rgb = someBytes(entries * 3, 5);
    return pngChunk("PLTE", rgb);
}

// A PNG of `kind`, unfiltered rows of someBytes; `after` goes after the image data.
QByteArray pngOf(const PngKind& kind, QSize size, std::uint32_t seed, const QByteArray& after = {}) {
    QByteArray header;
    appendBigEndian32(header, static_cast<std::uint32_t>(size.width()));
    appendBigEndian32(header, static_cast<std::uint32_t>(size.height()));
    header += static_cast<char>(kind.bitDepth);
    header += static_cast<char>(kind.colourType);
    header += QByteArray(3, '\0');
    const qsizetype rowBytes = (qsizetype{size.width()} * kind.channels * kind.bitDepth + 7) / 8;
    QByteArray rows;
    for (int y = 0; y < size.height(); ++y)
        rows += QByteArray(1, '\0') + someBytes(rowBytes, seed + static_cast<std::uint32_t>(y) * 7919u);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + kind.chunks +
           pngChunk("IDAT", made::deflated(rows)) + after + pngChunk("IEND", {});
}

const std::vector<PngKind>& pngKinds() {
    static const std::vector<PngKind> kinds = {
        {"grey 8", 0, 8, 1, {}},
        {"grey 1", 0, 1, 1, {}},
        {"grey 16 with tRNS", 0, 16, 1, pngChunk("tRNS", QByteArray("\0\x25", 2))},
        {"RGB 8", 2, 8, 3, {}},
        {"RGB 8 with tRNS", 2, 8, 3, pngChunk("tRNS", QByteArray("\0\0\0\x25\0\xc8", 6))},
        {"RGB 16", 2, 16, 3, {}},
        {"RGB 16 with tRNS", 2, 16, 3, pngChunk("tRNS", QByteArray("\0\0\x25\x25\xc8\xc8", 6))},
        {"palette 8", 3, 8, 1, palette(256)},
        {"palette 8 with tRNS", 3, 8, 1, palette(256) + pngChunk("tRNS", someBytes(40, 3))},
        {"palette 2", 3, 2, 1, palette(4)},
        {"grey and alpha 8", 4, 8, 2, {}},
        {"RGBA 8", 6, 8, 4, {}},
        {"RGBA 16", 6, 16, 4, {}},
    };
    return kinds;
}

// A BMP of width × height; bottom up unless `topDown`. `bits` 1, 8 (a palette
// of 256), 16 (5-5-5), 24, or 32 with an alpha mask.
QByteArray bmpOf(QSize size, int bits, bool topDown, std::uint32_t seed) {
    const int paletteEntries = bits <= 8 ? 1 << bits : 0;
    const int masks = bits == 32 ? 4 : 0;
    const std::uint32_t stride = (static_cast<std::uint32_t>(size.width()) * bits + 31) / 32 * 4;
    const std::uint32_t pixelsAt = 54 + static_cast<std::uint32_t>(masks + paletteEntries) * 4;
    QByteArray bmp("BM", 2);
    appendLittleEndian(bmp, pixelsAt + stride * static_cast<std::uint32_t>(size.height()), 4);
    appendLittleEndian(bmp, 0, 4);
    appendLittleEndian(bmp, pixelsAt, 4);
    appendLittleEndian(bmp, 40, 4);
    appendLittleEndian(bmp, static_cast<std::uint32_t>(size.width()), 4);
    appendLittleEndian(bmp, static_cast<std::uint32_t>(topDown ? -size.height() : size.height()), 4);
    appendLittleEndian(bmp, 1, 2);
    appendLittleEndian(bmp, static_cast<std::uint32_t>(bits), 2);
    appendLittleEndian(bmp, bits == 32 ? 6 : 0, 4); // alpha bit fields, or none
    appendLittleEndian(bmp, 0, 4);
    appendLittleEndian(bmp, 2835, 4);
    appendLittleEndian(bmp, 2835, 4);
    appendLittleEndian(bmp, static_cast<std::uint32_t>(paletteEntries), 4);
    appendLittleEndian(bmp, 0, 4);
    if (bits == 32)
        for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
            appendLittleEndian(bmp, mask, 4);
    bmp += someBytes(paletteEntries * 4, 11);
    return bmp + someBytes(qsizetype{stride} * size.height(), seed);
}

// What the decoder made before it shrank as it read: the whole picture,
// averaged down premultiplied by the factor that keeps the shorter side at
// `minShorterSide`, turned after.
QImage decodedWholeThenShrunk(const QByteArray& bytes, int minShorterSide, int orientation = 1) {
    const DecodeResult whole = ImageDecoder::decodeBytes(bytes, QStringLiteral("whole"));
    EXPECT_TRUE(whole.ok()) << whole.error.description.toStdString();
    if (!whole.ok()) return {};
    // The whole picture comes out upright; the shrink works on it as stored.
    QImage stored = whole.bitmap->image();
    if (orientation == 6) stored = stored.transformed(QTransform().rotate(270));
    if (orientation == 3) stored = stored.transformed(QTransform().rotate(180));
    const int shorter = std::min(stored.width(), stored.height());
    int factor = 1;
    for (const int f : {8, 4, 2})
        if (factor == 1 && (shorter + f - 1) / f >= minShorterSide) factor = f;
    EXPECT_GT(factor, 1) << "the case shrinks nothing";
    const bool alpha = whole.bitmap->transparent();
    const QImage from =
        stored.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QImage to(QSize((from.width() + factor - 1) / factor, (from.height() + factor - 1) / factor),
              from.format());
    resample(ConstPixelRows{reinterpret_cast<const std::uint32_t*>(from.constBits()), from.width(),
                            from.height(), static_cast<int>(from.bytesPerLine() / 4)},
             PixelRows{reinterpret_cast<std::uint32_t*>(to.bits()), to.width(), to.height(),
                       static_cast<int>(to.bytesPerLine() / 4)});
    if (orientation == 6) to = to.transformed(QTransform().rotate(90));
    if (orientation == 3) to = to.transformed(QTransform().rotate(180));
    return Bitmap::fromImage(to, alpha)->image();
}

struct GifKind {
    const char* name;
    // Where the first frame lies on a screen of `size`.
    QRect (*frame)(QSize size);
    int globalColours, localColours; // entries of each table, 0 for none
    int transparentIndex;            // or -1
    bool interlaced;
};

int gifWrite(GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
    return count;
}

ColorMapObject* colourTable(int entries, std::uint32_t seed) {
    if (entries == 0) return nullptr;
    const QByteArray rgb = someBytes(entries * 3, seed);
    std::vector<GifColorType> colours(static_cast<std::size_t>(entries));
    std::memcpy(colours.data(), rgb.constData(), static_cast<std::size_t>(rgb.size()));
    return GifMakeMapObject(entries, colours.data());
}

// A GIF of `kind` on a screen of `size`, its first frame's indices drawn from
// someBytes, and a second frame after it. giflib writes no frame without a
// colour table, so a file without any has its global one taken out after.
QByteArray gifOf(const GifKind& kind, QSize size, std::uint32_t seed) {
    const bool noTable = kind.globalColours == 0 && kind.localColours == 0;
    QByteArray bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, gifWrite, &error);
    EXPECT_TRUE(gif);
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = colourTable(noTable ? 256 : kind.globalColours, seed);
    ColorMapObject* local = colourTable(kind.localColours, seed + 1);
    bool made = EGifPutScreenDesc(gif, size.width(), size.height(), 8, 0, global) == GIF_OK;
    if (kind.transparentIndex >= 0) {
        GraphicsControlBlock control{};
        control.TransparentColor = kind.transparentIndex;
        GifByteType extension[4];
        const auto length = static_cast<int>(EGifGCBToExtension(&control, extension));
        made = made && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, length, extension) == GIF_OK;
    }
    const QRect frame = kind.frame(size);
    made = made && EGifPutImageDesc(gif, frame.x(), frame.y(), frame.width(), frame.height(), kind.interlaced,
                                    local) == GIF_OK;
    for (int y = 0; made && y < frame.height(); ++y) {
        QByteArray line = someBytes(frame.width(), seed + static_cast<std::uint32_t>(y) * 7919u);
        made = EGifPutLine(gif, reinterpret_cast<GifPixelType*>(line.data()), frame.width()) == GIF_OK;
    }
    GifPixelType later = 1;
    ColorMapObject* laterColours = colourTable(2, seed + 2);
    made = made && EGifPutImageDesc(gif, 0, 0, 1, 1, false, laterColours) == GIF_OK &&
           EGifPutLine(gif, &later, 1) == GIF_OK;
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    GifFreeMapObject(laterColours);
    EXPECT_TRUE(made);
    if (noTable) {
        bytes[10] = static_cast<char>(bytes[10] & 0x7F); // the screen's "global table follows" flag
        bytes.remove(13, 256 * 3);
    }
    return bytes;
}

const std::vector<GifKind>& gifKinds() {
    const auto whole = [](QSize size) { return QRect(QPoint(), size); };
    const auto inside = [](QSize size) {
        return QRect(size.width() / 5, size.height() / 4, (size.width() + 1) / 2, (size.height() + 1) / 2);
    };
    const auto pastTheCorner = [](QSize size) {
        return QRect(size.width() / 3, size.height() / 2, size.width(), size.height());
    };
    const auto below = [](QSize size) { return QRect(0, size.height() + 2, size.width(), 3); };
    const auto beside = [](QSize size) { return QRect(size.width() + 1, 0, 4, size.height()); };
    static const std::vector<GifKind> kinds = {
        {"the screen covered", whole, 256, 0, -1, false},
        {"the screen covered, interlaced", whole, 256, 0, -1, true},
        {"a transparent colour", whole, 256, 0, 37, false},
        {"a frame inside the screen", inside, 256, 0, -1, false},
        {"a frame inside, interlaced and transparent", inside, 0, 256, 200, true},
        {"a frame past the screen's corner", pastTheCorner, 256, 0, 128, false},
        {"a frame below the screen", below, 256, 0, -1, false},
        {"a frame beside the screen", beside, 256, 0, -1, false},
        {"no colour table", whole, 0, 0, -1, false},
        {"a local table over the global one", inside, 256, 256, -1, false},
        {"a table shorter than the indices", whole, 16, 0, 1, false},
    };
    return kinds;
}

struct Size {
    int width, height, minShorterSide;
};

// A smooth picture, as a photo seen closely is; with alpha, a ramp of it
// beside a clear band whose colour (bright red) must lend it none; muted, of
// colours that a wide-gamut profile keeps inside sRGB, so that none is
// clipped once converted.
QImage photoLike(QSize size, bool alpha, bool muted = false) {
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const double u = double(x) / size.width(), v = double(y) / size.height();
            const int a = !alpha ? 255 : u < 0.25 ? 0 : std::min(255, static_cast<int>(v * 400));
            const auto level = [&](double value) { return static_cast<int>(muted ? 80 + value / 3 : value); };
            image.setPixel(
                x, y,
                a == 0 ? qRgba(255, 0, 0, 0)
                       : qRgba(level(200 * u), level(180 * v), level(128 + 90 * std::sin(6 * u + 4 * v)), a));
        }
    return image;
}

// The picture as a simple WebP, lossless or lossy, the colour under its
// clear pixels kept.
QByteArray webpOf(const QImage& image, bool lossless) {
    WebPConfig config;
    WebPPicture picture;
    EXPECT_TRUE(WebPConfigInit(&config) && WebPPictureInit(&picture));
    config.lossless = lossless ? 1 : 0;
    config.quality = 90;
    config.exact = 1;
    picture.use_argb = 1;
    picture.width = image.width();
    picture.height = image.height();
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    EXPECT_TRUE(WebPPictureImportRGBA(&picture, rgba.constBits(), static_cast<int>(rgba.bytesPerLine())));
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    EXPECT_TRUE(WebPEncode(&config, &picture)) << picture.error_code;
    const QByteArray bytes(reinterpret_cast<const char*>(writer.mem), static_cast<qsizetype>(writer.size));
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    return bytes;
}

QByteArray riffChunk(const char* type, const QByteArray& data) {
    QByteArray chunk(type, 4);
    appendLittleEndian(chunk, static_cast<std::uint32_t>(data.size()), 4);
    return chunk + data + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

// A simple WebP put into the extended container with an ICC profile before
// its image data and an EXIF orientation after it.
QByteArray webpWithProfileAndOrientation(const QByteArray& simple, QSize size, const QByteArray& profile,
                                         int orientation) {
    QByteArray header(1, static_cast<char>(0x20 | 0x08)); // an ICC profile and EXIF follow
    header += QByteArray(3, '\0');
    appendLittleEndian(header, static_cast<std::uint32_t>(size.width() - 1), 3);
    appendLittleEndian(header, static_cast<std::uint32_t>(size.height() - 1), 3);
    const QByteArray exif = QByteArray("MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19) +
                            static_cast<char>(orientation) + QByteArray(6, '\0');
    const QByteArray chunks =
        riffChunk("VP8X", header) + riffChunk("ICCP", profile) + simple.mid(12) + riffChunk("EXIF", exif);
    QByteArray file("RIFF", 4);
    appendLittleEndian(file, static_cast<std::uint32_t>(chunks.size() + 4), 4);
    return file + "WEBP" + chunks;
}

// The largest difference of a channel between the two, premultiplied as
// they are shown.
int largestDifference(const QImage& a, const QImage& b) {
    const QImage p = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage q = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            for (const int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(static_cast<int>((p.pixel(x, y) >> shift) & 0xFF) -
                                                     static_cast<int>((q.pixel(x, y) >> shift) & 0xFF)));
    return largest;
}

// Shrunk by 8, 4 and 2; sides that no factor divides; a one-pixel-wide one.
constexpr Size kSizes[] = {{64, 48, 6}, {37, 23, 3}, {30, 17, 5}, {13, 9, 5}, {1, 40, 1}, {41, 2, 1}};

void expectShrunkAsWhole(const QByteArray& bytes, const Size& s, const std::string& what) {
    const DecodeResult shrunk = ImageDecoder::decodeBytes(bytes, QStringLiteral("shrunk"),
                                                          DeviceServices::kMaxDecodePixels, s.minShorterSide);
    ASSERT_TRUE(shrunk.ok()) << what << ": " << shrunk.error.description.toStdString();
    EXPECT_EQ(shrunk.size, QSize(s.width, s.height)) << what;
    EXPECT_EQ(shrunk.bitmap->image(), decodedWholeThenShrunk(bytes, s.minShorterSide)) << what;
}

std::string named(const char* kind, const Size& s) {
    return std::string(kind) + " " + std::to_string(s.width) + " x " + std::to_string(s.height);
}

} // namespace

TEST(ShrinkWhileReading, EveryKindOfPngRowComesOutAsTheWholePictureShrunk) {
    std::uint32_t seed = 1;
    for (const PngKind& kind : pngKinds())
        for (const Size& s : kSizes)
            expectShrunkAsWhole(pngOf(kind, QSize(s.width, s.height), ++seed), s, named(kind.name, s));
}

TEST(ShrinkWhileReading, EveryKindOfBmpRowComesOutAsTheWholePictureShrunk) {
    std::uint32_t seed = 1;
    for (const int bits : {1, 8, 16, 24, 32})
        for (const bool topDown : {false, true})
            for (const Size& s : kSizes)
                expectShrunkAsWhole(bmpOf(QSize(s.width, s.height), bits, topDown, ++seed), s,
                                    named(topDown ? "top-down BMP" : "BMP", s) + " at " +
                                        std::to_string(bits) + " bits");
}

TEST(ShrinkWhileReading, EveryKindOfGifFrameComesOutAsTheWholePictureShrunk) {
    std::uint32_t seed = 1;
    for (const GifKind& kind : gifKinds())
        for (const Size& s : kSizes) {
            const QByteArray bytes = gifOf(kind, QSize(s.width, s.height), ++seed);
            expectShrunkAsWhole(bytes, s, named(kind.name, s));
            // The reader itself shrinks: the whole screen is never held.
            ReadOptions options;
            options.maxPixels = DeviceServices::kMaxDecodePixels;
            options.minShorterSide = s.minShorterSide;
            const PictureRead read = GifReader::read(bytes, options);
            ASSERT_TRUE(read.picture.has_value()) << named(kind.name, s) << ": " << read.cause.toStdString();
            EXPECT_EQ(read.picture->shrunkFrom, QSize(s.width, s.height)) << named(kind.name, s);
        }
}

// libwebp averages over a grid of its own, which for a side no factor divides
// stretches a little against the decoder's, and averages a lossy picture's
// half-size chroma planes as they are, where the whole picture has them
// smoothly doubled first: up to 6 levels at a factor of 8, 9 at 2.
constexpr int kWebpLevels = 9;

// The WebP read by the reader itself, asked for `minShorterSide`.
PictureRead webpRead(const QByteArray& bytes, int minShorterSide) {
    ReadOptions options;
    options.maxPixels = DeviceServices::kMaxDecodePixels;
    options.minShorterSide = minShorterSide;
    return WebpReader::read(bytes, options);
}

TEST(ShrinkWhileReading, AnOpaqueWebpScaledAsItIsDecodedIsWithinAFewLevelsOfTheWholePictureShrunk) {
    constexpr Size kWebpSizes[] = {{400, 296, 37}, {403, 301, 50}, {203, 157, 70}};
    for (const bool lossless : {false, true})
        for (const Size& s : kWebpSizes) {
            const std::string what = named(lossless ? "lossless WebP" : "lossy WebP", s);
            const QByteArray bytes = webpOf(photoLike(QSize(s.width, s.height), false), lossless);
            const PictureRead read = webpRead(bytes, s.minShorterSide);
            ASSERT_TRUE(read.picture.has_value()) << what << ": " << read.cause.toStdString();
            EXPECT_EQ(read.picture->shrunkFrom, QSize(s.width, s.height)) << what;

            const DecodeResult shrunk = ImageDecoder::decodeBytes(
                bytes, QStringLiteral("shrunk"), DeviceServices::kMaxDecodePixels, s.minShorterSide);
            ASSERT_TRUE(shrunk.ok()) << what << ": " << shrunk.error.description.toStdString();
            EXPECT_EQ(shrunk.size, QSize(s.width, s.height)) << what;
            const QImage expected = decodedWholeThenShrunk(bytes, s.minShorterSide);
            ASSERT_EQ(shrunk.bitmap->image().size(), expected.size()) << what;
            EXPECT_LE(largestDifference(shrunk.bitmap->image(), expected), kWebpLevels) << what;
        }
}

TEST(ShrinkWhileReading, AScaledWebpsProfileAndOrientationAreAppliedOnce) {
    const Size s{403, 301, 50};
    const QByteArray simple = webpOf(photoLike(QSize(s.width, s.height), false, true), true);
    for (const int orientation : {3, 6}) {
        const QByteArray bytes = webpWithProfileAndOrientation(simple, QSize(s.width, s.height),
                                                               made::wideGamutProfile(), orientation);
        const DecodeResult shrunk = ImageDecoder::decodeBytes(
            bytes, QStringLiteral("shrunk"), DeviceServices::kMaxDecodePixels, s.minShorterSide);
        ASSERT_TRUE(shrunk.ok()) << shrunk.error.description.toStdString();
        EXPECT_EQ(shrunk.size, orientation == 6 ? QSize(s.height, s.width) : QSize(s.width, s.height));
        const QImage expected = decodedWholeThenShrunk(bytes, s.minShorterSide, orientation);
        ASSERT_EQ(shrunk.bitmap->image().size(), expected.size()) << "orientation " << orientation;
        EXPECT_LE(largestDifference(shrunk.bitmap->image(), expected), kWebpLevels)
            << "orientation " << orientation;
        // Not the plain picture's colours: the profile was applied.
        const QImage plain = decodedWholeThenShrunk(simple, s.minShorterSide);
        EXPECT_GT(largestDifference(shrunk.bitmap->image(),
                                    plain.transformed(QTransform().rotate(orientation == 6 ? 90 : 180))),
                  3 * kWebpLevels);
    }
}

TEST(ShrinkWhileReading, AWebpWithAlphaIsDecodedWholeAndShrunkAfter) {
    // libwebp's rescaler lends a lossy picture's clear pixels' colour to
    // their neighbours: such a picture is shrunk by the decoder, exactly.
    const Size s{203, 157, 20};
    for (const bool lossless : {false, true}) {
        const QByteArray bytes = webpOf(photoLike(QSize(s.width, s.height), true), lossless);
        const PictureRead read = webpRead(bytes, s.minShorterSide);
        ASSERT_TRUE(read.picture.has_value()) << read.cause.toStdString();
        EXPECT_TRUE(read.picture->alpha);
        EXPECT_TRUE(read.picture->shrunkFrom.isEmpty());
        expectShrunkAsWhole(bytes, s, named(lossless ? "lossless WebP" : "lossy WebP", s));
    }
}

TEST(ShrinkWhileReading, APngsOrientationIsAppliedOnceToTheShrunkPicture) {
    for (const int orientation : {3, 6}) {
        // An eXIf after the image data, as a writer may put it: the rows are
        // shrunk before the orientation is known.
        const QByteArray exif = QByteArray("MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19) +
                                static_cast<char>(orientation) + QByteArray(6, '\0');
        const Size s{37, 23, 3};
        const QByteArray bytes = pngOf(pngKinds()[3], QSize(s.width, s.height), 77, pngChunk("eXIf", exif));
        const DecodeResult shrunk = ImageDecoder::decodeBytes(
            bytes, QStringLiteral("shrunk"), DeviceServices::kMaxDecodePixels, s.minShorterSide);
        ASSERT_TRUE(shrunk.ok()) << shrunk.error.description.toStdString();
        EXPECT_EQ(shrunk.size, orientation == 6 ? QSize(23, 37) : QSize(37, 23));
        EXPECT_EQ(shrunk.bitmap->image(), decodedWholeThenShrunk(bytes, s.minShorterSide, orientation))
            << "orientation " << orientation;
    }
}

namespace {

using fixturefiles::fixture;
using fixturefiles::readAll;

class ReadInPieces : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString written(const QString& name, const QByteArray& bytes) const {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return file.fileName();
    }

    QTemporaryDir folder;
};

// Pictures large enough to take several of the readers' pieces of the file.
QList<QByteArray> largeMadePictures() {
    return {pngOf(pngKinds()[3], QSize(700, 500), 3), pngOf(pngKinds()[12], QSize(300, 400), 4),
            bmpOf(QSize(1000, 900), 24, false, 5), bmpOf(QSize(1000, 900), 24, true, 6),
            bmpOf(QSize(700, 600), 32, false, 7)};
}

} // namespace

TEST_F(ReadInPieces, AFileComesOutAsItsBytesInMemory) {
    QStringList files;
    const QDir suite(fixture(QStringLiteral("pngsuite")));
    for (const QString& name : suite.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        files += suite.filePath(name);
    const QDir photos(fixture(QStringLiteral("photos")));
    for (const QString& name : photos.entryList(QDir::Files, QDir::Name))
        files += photos.filePath(name);
    int made = 0;
    for (const QByteArray& bytes : largeMadePictures())
        files += written(QStringLiteral("made%1").arg(++made), bytes);
    ASSERT_GT(files.size(), 175 + 38);
    for (const QString& file : files)
        for (const int minShorterSide : {0, 4}) {
            const DecodeResult inMemory = ImageDecoder::decodeBytes(
                readAll(file), file, DeviceServices::kMaxDecodePixels, minShorterSide);
            const DecodeResult fromFile = ImageDecoder::decode(
                MediaPromise::fromFile(file), DeviceServices::kMaxDecodePixels, minShorterSide);
            ASSERT_EQ(fromFile.ok(), inMemory.ok()) << file.toStdString();
            if (!inMemory.ok()) {
                EXPECT_EQ(fromFile.error.errorId, inMemory.error.errorId) << file.toStdString();
                continue;
            }
            EXPECT_EQ(fromFile.size, inMemory.size) << file.toStdString();
            EXPECT_EQ(fromFile.bitmap->image(), inMemory.bitmap->image()) << file.toStdString();
        }
}

TEST_F(ReadInPieces, AFileCutShortIsRefusedWhereverItEnds) {
    QList<QByteArray> pictures = largeMadePictures();
    for (const char* name : {"quadrants_565.bmp", "quadrants_os2.bmp", "quadrants_rle8.bmp", "coffee.png"})
        pictures += readAll(fixture(QStringLiteral("photos/") + QLatin1String(name)));
    for (const QByteArray& whole : pictures) {
        ASSERT_TRUE(
            ImageDecoder::decode(MediaPromise::fromFile(written(QStringLiteral("whole"), whole))).ok());
        // From just past the headers' first bytes, so the kind is still known.
        for (const double fraction : {0.0, 0.01, 0.3, 0.7, 0.9}) {
            const auto length =
                std::max<qsizetype>(24, static_cast<qsizetype>(static_cast<double>(whole.size()) * fraction));
            for (const qsizetype cut : {length, whole.size() - 1}) {
                const DecodeResult result = ImageDecoder::decode(
                    MediaPromise::fromFile(written(QStringLiteral("cut"), whole.left(cut))));
                EXPECT_EQ(result.error.errorId, ImageDecoder::kCorrupt)
                    << "cut to " << cut << " of " << whole.size();
            }
        }
    }
}

TEST_F(ReadInPieces, AFileThatShrinksOnceOpenIsRefused) {
    // Another program cuts the file while it is read: the reads come back
    // short of the size it had when it was opened.
    const QList<QByteArray> pictures = largeMadePictures();
    for (const QByteArray& bytes : {pictures[0], pictures[2], pictures[3]}) {
        const QString path = written(QStringLiteral("shrinking"), bytes);
        const RegularFile::OpenOutcome opened = RegularFile::open(path, bytes.size());
        ASSERT_TRUE(opened.ok()) << opened.reason.toStdString();
        ASSERT_TRUE(QFile::resize(path, bytes.size() / 2));
        const EncodedSource source(*opened.file);
        ReadOptions options;
        options.maxPixels = DeviceServices::kMaxDecodePixels;
        const PictureRead read =
            bytes.startsWith("BM") ? BmpReader::read(source, options) : PngReader::read(source, options);
        EXPECT_FALSE(read.picture.has_value()) << bytes.left(4).toStdString();
        EXPECT_EQ(read.error, ReadError::Corrupt) << bytes.left(4).toStdString();
    }
}
