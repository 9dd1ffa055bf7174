#include "platform/codec/PngEncoder.h"

#include "platform/codec/BandedDeflate.h"
#include "platform/core/ParallelBands.h"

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
constexpr int kMinRowsPerBand = 32;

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

bool isOpaque(const Bitmap& bitmap) {
    if (!bitmap.transparent()) return true;
    const int width = bitmap.width(), height = bitmap.height();
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = bitmap.scanLine(y);
        std::uint32_t all = 0xFF000000u;
        for (int x = 0; x < width; ++x)
            all &= row[x];
        if (all != 0xFF000000u) return false;
    }
    return true;
}

// Writes one row as its filter byte followed by the SUB-filtered samples.
template <int Channels>
void filterRow(const std::uint32_t* pixels, int width, unsigned char* out) {
    *out++ = kFilterSub;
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
}

// The filtered rows [firstRow, lastRow), deflated as one band of the stream.
BandedDeflate::Band encodeBand(const Bitmap& bitmap, int channels, const BandedDeflate::Options& options,
                               int firstRow, int lastRow, bool last) {
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(bitmap.width()) * channels;
    std::vector<unsigned char> raw(rowBytes * static_cast<std::size_t>(lastRow - firstRow));
    for (int y = firstRow; y < lastRow; ++y) {
        const std::uint32_t* pixels = bitmap.scanLine(y);
        unsigned char* out = raw.data() + rowBytes * static_cast<std::size_t>(y - firstRow);
        if (channels == 4)
            filterRow<4>(pixels, bitmap.width(), out);
        else
            filterRow<3>(pixels, bitmap.width(), out);
    }
    return BandedDeflate::deflateBand(raw, options, last);
}

} // namespace

Result<QByteArray> PngEncoder::encode(const Bitmap& bitmap, Options options) {
    if (bitmap.isEmpty()) return Result<QByteArray>::failure(QStringLiteral("cannot encode an empty bitmap"));
    const int channels = isOpaque(bitmap) ? 3 : 4;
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
                       band == bandCount - 1);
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

} // namespace platform
