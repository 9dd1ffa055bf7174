#pragma once

#include "platform/codec/BandedDeflate.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace platform {

// One zlib stream of bands of a fixed size, as BandedDeflate joins them, for
// data that is compressed again and again with small changes (a file saved
// after every edit): a band whose bytes are those of the band at the same
// place last time keeps its deflated bytes, and only the others are deflated
// again, in parallel. The stream depends only on the data, the level and the
// band size, never on what was compressed before or on the core count.
//
// Keeps a copy of the last data it was given.
class IncrementalDeflate {
public:
    static constexpr std::int64_t kDefaultBandBytes = 256 * 1024;

    explicit IncrementalDeflate(int level, std::int64_t bandBytes = kDefaultBandBytes);

    Result<QByteArray> compress(QByteArrayView data);

    // How many bands the last compress() deflated afresh.
    int bandsDeflated() const { return _bandsDeflated; }
    // Forgets the last data.
    void clear() { _kept.clear(); }

private:
    struct Kept {
        QByteArray raw;
        bool last = false;
        BandedDeflate::Band band;
    };

    int _level;
    std::int64_t _bandBytes;
    std::vector<Kept> _kept;
    int _bandsDeflated = 0;
};

} // namespace platform
