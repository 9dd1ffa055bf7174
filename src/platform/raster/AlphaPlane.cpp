#include "platform/raster/AlphaPlane.h"

#include "platform/core/SimdClones.h"
#include "platform/raster/detail/PlaneBlur.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace platform {

Result<AlphaPlane> AlphaPlane::create(int width, int height, std::uint8_t level) {
    if (width < 1 || height < 1 || width > Bitmap::kMaxSide || height > Bitmap::kMaxSide ||
        std::int64_t{width} * height > Bitmap::kMaxPixels)
        return Result<AlphaPlane>::failure(
            QStringLiteral("no %1 x %2 plane can be made").arg(width).arg(height));
    AlphaPlane plane;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    plane._levels.reset(new (std::nothrow) std::uint8_t[count]);
    if (!plane._levels)
        return Result<AlphaPlane>::failure(
            QStringLiteral("out of memory making a %1 x %2 plane").arg(width).arg(height));
    std::memset(plane._levels.get(), level, count);
    plane._width = width;
    plane._height = height;
    return plane;
}

std::uint8_t AlphaPlane::level(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    return row(y)[x];
}

void AlphaPlane::fill(QRect area, std::uint8_t level) {
    const QRect cut = area & rect();
    for (int y = cut.top(); y <= cut.bottom(); ++y)
        std::memset(row(y) + cut.left(), level, static_cast<std::size_t>(cut.width()));
}

namespace {

HUVELA_VECTOR_CLONES void alphaRow(const std::uint32_t* __restrict in, std::uint8_t* __restrict out,
                                   int count) {
    for (int x = 0; x < count; ++x)
        out[x] = static_cast<std::uint8_t>(in[x] >> 24);
}

HUVELA_VECTOR_CLONES void coverageRow(const std::uint8_t* __restrict in, std::uint32_t* __restrict out,
                                      int count, std::uint32_t colour) {
    for (int x = 0; x < count; ++x) {
        const std::uint32_t level = in[x];
        const std::uint32_t covered = 0u - static_cast<std::uint32_t>(level != 0);
        out[x] = (level << 24 | colour) & covered;
    }
}

// round(v / 255) for v in 0..255·255, without a division.
inline std::uint32_t divideBy255(std::uint32_t v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

HUVELA_VECTOR_CLONES void overRow(const std::uint32_t* __restrict layer, std::uint8_t* __restrict mask,
                                  int count) {
    for (int x = 0; x < count; ++x) {
        const std::uint32_t s = layer[x] >> 24;
        const std::uint32_t m = mask[x];
        mask[x] = static_cast<std::uint8_t>(s + m - divideBy255(s * m));
    }
}

HUVELA_VECTOR_CLONES void eraseRow(const std::uint32_t* __restrict layer, std::uint8_t* __restrict mask,
                                   int count) {
    for (int x = 0; x < count; ++x)
        mask[x] = static_cast<std::uint8_t>(divideBy255(mask[x] * (255 - (layer[x] >> 24))));
}

HUVELA_VECTOR_CLONES void addRow(std::int32_t* __restrict sums, const std::uint8_t* __restrict row,
                                 int count) {
    for (int x = 0; x < count; ++x)
        sums[x] += row[x];
}

HUVELA_VECTOR_CLONES void widenRow(const std::uint8_t* __restrict row, std::int32_t* __restrict levels,
                                   int count) {
    for (int x = 0; x < count; ++x)
        levels[x] = static_cast<std::int32_t>(row[x]) << 8;
}

// One row of the vertical pass, in levels with 8 fraction bits. The column
// sums slide to this row's window first, unless they already hold it. The row
// that leaves the window is also the one just before it, which weighs the
// edge weight with the one just after.
HUVELA_VECTOR_CLONES void verticalRow(std::int32_t* __restrict sums, const std::uint8_t* __restrict entering,
                                      const std::uint8_t* __restrict leaving,
                                      const std::uint8_t* __restrict after, std::int32_t* __restrict levels,
                                      int count, bool slide, detail::BlurWindow window) {
    const float full = window.fullWeight * 256.0f;
    const float edge = window.edgeWeight * 256.0f;
    const std::int32_t slides = slide ? 1 : 0;
    for (int x = 0; x < count; ++x) {
        const std::int32_t sum =
            sums[x] +
            (static_cast<std::int32_t>(entering[x]) - static_cast<std::int32_t>(leaving[x])) * slides;
        sums[x] = sum;
        levels[x] = static_cast<std::int32_t>(
            static_cast<float>(sum) * full +
            static_cast<float>(static_cast<std::int32_t>(leaving[x]) + after[x]) * edge + 0.5f);
    }
}

HUVELA_VECTOR_CLONES void roundRow(const std::int32_t* __restrict levels, std::uint8_t* __restrict out,
                                   int count) {
    for (int x = 0; x < count; ++x)
        out[x] = static_cast<std::uint8_t>(std::min((levels[x] + 128) >> 8, 255));
}

// The horizontal pass reads, for output x of a padded row, the full taps
// padded[x + 1 .. x + 2r + 1] and the edge taps padded[x] and padded[x + 2r + 2].

// Eight sums at once, in the compiler's portable vector type.
using Lanes = std::int32_t __attribute__((vector_size(32)));

// The window sums of a padded row: the first window's sum, then what each
// move by one column adds, summed up. The running sum is the one serial step
// of the blur; it is taken eight columns at a time (a prefix sum inside the
// vector, then the carry from the columns before).
HUVELA_VECTOR_CLONES void windowSums(const std::int32_t* __restrict padded, std::int32_t* __restrict sums,
                                     int count, int span) {
    std::int32_t first = 0;
    for (int i = 1; i <= span; ++i)
        first += padded[i];
    sums[0] = first;
    const Lanes zero = {};
    Lanes carry = zero + first;
    int x = 1;
    for (; x + 8 <= count; x += 8) {
        Lanes entering, leaving;
        std::memcpy(&entering, padded + x + span, sizeof entering);
        std::memcpy(&leaving, padded + x, sizeof leaving);
        Lanes v = entering - leaving;
        v += __builtin_shufflevector(v, zero, 8, 0, 1, 2, 3, 4, 5, 6);
        v += __builtin_shufflevector(v, zero, 8, 8, 0, 1, 2, 3, 4, 5);
        v += __builtin_shufflevector(v, zero, 8, 8, 8, 8, 0, 1, 2, 3);
        v += carry;
        carry = __builtin_shufflevector(v, v, 7, 7, 7, 7, 7, 7, 7, 7);
        std::memcpy(sums + x, &v, sizeof v);
    }
    for (std::int32_t sum = sums[x - 1]; x < count; ++x)
        sums[x] = sum += padded[x + span] - padded[x];
}

HUVELA_VECTOR_CLONES void weighRow(const std::int32_t* __restrict padded, const std::int32_t* __restrict sums,
                                   std::uint8_t* __restrict out, int count, int span,
                                   detail::BlurWindow window) {
    const float full = window.fullWeight * (1.0f / 256.0f);
    const float edge = window.edgeWeight * (1.0f / 256.0f);
    for (int x = 0; x < count; ++x) {
        const float v = static_cast<float>(sums[x]) * full +
                        static_cast<float>(padded[x] + padded[x + span + 1]) * edge + 0.5f;
        out[x] = static_cast<std::uint8_t>(std::min(static_cast<std::int32_t>(v), 255));
    }
}

// The separable blur, one output row at a time: the vertical pass over a row
// of column sums (whole rows, vectorised), then the horizontal pass along that
// row. Column sums and row sums slide, so each pixel costs the same whatever
// the amounts.
class PlaneBlurRows {
public:
    PlaneBlurRows(const AlphaPlane& source, QRect area, detail::BlurWindow horizontal,
                  detail::BlurWindow vertical)
        : _source(source)
        , _area(area)
        , _horizontal(horizontal)
        , _vertical(vertical)
        , _reach(horizontal.active ? horizontal.radius + 1 : 0)
        , _firstColumn(std::max(0, area.left() - _reach))
        , _lastColumn(std::min(source.width(), area.right() + 1 + _reach))
        , _columnSums(static_cast<std::size_t>(_lastColumn - _firstColumn))
        , _padded(static_cast<std::size_t>(area.width() + 2 * _reach))
        , _rowSums(static_cast<std::size_t>(area.width())) {}

    void run(AlphaPlane& target) {
        const int r = _vertical.radius;
        const int columns = _lastColumn - _firstColumn;
        if (_vertical.active) {
            std::fill(_columnSums.begin(), _columnSums.end(), 0);
            for (int d = -r; d <= r; ++d)
                addRow(_columnSums.data(), rowIn(_area.top() + d), columns);
        }
        // The vertical results land in the padded row where their columns are.
        std::int32_t* levels = _padded.data() + (_firstColumn - (_area.left() - _reach));
        const int span = 2 * _horizontal.radius + 1;
        for (int y = _area.top(); y <= _area.bottom(); ++y) {
            if (_vertical.active)
                verticalRow(_columnSums.data(), rowIn(y + r), rowIn(y - r - 1), rowIn(y + r + 1), levels,
                            columns, y != _area.top(), _vertical);
            else
                widenRow(rowIn(y), levels, columns);
            std::uint8_t* out = target.row(y) + _area.left();
            if (_horizontal.active) {
                padRow();
                windowSums(_padded.data(), _rowSums.data(), _area.width(), span);
                weighRow(_padded.data(), _rowSums.data(), out, _area.width(), span, _horizontal);
            } else {
                roundRow(levels, out, _area.width());
            }
        }
    }

private:
    // Row y (edges repeated), from the first column the blur reads.
    const std::uint8_t* rowIn(int y) const {
        return _source.row(std::clamp(y, 0, _source.height() - 1)) + _firstColumn;
    }

    // Columns beyond the plane's edges repeat the edge columns.
    void padRow() {
        std::int32_t* padded = _padded.data();
        const int base = _area.left() - _reach;
        const int first = _firstColumn - base;
        const int last = _lastColumn - base; // one past
        std::fill(padded, padded + first, padded[first]);
        std::fill(padded + last, padded + _padded.size(), padded[last - 1]);
    }

    const AlphaPlane& _source;
    QRect _area;
    detail::BlurWindow _horizontal;
    detail::BlurWindow _vertical;
    int _reach;       // how many columns the horizontal pass reads beyond the area, each side
    int _firstColumn; // the columns of the plane the blur reads, [first, last)
    int _lastColumn;
    std::vector<std::int32_t> _columnSums;
    // One row of vertical results, padded by _reach columns each side, and its window sums.
    std::vector<std::int32_t> _padded;
    std::vector<std::int32_t> _rowSums;
};

} // namespace

void readAlpha(const Bitmap& source, AlphaPlane& target) {
    const QRect shared = source.rect() & target.rect();
    for (int y = 0; y < target.height(); ++y) {
        std::uint8_t* row = target.row(y);
        if (y >= shared.height()) {
            std::memset(row, 0, static_cast<std::size_t>(target.width()));
            continue;
        }
        alphaRow(source.scanLine(y), row, shared.width());
        std::memset(row + shared.width(), 0, static_cast<std::size_t>(target.width() - shared.width()));
    }
}

void writeCoverage(const AlphaPlane& source, QRect area, Bitmap& target, std::uint32_t colour) {
    const QRect cut = area & source.rect() & target.rect();
    if (cut.isEmpty()) return;
    std::uint32_t* base = target.bitsFor(cut);
    const std::ptrdiff_t stride = target.pixelsPerLine();
    colour &= 0x00FFFFFFu;
    for (int y = cut.top(); y <= cut.bottom(); ++y)
        coverageRow(source.row(y) + cut.left(), base + stride * y + cut.left(), cut.width(), colour);
}

void mergeAlpha(const Bitmap& layer, QRect area, AlphaPlane& target, AlphaMerge merge) {
    const QRect cut = area & layer.rect() & target.rect();
    for (int y = cut.top(); y <= cut.bottom(); ++y) {
        const std::uint32_t* in = layer.scanLine(y) + cut.left();
        std::uint8_t* out = target.row(y) + cut.left();
        if (merge == AlphaMerge::Erase)
            eraseRow(in, out, cut.width());
        else
            overRow(in, out, cut.width());
    }
}

Status blurPlane(const AlphaPlane& source, AlphaPlane& target, QRect area, float blurX, float blurY) {
    if (target.width() != source.width() || target.height() != source.height() || &target == &source)
        return Status::failure(QStringLiteral("a plane is blurred into another of its own size"));
    const QRect cut = area & source.rect();
    if (cut.isEmpty()) return {};
    const auto horizontal = detail::BlurWindow::forAmount(blurX, source.width());
    const auto vertical = detail::BlurWindow::forAmount(blurY, source.height());
    try {
        PlaneBlurRows rows(source, cut, horizontal, vertical);
        rows.run(target);
    } catch (const std::bad_alloc&) {
        return Status::failure(QStringLiteral("out of memory blurring a %1 x %2 plane")
                                   .arg(source.width())
                                   .arg(source.height()));
    }
    return {};
}

} // namespace platform
