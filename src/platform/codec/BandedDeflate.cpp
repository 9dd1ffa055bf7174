#include "platform/codec/BandedDeflate.h"

#include "platform/codec/Adler32.h"
#include "platform/codec/FastDeflate.h"
#include "platform/core/ParallelBands.h"

#include <zlib.h>

#include <algorithm>

namespace platform {
namespace {

// zlib's counters are 32-bit: no band may be longer than this.
constexpr std::int64_t kMaxBandBytes = std::int64_t{1} << 30;
// Most bands ParallelBands makes; inputs beyond 64 GiB would get more (never in practice).
constexpr std::uint64_t kMaxBands = 64;

// zlib's conservative worst case for a raw deflate stream at any level, plus
// the sync-flush marker.
std::uint64_t rawBound(std::uint64_t size) {
    return size + ((size + 7) >> 3) + ((size + 63) >> 6) + 5 + 5;
}

} // namespace

BandedDeflate::Band BandedDeflate::deflateBand(std::span<const unsigned char> raw, const Options& options,
                                               bool last) {
    Band band;
    band.rawLength = raw.size();
    band.adler = adler32Of(raw);
    if (options.level == 1) {
        band.deflated = FastDeflate::deflate(raw, last,
                                             options.strategy == Z_FILTERED ? FastDeflate::Parse::Greedy
                                                                            : FastDeflate::Parse::Lazy);
        band.ok = true;
        return band;
    }
    z_stream stream{};
    // Raw deflate (negative window bits): the zlib header and checksum are written once, by join().
    if (deflateInit2(&stream, std::clamp(options.level, 0, 9), Z_DEFLATED, -15, 8, options.strategy) != Z_OK)
        return band;
    band.deflated.resize(deflateBound(&stream, static_cast<uLong>(raw.size())) + 16);
    stream.next_in = const_cast<Bytef*>(raw.data());
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = band.deflated.data();
    stream.avail_out = static_cast<uInt>(band.deflated.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = last ? result == Z_STREAM_END : (result == Z_OK && stream.avail_in == 0);
    band.deflated.resize(stream.total_out);
    deflateEnd(&stream);
    return band;
}

Result<QByteArray> BandedDeflate::join(std::span<const Band> bands, int level) {
    QByteArray stream;
    if (const Status status = appendJoined(stream, bands, level); !status)
        return Result<QByteArray>::failure(status.error());
    return stream;
}

Status BandedDeflate::appendJoined(QByteArray& stream, std::span<const Band> bands, int level) {
    uLong adler = adler32(0, nullptr, 0);
    std::size_t size = 0;
    for (const Band& band : bands) {
        if (!band.ok) return Status::failure(QStringLiteral("deflate failed"));
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.rawLength));
        size += band.deflated.size();
    }
    stream.reserve(stream.size() + static_cast<qsizetype>(size + 6));
    // zlib header: deflate, 32 KiB window, the level's hint, and the check bits
    // that make the pair a multiple of 31.
    stream.append(static_cast<char>(0x78));
    stream.append(static_cast<char>(level <= 1 ? 0x01 : level <= 5 ? 0x5E : level == 6 ? 0x9C : 0xDA));
    for (const Band& band : bands)
        stream.append(reinterpret_cast<const char*>(band.deflated.data()),
                      static_cast<qsizetype>(band.deflated.size()));
    const char check[4] = {static_cast<char>(adler >> 24), static_cast<char>(adler >> 16),
                           static_cast<char>(adler >> 8), static_cast<char>(adler)};
    stream.append(check, 4);
    return {};
}

Result<QByteArray> BandedDeflate::compress(QByteArrayView data, const Options& options) {
    const auto size = static_cast<std::int64_t>(data.size());
    int bands = ParallelBands::bandCount(size, options.minBandBytes, options.threads);
    bands = std::max<int>(bands, static_cast<int>((size + kMaxBandBytes - 1) / kMaxBandBytes));
    std::vector<Band> made(static_cast<std::size_t>(bands));
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    ParallelBands::run(bands, size, [&](int band, std::int64_t first, std::int64_t last) {
        made[static_cast<std::size_t>(band)] =
            deflateBand({bytes + first, static_cast<std::size_t>(last - first)}, options, band == bands - 1);
    });
    return join(made, options.level);
}

std::uint64_t BandedDeflate::bound(std::uint64_t size) {
    // Each band adds at most its own fixed overhead; the proportional part sums to the whole's.
    const std::uint64_t bands = kMaxBands + size / static_cast<std::uint64_t>(kMaxBandBytes);
    return rawBound(size) + bands * rawBound(0) + 6;
}

} // namespace platform
