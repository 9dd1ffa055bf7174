#include "platform/codec/PngEncoder.h"

#include "platform/codec/BandedDeflate.h"
#include "platform/core/ParallelBands.h"
#include "platform/raster/ParallelPixels.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char kFilterSub = 1;
constexpr char kPerceptual = 0; // the sRGB chunk's rendering intent
// bandCount() divides by this and rounds down, so 63 rows ask for one band and 64 rows for two if
// the thread limit allows.
constexpr int kMinRowsPerBand = 32;

// PNG stores integers with the highest byte first, whatever the machine's own order: 258 is
// written as 0, 0, 1, 2.
void appendU32(QByteArray& out, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    out.append(bytes, 4);
}

// Starts a chunk whose data the caller appends; returns where it starts.
qsizetype beginChunk(QByteArray& out, const char type[4]) {
    const qsizetype start = out.size();
    appendU32(out, 0); // the length, known at the end
    out.append(type, 4);
    return start;
}

// Ends the chunk that starts at `start`: its length, then its CRC.
void endChunk(QByteArray& out, qsizetype start) {
    const auto size = static_cast<std::uint32_t>(out.size() - start - 8);
    for (int i = 0; i < 4; ++i)
        out[start + i] = static_cast<char>(size >> (24 - 8 * i));
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start + 4), size + 4);
    appendU32(out, static_cast<std::uint32_t>(crc));
}

void appendChunk(QByteArray& out, const char type[4], const char* data, qsizetype size) {
    const qsizetype start = beginChunk(out, type);
    out.append(data, size);
    endChunk(out, start);
}

// Writes one row as its filter byte followed by the SUB-filtered samples.
// `out` may be the row's own memory: each pixel is read before any byte at or
// after it is written (a filtered pixel takes 3 or 4 bytes, never more than
// its own), and the filter byte goes in last, over the first pixel's.
template <int Channels>
void filterRow(const std::uint32_t* pixels, int width, unsigned char* out) {
    unsigned char* const filterByte = out++;
    std::uint32_t left = 0; // the pixel before the first counts as all zero
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = pixels[x];
        out[0] = static_cast<unsigned char>((p >> 16) - (left >> 16));
        out[1] = static_cast<unsigned char>((p >> 8) - (left >> 8));
        out[2] = static_cast<unsigned char>(p - left);
        if constexpr (Channels == 4) out[3] = static_cast<unsigned char>((p >> 24) - (left >> 24));
        out += Channels;
        left = p;
    }
    *filterByte = kFilterSub;
}

void filterRows(const Bitmap& bitmap, int channels, int firstRow, int lastRow, unsigned char* raw) {
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(bitmap.width()) * channels;
    for (int y = firstRow; y < lastRow; ++y) {
        const std::uint32_t* pixels = bitmap.scanLine(y);
        unsigned char* out = raw + rowBytes * static_cast<std::size_t>(y - firstRow);
        if (channels == 4)
            filterRow<4>(pixels, bitmap.width(), out);
        else
            filterRow<3>(pixels, bitmap.width(), out);
    }
}

// The filtered rows [firstRow, lastRow), deflated as one band of the stream.
// With `writablePixels` (the bitmap's own first row, which may be overwritten)
// the rows are filtered into the band's own pixel memory, packed from its
// first row on (a filtered RGB row is shorter than the row of pixels it comes
// from, so no row is overwritten before it is read), instead of into a
// buffer of their own.
BandedDeflate::Band encodeBand(const Bitmap& bitmap, int channels, const BandedDeflate::Options& options,
                               int firstRow, int lastRow, bool last, std::uint32_t* writablePixels) {
    const std::size_t rawBytes = (1 + static_cast<std::size_t>(bitmap.width()) * channels) *
                                 static_cast<std::size_t>(lastRow - firstRow);
    if (writablePixels) {
        auto* raw = reinterpret_cast<unsigned char*>(writablePixels +
                                                     std::ptrdiff_t{firstRow} * bitmap.pixelsPerLine());
        filterRows(bitmap, channels, firstRow, lastRow, raw);
        return BandedDeflate::deflateBand({raw, rawBytes}, options, last);
    }
    std::vector<unsigned char> raw(rawBytes);
    filterRows(bitmap, channels, firstRow, lastRow, raw.data());
    return BandedDeflate::deflateBand(raw, options, last);
}

// `consumed`: the bitmap itself, whose pixels may be overwritten; null when
// they must stay as they are.
Result<QByteArray> encodePng(const Bitmap& bitmap, PngEncoder::Options options, Bitmap* consumed) {
    if (bitmap.isEmpty()) return Result<QByteArray>::failure(QStringLiteral("cannot encode an empty bitmap"));
    const int channels = isOpaqueInBands(bitmap) ? 3 : 4;
    // An RGBA row filtered is a byte longer than its pixels: only RGB fits.
    std::uint32_t* const writablePixels = consumed && channels == 3 ? consumed->bits() : nullptr;
    const BandedDeflate::Options deflateOptions{std::clamp(options.compressionLevel, 0, 9), options.threads,
                                                Z_FILTERED, 0};
    // The raw stream of one band must fit zlib's 32-bit counters.
    const std::int64_t rowBytes = 1 + std::int64_t{bitmap.width()} * channels;
    const int maxRowsPerBand =
        static_cast<int>(std::min<std::int64_t>(bitmap.height(), (1 << 30) / rowBytes));
    int bandCount = ParallelBands::bandCount(bitmap.height(), kMinRowsPerBand, options.threads);
    bandCount = std::max(bandCount, (bitmap.height() + maxRowsPerBand - 1) / maxRowsPerBand);

    std::vector<BandedDeflate::Band> bands(static_cast<std::size_t>(bandCount));
    ParallelBands::run(bandCount, bitmap.height(), [&](int band, std::int64_t first, std::int64_t last) {
        bands[static_cast<std::size_t>(band)] =
            encodeBand(bitmap, channels, deflateOptions, static_cast<int>(first), static_cast<int>(last),
                       band == bandCount - 1, writablePixels);
    });
    std::size_t deflatedSize = 0;
    for (const BandedDeflate::Band& band : bands)
        deflatedSize += band.deflated.size();

    QByteArray png;
    png.reserve(static_cast<qsizetype>(deflatedSize) + 128);
    png.append(reinterpret_cast<const char*>(kSignature.data()), kSignature.size());
    QByteArray header;
    appendU32(header, static_cast<std::uint32_t>(bitmap.width()));
    appendU32(header, static_cast<std::uint32_t>(bitmap.height()));
    // Bit depth 8; colour type 2 (RGB) or 6 (RGBA); deflate; adaptive filtering; no interlace.
    const char rest[5] = {8, static_cast<char>(channels == 4 ? 6 : 2), 0, 0, 0};
    header.append(rest, 5);
    appendChunk(png, "IHDR", header.constData(), header.size());
    // The app works in sRGB throughout: say so, so that colour-managed viewers
    // show the samples as they are instead of guessing a space.
    const char renderingIntent = kPerceptual;
    appendChunk(png, "sRGB", &renderingIntent, 1);
    // The stream is joined in place, inside its chunk, rather than copied there.
    const qsizetype idat = beginChunk(png, "IDAT");
    if (const Status joined = BandedDeflate::appendJoined(png, bands, deflateOptions.level); !joined)
        return Result<QByteArray>::failure(joined.error());
    endChunk(png, idat);
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace

Result<QByteArray> PngEncoder::encode(const Bitmap& bitmap, Options options) {
    return encodePng(bitmap, options, nullptr);
}

Result<QByteArray> PngEncoder::encode(Bitmap&& bitmap, Options options) {
    Bitmap consumed = std::move(bitmap);
    // Pixels shared with another bitmap are read as they are, never written.
    return encodePng(consumed, options, consumed.ownsItsPixels() ? &consumed : nullptr);
}

} // namespace platform
