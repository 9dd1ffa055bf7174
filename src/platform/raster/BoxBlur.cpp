#include "platform/raster/BoxBlur.h"

#include "platform/raster/PixelCopy.h"
#include "platform/raster/detail/BoxBlurBands.h"
#include "platform/raster/detail/PlaneBlur.h"
#include "platform/raster/detail/Premultiplied.h"
#include "platform/raster/detail/RowBands.h"
#include "platform/raster/detail/RowPairs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace platform {
namespace {

// One blur: the picture (in the source's coordinates), the part of it that
// lands in the target (`written`, in the picture's own coordinates) and where
// that part starts in the target.
// `targetBase` is taken once, before any band runs: taking the target's bits
// may detach shared pixels, which must not happen on several threads.
struct Job {
    const Bitmap& source;
    QRect picture;
    Bitmap& target;
    QRect written;
    QPoint targetPoint;
    detail::BlurWindow horizontal;
    detail::BlurWindow vertical;
    std::uint32_t* targetBase;

    // Where row y of `written` lands in the target.
    std::uint32_t* targetRow(int y) const {
        return targetBase + (targetPoint.y() + y - written.top()) * target.pixelsPerLine() + targetPoint.x();
    }
};

// An opaque picture: the bytes are blurred as they are (premultiplying by 255
// changes nothing), eight bits a channel. `rowIn` gives the picture's rows;
// the rows [firstRow, lastRow) of `written` are made, unless stopped() turns
// true on the way.
template <typename RowIn, typename Stopped>
HUVELA_VECTOR_CLONES void blurOpaqueRows(const Job& job, RowIn&& rowIn, int firstRow, int lastRow,
                                         Stopped&& stopped) {
    auto rowTarget = [&](int y) { return reinterpret_cast<std::uint8_t*>(job.targetRow(y)); };
    detail::PlaneBlur<std::uint8_t, 4> blur(job.picture.width(), job.picture.height(), job.horizontal,
                                            job.vertical);
    blur.runBytes(firstRow, lastRow, job.written.left(), job.written.right() + 1, rowIn, rowTarget,
                  detail::forcedAlpha(job.target) | 0xFF000000u, stopped);
}

// A picture with transparency, from its premultiplied plane: the results are
// divided out again.
template <typename RowIn>
HUVELA_VECTOR_CLONES void blurTranslucentRows(const Job& job, RowIn&& rowIn, int firstRow, int lastRow) {
    const std::uint32_t alphaBits = detail::forcedAlpha(job.target);
    auto rowOut = [&](int y, const std::uint16_t* values) {
        detail::unpremultiplyRow(values, job.written.width(), alphaBits, job.targetRow(y));
    };
    detail::PlaneBlur<std::uint16_t, 4> blur(job.picture.width(), job.picture.height(), job.horizontal,
                                             job.vertical);
    blur.runFixed(firstRow, lastRow, job.written.left(), job.written.right() + 1, rowIn, rowOut);
}

// Every band sums its own windows afresh from the same integers, so the
// result does not depend on the bands.
template <typename Fn>
void inBands(const Job& job, int threads, int rows, Fn&& fn) {
    detail::forRowBands(std::int64_t{job.picture.width()} * job.picture.height(), rows, threads, fn);
}

// The picture's rows as the blur reads them: in place in the source, or from
// a copy taken first when the target is the same bitmap.
class PictureRows {
public:
    explicit PictureRows(const Job& job)
        : _width(job.picture.width())
        , _base(job.source.bits() + job.picture.left() + job.picture.top() * job.source.pixelsPerLine())
        , _stride(job.source.pixelsPerLine()) {
        if (&job.source != &job.target) return;
        const auto pixels = static_cast<std::size_t>(_width);
        _copy.resize(pixels * static_cast<std::size_t>(job.picture.height()));
        for (int y = 0; y < job.picture.height(); ++y)
            std::memcpy(_copy.data() + pixels * static_cast<std::size_t>(y), _base + y * _stride, pixels * 4);
        _base = _copy.data();
        _stride = _width;
    }

    const std::uint32_t* operator()(int y) const { return _base + y * _stride; }
    int width() const { return _width; }

private:
    int _width;
    const std::uint32_t* _base;
    std::ptrdiff_t _stride;
    std::vector<std::uint32_t> _copy;
};

// How far ahead of a band's blur its picture rows are first read. Read one
// at a time, between the passes' other traffic, each row's cache misses are
// waited on in turn; a run of rows read at once streams from memory at its
// full pace, and stays in the cache until the blur reaches it.
class RowRuns {
public:
    // For a band that makes the picture's rows up to lastRow (excluded).
    RowRuns(const Job& job, int lastRow)
        : _rows(std::clamp(kRunBytes / std::max(job.picture.width() * 4, 1), 1, kMostRows))
        , _lastRead(std::min(job.picture.height() - 1,
                             lastRow - 1 + (job.vertical.active ? job.vertical.radius + 1 : 0))) {}

    // The last row of the run that starts at row y (y itself at the least).
    int endOf(int y) const { return std::min(y + _rows - 1, std::max(y, _lastRead)); }

private:
    static constexpr int kRunBytes = 128 * 1024;
    static constexpr int kMostRows = 16;

    int _rows;
    int _lastRead; // the last row the band reads
};

// Brings rows [first, last] of the picture into the cache.
void prefetchRows(const PictureRows& picture, int first, int last) {
    constexpr int kLine = 64;
    for (int y = first; y <= last; ++y) {
        const auto* row = reinterpret_cast<const char*>(picture(y));
        for (int at = 0; at < picture.width() * 4; at += kLine)
            __builtin_prefetch(row + at);
    }
}

// The picture's rows, each run of them fetched into the cache when the blur
// first asks for a row of it.
class PrefetchedRows {
public:
    PrefetchedRows(const PictureRows& picture, RowRuns runs)
        : _picture(picture)
        , _runs(runs) {}

    const std::uint32_t* operator()(int y) {
        if (y > _fetched) {
            _fetched = _runs.endOf(y);
            prefetchRows(_picture, y, _fetched);
        }
        return _picture(y);
    }

private:
    const PictureRows& _picture;
    RowRuns _runs;
    int _fetched = -1;
};

// The rows of a band's opaque blur in a bitmap that may hold translucent
// pixels, each checked before it is first read: the blur reads it soon
// after, so the check costs little beside a pass over the whole picture
// first. A band reads one range of rows, so the rows checked are one range,
// grown at either end, and forward a run at a time.
class CheckedOpaqueRows {
public:
    CheckedOpaqueRows(const PictureRows& picture, RowRuns runs, std::atomic<bool>& translucent)
        : _picture(picture)
        , _runs(runs)
        , _translucent(translucent) {}

    const std::uint8_t* operator()(int y) {
        if (_first > _last) {
            check(y);
            _first = _last = y;
        }
        while (y < _first)
            check(--_first);
        if (y > _last) {
            const int until = _runs.endOf(y);
            while (_last < until)
                check(++_last);
        }
        return reinterpret_cast<const std::uint8_t*>(_picture(y));
    }

private:
    void check(int y) {
        if (!detail::rowOpaque(_picture(y), _picture.width()))
            _translucent.store(true, std::memory_order_relaxed);
    }

    const PictureRows& _picture;
    RowRuns _runs;
    std::atomic<bool>& _translucent;
    int _first = 0;
    int _last = -1;
};

// The premultiplied rows of a band's blur, made when first asked for. The
// vertical pass asks only for rows within a window of 2·radius + 3 of each
// other, so a ring of that many rows holds every row it still needs.
class PremultipliedRows {
public:
    PremultipliedRows(const PictureRows& picture, int height, int radius, RowRuns runs)
        : _picture(picture, runs)
        , _width(picture.width())
        , _slots(std::min(2 * radius + 3, height))
        , _rowOfSlot(static_cast<std::size_t>(_slots), -1)
        , _values(static_cast<std::size_t>(_width) * 4 * static_cast<std::size_t>(_slots)) {}

    const std::uint16_t* operator()(int y) {
        const int slot = y % _slots;
        std::uint16_t* row =
            _values.data() + static_cast<std::size_t>(_width) * 4 * static_cast<std::size_t>(slot);
        if (_rowOfSlot[static_cast<std::size_t>(slot)] != y) {
            detail::premultiplyRow(_picture(y), _width, row);
            _rowOfSlot[static_cast<std::size_t>(slot)] = y;
        }
        return row;
    }

private:
    PrefetchedRows _picture;
    int _width;
    int _slots;
    std::vector<int> _rowOfSlot;
    std::vector<std::uint16_t> _values;
};

// The opaque blur of a bitmap without transparency.
void blurOpaque(const Job& job, const PictureRows& picture, int threads) {
    inBands(job, threads, job.written.height(), [&](int first, int last) {
        const int lastRow = job.written.top() + last;
        PrefetchedRows rows(picture, RowRuns(job, lastRow));
        auto rowIn = [&](int y) { return reinterpret_cast<const std::uint8_t*>(rows(y)); };
        blurOpaqueRows(job, rowIn, job.written.top() + first, lastRow, [] { return false; });
    });
}

// The opaque blur of a bitmap with transparency, as long as every row it
// reads is opaque; false, with the target partly written, once one is not.
bool blurIfOpaque(const Job& job, const PictureRows& picture, int threads) {
    std::atomic<bool> translucent{false};
    inBands(job, threads, job.written.height(), [&](int first, int last) {
        const int lastRow = job.written.top() + last;
        CheckedOpaqueRows rows(picture, RowRuns(job, lastRow), translucent);
        blurOpaqueRows(job, rows, job.written.top() + first, lastRow,
                       [&] { return translucent.load(std::memory_order_relaxed); });
    });
    return !translucent.load();
}

void blurTranslucent(const Job& job, const PictureRows& picture, int threads) {
    inBands(job, threads, job.written.height(), [&](int first, int last) {
        const int lastRow = job.written.top() + last;
        PremultipliedRows rows(picture, job.picture.height(), job.vertical.radius, RowRuns(job, lastRow));
        blurTranslucentRows(job, rows, job.written.top() + first, lastRow);
    });
}

} // namespace

namespace detail {

Status applyBoxBlur(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint, float blurX,
                    float blurY, int threads) {
    const QRect picture = sourceRect.isEmpty() ? QRect() : sourceRect & source.rect();
    const CopyRegion region = CopyRegion::clip(source.rect(), sourceRect, target.rect(), targetPoint);
    if (picture.isEmpty() || region.isEmpty()) return {};

    const auto horizontal = BlurWindow::forAmount(blurX, picture.width());
    const auto vertical = BlurWindow::forAmount(blurY, picture.height());
    if (!horizontal.active && !vertical.active) {
        copyPixels(source, region.source, target, region.target);
        return {};
    }
    const Job job{source,        picture,    target,   region.source.translated(-picture.topLeft()),
                  region.target, horizontal, vertical, target.bits()};
    try {
        // Read once, before the target is written: it may be the source.
        const PictureRows rows(job);
        if (!source.transparent())
            blurOpaque(job, rows, threads);
        else if (!blurIfOpaque(job, rows, threads))
            blurTranslucent(job, rows, threads);
    } catch (const std::bad_alloc&) {
        return Status::failure(QStringLiteral("out of memory blurring a %1 x %2 picture")
                                   .arg(picture.width())
                                   .arg(picture.height()));
    }
    return {};
}

} // namespace detail

Status applyBoxBlur(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint, float blurX,
                    float blurY) {
    return detail::applyBoxBlur(source, sourceRect, target, targetPoint, blurX, blurY, 0);
}

} // namespace platform
