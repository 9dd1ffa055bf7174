#include "platform/device/SrgbConverter.h"

#include "platform/core/ParallelBands.h"

#include <QDebug>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {
namespace {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "ARGB32 is taken as B, G, R, A bytes");

cmsUInt32Number lcmsFormat(SrgbConverter::Layout layout) {
    switch (layout) {
    case SrgbConverter::Layout::Rgba8:
        return TYPE_RGBA_8;
    case SrgbConverter::Layout::Rgba16:
        return TYPE_RGBA_16;
    case SrgbConverter::Layout::Bgra8:
        return TYPE_BGRA_8;
    case SrgbConverter::Layout::InvertedCmyk8:
        return TYPE_CMYK_8_REV;
    }
    return TYPE_BGRA_8;
}

// A file gamma this close to 1 / 2.2 with no primaries of its own is how most
// writers mark sRGB; browsers show such files as sRGB, and so do we.
bool meansSrgb(const ColourDescription& colour) {
    return !colour.chromaticities && std::abs(colour.gamma - 1 / 2.2) < 0.005;
}

// The profile a gAMA and cHRM pair describe. Without cHRM the primaries are
// sRGB's; without gAMA the curve is.
cmsHPROFILE profileFromChunks(const ColourDescription& colour) {
    const Chromaticities srgb{0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
    const Chromaticities& c = colour.chromaticities ? *colour.chromaticities : srgb;
    const cmsCIExyY white{c.whiteX, c.whiteY, 1.0};
    const cmsCIExyYTRIPLE primaries{
        {c.redX, c.redY, 1.0}, {c.greenX, c.greenY, 1.0}, {c.blueX, c.blueY, 1.0}};
    const double srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = colour.gamma > 0 ? cmsBuildGamma(nullptr, 1 / colour.gamma)
                                           : cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    if (!curve) return nullptr;
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

// The colour space of the pixels in `layout`.
cmsColorSpaceSignature colourSpaceOf(SrgbConverter::Layout layout) {
    return layout == SrgbConverter::Layout::InvertedCmyk8 ? cmsSigCmykData : cmsSigRgbData;
}

// Plain CMYK to RGB where no profile says what the inks look like: each
// channel is the product of its ink and the black, as stored (inverted).
void invertedCmykToRgb(const unsigned char* cmyk, std::uint32_t* to, int pixels) {
    for (int i = 0; i < pixels; ++i, cmyk += 4) {
        const unsigned k = cmyk[3];
        const auto channel = [k](unsigned ink) { return (ink * k + 127) / 255; };
        to[i] = 0xFF000000u | channel(cmyk[0]) << 16 | channel(cmyk[1]) << 8 | channel(cmyk[2]);
    }
}

bool isRgb8(SrgbConverter::Layout layout) {
    return layout == SrgbConverter::Layout::Rgba8 || layout == SrgbConverter::Layout::Bgra8;
}

// The tables of the last few embedded profiles. The photos of one camera or
// one raw developer carry the same profile, and reading it and building its
// tables costs more than converting a phone-sized picture's worth of rows.
class MatrixShaperCache {
public:
    static MatrixShaperCache& shared() {
        static MatrixShaperCache cache;
        return cache;
    }

    std::shared_ptr<const MatrixShaperRows> find(const QByteArray& profile) {
        const std::lock_guard lock(_mutex);
        for (const Entry& entry : _entries)
            if (entry.rows && entry.profile == profile) return entry.rows;
        return nullptr;
    }

    // Keeps `rows` in place of the entry kept longest.
    void keep(const QByteArray& profile, std::shared_ptr<const MatrixShaperRows> rows) {
        const std::lock_guard lock(_mutex);
        _entries[_oldest] = {profile, std::move(rows)};
        _oldest = (_oldest + 1) % _entries.size();
    }

private:
    struct Entry {
        QByteArray profile;
        std::shared_ptr<const MatrixShaperRows> rows;
    };
    std::mutex _mutex;
    std::array<Entry, 4> _entries;
    std::size_t _oldest = 0;
};

} // namespace

SrgbConverter::SrgbConverter(const ColourDescription& colour, Layout layout, const ReadOptions& options)
    : _layout(layout) {
    if (!options.toSrgb || colour.saysSrgb) return;
    cmsHPROFILE from = nullptr;
    QString what;
    if (!colour.iccProfile.isEmpty()) {
        if (isRgb8(layout)) _matrixShaper = MatrixShaperCache::shared().find(colour.iccProfile);
        if (_matrixShaper) return;
        from = cmsOpenProfileFromMem(colour.iccProfile.constData(),
                                     static_cast<cmsUInt32Number>(colour.iccProfile.size()));
        what = QStringLiteral("its colour profile");
    } else if ((colour.gamma > 0 || colour.chromaticities) && !meansSrgb(colour)) {
        from = profileFromChunks(colour);
        what = QStringLiteral("its gamma and primaries");
    } else {
        return;
    }
    const bool fits = from && cmsGetColorSpace(from) == colourSpaceOf(layout);
    if (fits && isRgb8(layout)) {
        _matrixShaper = MatrixShaperRows::forProfile(from);
        if (_matrixShaper && !colour.iccProfile.isEmpty())
            MatrixShaperCache::shared().keep(colour.iccProfile, _matrixShaper);
    }
    if (fits && !_matrixShaper) {
        cmsHPROFILE to = cmsCreate_sRGBProfile();
        // The 8-bit layouts are converted in place, where alpha stays where it
        // is; only the 16-bit rows need theirs carried over.
        const cmsUInt32Number flags = cmsFLAGS_NOCACHE | (layout == Layout::Rgba16 ? cmsFLAGS_COPY_ALPHA : 0);
        _transform = cmsCreateTransform(from, lcmsFormat(layout), to, TYPE_BGRA_8, INTENT_PERCEPTUAL, flags);
        cmsCloseProfile(to);
    }
    if (from) cmsCloseProfile(from);
    if (!_transform && !_matrixShaper)
        qWarning().noquote() << QStringLiteral(
                                    "[ImageDecoder] %1: %2 cannot be used; its colours are taken as sRGB")
                                    .arg(options.source, what);
}

namespace {

// A band of at least 64 K pixels: less is not worth a hand-over to a worker.
std::int64_t leastRowsPerBand(int width) {
    return std::max<std::int64_t>(1, (std::int64_t{1} << 16) / std::max(width, 1));
}

// The rows of a picture that one thread fills from the top, handed in chunks
// to the threads that convert them as soon as each chunk is filled. A
// converter waits by yielding its core rather than sleeping: a chunk comes
// every fraction of a millisecond, and waking a sleeping thread for each cost
// the filling thread more than the conversion saved.
class RowHandOver {
public:
    RowHandOver(int rows, int chunkRows)
        : _rows(rows)
        , _chunkRows(chunkRows) {}

    void filled(int rows) { _filled.store(rows, std::memory_order_release); }
    void failed() { _failed.store(true, std::memory_order_release); }

    // The rows [first, last) of the next chunk nobody has taken, once they are
    // filled; an empty range when every chunk is taken or the decode failed.
    std::pair<int, int> take() {
        const int first = _nextChunk.fetch_add(1, std::memory_order_relaxed) * _chunkRows;
        if (first >= _rows) return {0, 0};
        const int last = std::min(_rows, first + _chunkRows);
        while (_filled.load(std::memory_order_acquire) < last) {
            if (_failed.load(std::memory_order_acquire)) return {0, 0};
            std::this_thread::yield();
        }
        return {first, last};
    }

private:
    const int _rows;
    const int _chunkRows;
    std::atomic<int> _nextChunk{0};
    std::atomic<int> _filled{0};
    std::atomic<bool> _failed{false};
};

// Chunks of 16 K pixels: small enough that the last one, converted after the
// decode has ended, costs little; large enough that the hand-over does not.
int chunkRowsFor(int width) {
    return std::max(1, (1 << 14) / std::max(width, 1));
}

} // namespace

SrgbConverter::~SrgbConverter() {
    if (_transform) cmsDeleteTransform(_transform);
}

void SrgbConverter::convert(const void* from, std::uint32_t* to, int pixels) const {
    if (_matrixShaper) {
        if (from != to) std::memcpy(to, from, static_cast<std::size_t>(pixels) * 4);
        _matrixShaper->convert(reinterpret_cast<unsigned char*>(to), pixels, _layout == Layout::Bgra8);
        return;
    }
    if (_transform && _layout == Layout::InvertedCmyk8) {
        // Inks have no alpha to carry over: the rows are opaque.
        cmsDoTransform(_transform, from, to, static_cast<cmsUInt32Number>(pixels));
        for (int i = 0; i < pixels; ++i)
            to[i] |= 0xFF000000u;
        return;
    }
    if (_transform) {
        // An 8-bit row is converted where it lands, so that its alpha is already there.
        if (_layout != Layout::Rgba16 && from != to)
            std::memcpy(to, from, static_cast<std::size_t>(pixels) * 4);
        cmsDoTransform(_transform, _layout == Layout::Rgba16 ? from : to, to,
                       static_cast<cmsUInt32Number>(pixels));
        return;
    }
    auto* out = reinterpret_cast<unsigned char*>(to);
    switch (_layout) {
    case Layout::Rgba8: {
        const auto* in = static_cast<const unsigned char*>(from);
        for (int i = 0; i < pixels * 4; i += 4) {
            const unsigned char red = in[i];
            out[i] = in[i + 2];
            out[i + 1] = in[i + 1];
            out[i + 2] = red;
            out[i + 3] = in[i + 3];
        }
        break;
    }
    case Layout::Rgba16: {
        // Rounded to the nearest of 256 levels: v / 257, as exactly as integers can.
        const auto* in = static_cast<const std::uint16_t*>(from);
        const auto eight = [](std::uint32_t v) {
            return static_cast<unsigned char>((v * 255 + 32895) >> 16);
        };
        for (int i = 0; i < pixels * 4; i += 4) {
            out[i] = eight(in[i + 2]);
            out[i + 1] = eight(in[i + 1]);
            out[i + 2] = eight(in[i]);
            out[i + 3] = eight(in[i + 3]);
        }
        break;
    }
    case Layout::Bgra8:
        if (from != to) std::memcpy(to, from, static_cast<std::size_t>(pixels) * 4);
        break;
    case Layout::InvertedCmyk8:
        invertedCmykToRgb(static_cast<const unsigned char*>(from), to, pixels);
        break;
    }
}

void SrgbConverter::convertInPlace(QImage& image) const {
    if (!_transform && !_matrixShaper) return;
    uchar* bits = image.bits(); // detached here, on the calling thread
    const qsizetype stride = image.bytesPerLine();
    const auto convertRows = [&](int, std::int64_t first, std::int64_t last) {
        for (std::int64_t y = first; y < last; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(bits + stride * y);
            convert(row, row, image.width());
        }
    };
    // The matrix and curves are read only, so rows spread over the cores;
    // a Little CMS transform keeps a cache of its last pixel, so it stays on
    // one thread.
    const int bands =
        _matrixShaper ? ParallelBands::bandCount(image.height(), leastRowsPerBand(image.width()), 0) : 1;
    ParallelBands::run(bands, image.height(), convertRows);
}

bool SrgbConverter::convertWhileDecoding(QImage& image, const std::function<int()>& decode) const {
    const int height = image.height();
    if (!_transform && !_matrixShaper) {
        for (int filled = 0; filled < height;)
            if ((filled = decode()) < 0) return false;
        return true;
    }
    uchar* bits = image.bits(); // detached here, on the calling thread
    const qsizetype stride = image.bytesPerLine();
    RowHandOver rows(height, chunkRowsFor(image.width()));
    const auto convertTaken = [&] {
        for (;;) {
            const auto [first, last] = rows.take();
            if (first >= last) return;
            for (int y = first; y < last; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(bits + stride * y);
                convert(row, row, image.width());
            }
        }
    };
    bool decoded = true;
    // Task 0 decodes, then converts what is left; task 1 converts from the
    // start. One converter keeps up with the decode, which costs a few times
    // more a pixel; more of them only took the decode's memory bandwidth.
    // Tasks are taken in order, so the decode is under way before any task
    // waits on it, even where both run on one thread. Little CMS's transform
    // stays on one thread (see convertInPlace).
    const int tasks = _matrixShaper ? std::min(ParallelBands::cores(), 2) : 1;
    ParallelBands::run(tasks, tasks, [&](int task, std::int64_t, std::int64_t) {
        if (task == 0) {
            for (int filled = 0; filled < height;) {
                filled = decode();
                if (filled < 0) {
                    decoded = false;
                    rows.failed();
                    return;
                }
                rows.filled(filled);
            }
        }
        convertTaken();
    });
    return decoded;
}

} // namespace platform
