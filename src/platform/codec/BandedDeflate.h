#pragma once

#include "platform/core/Result.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace platform {

// One zlib stream made of bands deflated on separate threads.
//
// Each band is a raw deflate stream of its own (no dictionary from the band
// before, which costs a little size); every band but the last ends with a sync
// flush, on a byte boundary, so the bands join into one deflate stream. The
// zlib header goes in front and the bands' Adler-32 checksums, combined, at
// the end: the result is an ordinary zlib stream that plain inflate reads.
//
// Level 1 deflates with FastDeflate, which is quicker than zlib's fastest
// level and packs as tight; the other levels are zlib's.
class BandedDeflate {
public:
    struct Options {
        int level = 1;                 // 0..9, as zlib's
        int threads = 0;               // 0: one per core
        int strategy = 0;              // zlib strategy; at level 1 Z_FILTERED keeps to greedy matching
        int minBandBytes = 256 * 1024; // smaller input stays one band
    };

    // One band's deflated bytes with what joining needs.
    struct Band {
        std::vector<unsigned char> deflated;
        std::uint32_t adler = 1;
        std::uint64_t rawLength = 0;
        bool ok = false;
    };

    // Deflates `raw` as band of a stream; `last` ends the stream.
    static Band deflateBand(std::span<const unsigned char> raw, const Options& options, bool last);

    // The zlib stream of the bands in order; fails when one of them failed.
    static Result<QByteArray> join(std::span<const Band> bands, int level);
    // The same stream appended to `out` (a file around it is spared a copy).
    static Status appendJoined(QByteArray& out, std::span<const Band> bands, int level);

    // Splits `data` into bands (at most one per thread, none below
    // minBandBytes, none above 1 GiB) and deflates them in parallel.
    static Result<QByteArray> compress(QByteArrayView data, const Options& options);
    static Result<QByteArray> compress(QByteArrayView data) { return compress(data, Options{}); }

    // The largest stream compress() makes for `size` bytes, whatever the band count.
    static std::uint64_t bound(std::uint64_t size);
};

} // namespace platform
