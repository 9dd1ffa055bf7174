#include "platform/codec/PngEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace platform {
namespace {

constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char kFilterSub = 1;
constexpr int kMinRowsPerBand = 32;

void appendU32(QByteArray& out, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    out.append(bytes, 4);
}

void appendChunk(QByteArray& out, const char type[4], const char* data, qsizetype size) {
    appendU32(out, static_cast<std::uint32_t>(size));
    const qsizetype crcStart = out.size();
    out.append(type, 4);
    out.append(data, size);
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(out.constData() + crcStart), static_cast<uInt>(size + 4));
    appendU32(out, static_cast<std::uint32_t>(crc));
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

struct Band {
    int firstRow = 0;
    int rowCount = 0;
    std::vector<unsigned char> deflated;
    uLong adler = 1;
    uLong rawLength = 0;
    bool ok = false;
};

void encodeBand(const Bitmap& bitmap, int channels, int level, bool last, Band& band) {
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(bitmap.width()) * channels;
    std::vector<unsigned char> raw(rowBytes * band.rowCount);
    for (int i = 0; i < band.rowCount; ++i) {
        const std::uint32_t* pixels = bitmap.scanLine(band.firstRow + i);
        unsigned char* out = raw.data() + rowBytes * i;
        if (channels == 4)
            filterRow<4>(pixels, bitmap.width(), out);
        else
            filterRow<3>(pixels, bitmap.width(), out);
    }
    band.rawLength = static_cast<uLong>(raw.size());
    band.adler = adler32(adler32(0, nullptr, 0), raw.data(), static_cast<uInt>(raw.size()));

    z_stream stream{};
    // Raw deflate (negative window bits): the zlib header and checksum are
    // written once for the whole picture.
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) return;
    band.deflated.resize(deflateBound(&stream, static_cast<uLong>(raw.size())) + 16);
    stream.next_in = raw.data();
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = band.deflated.data();
    stream.avail_out = static_cast<uInt>(band.deflated.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = last ? result == Z_STREAM_END : (result == Z_OK && stream.avail_in == 0);
    band.deflated.resize(stream.total_out);
    deflateEnd(&stream);
}

} // namespace

Result<QByteArray> PngEncoder::encode(const Bitmap& bitmap, Options options) {
    if (bitmap.isEmpty()) return Result<QByteArray>::failure(QStringLiteral("cannot encode an empty bitmap"));
    const int level = std::clamp(options.compressionLevel, 0, 9);
    const int channels = isOpaque(bitmap) ? 3 : 4;
    // The raw stream of one band must fit zlib's 32-bit counters.
    const std::int64_t rowBytes = 1 + std::int64_t{bitmap.width()} * channels;
    const int maxRowsPerBand =
        static_cast<int>(std::min<std::int64_t>(bitmap.height(), (1 << 30) / rowBytes));

    int threads =
        options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, 64);
    int bandCount = std::clamp(bitmap.height() / kMinRowsPerBand, 1, threads);
    bandCount = std::max(bandCount, (bitmap.height() + maxRowsPerBand - 1) / maxRowsPerBand);

    std::vector<Band> bands(static_cast<std::size_t>(bandCount));
    for (int i = 0; i < bandCount; ++i) {
        bands[i].firstRow = static_cast<int>(std::int64_t{bitmap.height()} * i / bandCount);
        bands[i].rowCount =
            static_cast<int>(std::int64_t{bitmap.height()} * (i + 1) / bandCount) - bands[i].firstRow;
    }
    {
        std::vector<std::jthread> workers;
        for (int i = 1; i < bandCount; ++i)
            workers.emplace_back([&, i] {
                encodeBand(bitmap, channels, level, i == bandCount - 1, bands[static_cast<std::size_t>(i)]);
            });
        encodeBand(bitmap, channels, level, bandCount == 1, bands[0]);
    }

    uLong adler = adler32(0, nullptr, 0);
    std::size_t deflatedSize = 0;
    for (const Band& band : bands) {
        if (!band.ok) return Result<QByteArray>::failure(QStringLiteral("deflate failed"));
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.rawLength));
        deflatedSize += band.deflated.size();
    }

    QByteArray idat;
    idat.reserve(static_cast<qsizetype>(deflatedSize + 6));
    // zlib header: deflate, 32 KiB window, and the check bits that make it a multiple of 31.
    idat.append(static_cast<char>(0x78));
    idat.append(static_cast<char>(level <= 1 ? 0x01 : level <= 5 ? 0x5E : level == 6 ? 0x9C : 0xDA));
    for (const Band& band : bands)
        idat.append(reinterpret_cast<const char*>(band.deflated.data()),
                    static_cast<qsizetype>(band.deflated.size()));
    appendU32(idat, static_cast<std::uint32_t>(adler));

    QByteArray png;
    png.reserve(idat.size() + 64);
    png.append(reinterpret_cast<const char*>(kSignature.data()), kSignature.size());
    QByteArray header;
    appendU32(header, static_cast<std::uint32_t>(bitmap.width()));
    appendU32(header, static_cast<std::uint32_t>(bitmap.height()));
    // Bit depth 8; colour type 2 (RGB) or 6 (RGBA); deflate; adaptive filtering; no interlace.
    const char rest[5] = {8, static_cast<char>(channels == 4 ? 6 : 2), 0, 0, 0};
    header.append(rest, 5);
    appendChunk(png, "IHDR", header.constData(), header.size());
    appendChunk(png, "IDAT", idat.constData(), idat.size());
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace platform
