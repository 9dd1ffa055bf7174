/*
 * Cuts the input into fixed-size bands, compares each with the copy kept from the previous call,
 * deflates those that differ on parallel threads, and joins old and new bands into one zlib
 * stream. The kept bands live in the object between calls, so calls on one object must not
 * overlap.
 */
#include "platform/codec/IncrementalDeflate.h"

#include "platform/core/ParallelBands.h"

#include <algorithm>

namespace platform {

IncrementalDeflate::IncrementalDeflate(int level, std::int64_t bandBytes)
    : _level(level)
    , _bandBytes(std::clamp<std::int64_t>(bandBytes, 1, std::int64_t{1} << 30)) {}

Result<QByteArray> IncrementalDeflate::compress(QByteArrayView data) {
    const auto size = static_cast<std::int64_t>(data.size());
    // Rounds up, with at least one band so that empty input still makes a finished stream: 600 KiB
    // in bands of 256 KiB gives 3, the last of 88 KiB.
    const auto count =
        static_cast<std::size_t>(std::max<std::int64_t>(1, (size + _bandBytes - 1) / _bandBytes));
    const auto slice = [&](std::size_t band) {
        const std::int64_t first = std::min(size, static_cast<std::int64_t>(band) * _bandBytes);
        return data.sliced(first, std::min(size, first + _bandBytes) - first);
    };
    _kept.resize(count);
    std::vector<std::size_t> changed;
    for (std::size_t band = 0; band < count; ++band) {
        Kept& kept = _kept[band];
        const bool last = band + 1 == count;
        // The last flag counts as well: a band deflated as the last one ends the deflate stream,
        // so reusing it after data was appended would cut the joined stream short.
        if (!kept.band.ok || kept.last != last || QByteArrayView(kept.raw) != slice(band)) {
            kept.raw = slice(band).toByteArray();
            kept.last = last;
            changed.push_back(band);
        }
    }
    _bandsDeflated = static_cast<int>(changed.size());
    BandedDeflate::Options options;
    options.level = _level;
    const int threads = ParallelBands::bandCount(static_cast<std::int64_t>(changed.size()), 1, 0);
    ParallelBands::run(
        threads, static_cast<std::int64_t>(changed.size()), [&](int, std::int64_t first, std::int64_t last) {
            for (std::int64_t job = first; job < last; ++job) {
                // Each job names a different band and _kept is not resized here, so the threads
                // write separate entries without a lock.
                Kept& kept = _kept[changed[static_cast<std::size_t>(job)]];
                const auto* bytes = reinterpret_cast<const unsigned char*>(kept.raw.constData());
                kept.band = BandedDeflate::deflateBand({bytes, static_cast<std::size_t>(kept.raw.size())},
                                                       options, kept.last);
            }
        });
    std::vector<BandedDeflate::Band> bands;
    bands.reserve(count);
    for (const Kept& kept : _kept)
        bands.push_back(kept.band);
    auto joined = BandedDeflate::join(bands, _level);
    // A band that failed is deflated afresh next time.
    if (!joined) _kept.clear();
    return joined;
}

} // namespace platform
