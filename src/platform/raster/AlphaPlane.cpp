/*
 * Makes planes of one byte a pixel and moves levels between them and 32-bit bitmaps: alpha is read
 * out, merged in, or written back as coloured pixels, and one plane can be blurred into another.
 * The functions that work on an area first cut it to what both sides hold, then hand rows to small
 * loops that check no bounds. Those loops take restrict pointers, so an input row and its output
 * row must not overlap.
 */
#include "platform/raster/AlphaPlane.h"

#include "platform/core/SimdClones.h"
#include "platform/raster/detail/PlaneBlur.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform {

Result<AlphaPlane> AlphaPlane::create(int width, int height, std::uint8_t level) {
    // The side and pixel limits are separate: 16384 x 8192 is exactly 2^27 pixels and passes,
    // while 16384 x 16384 has allowed sides but too many pixels.
    if (width < 1 || height < 1 || width > Bitmap::kMaxSide || height > Bitmap::kMaxSide ||
        std::int64_t{width} * height > Bitmap::kMaxPixels)
        return Result<AlphaPlane>::failure(
            QStringLiteral("no %1 x %2 plane can be made").arg(width).arg(height));
    AlphaPlane plane;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The nothrow form gives null instead of an exception, so that running out of memory comes
    // back as a failed Result.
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
    // Without an overlap the cut is a null rectangle with top() 0 and bottom() -1, so no row is
    // touched. That covers the empty plane too, which has no memory to write.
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
        // All ones for a non-zero level, otherwise 0, so that the colour goes as well without a
        // branch: with colour 0x112233, level 128 gives 0x80112233 and level 0 gives 0.
        const std::uint32_t covered = 0u - static_cast<std::uint32_t>(level != 0);
        out[x] = (level << 24 | colour) & covered;
    }
}

// round(v / 255) for v in 0..255·255, without a division.
inline std::uint32_t divideBy255(std::uint32_t v) {
    // For v = 200·100 = 20000: 20128 + 78 = 20206, and 20206 >> 8 = 78, as 20000 / 255 is 78.4.
    v += 128;
    return (v + (v >> 8)) >> 8;
}

HUVELA_VECTOR_CLONES void overRow(const std::uint32_t* __restrict layer, std::uint8_t* __restrict mask,
                                  int count) {
    for (int x = 0; x < count; ++x) {
        const std::uint32_t s = layer[x] >> 24;
        const std::uint32_t m = mask[x];
        // The result always fits a byte: 255 over 255 gives 510 − 255 = 255, and 128 over 128
        // gives 256 − 64 = 192.
        mask[x] = static_cast<std::uint8_t>(s + m - divideBy255(s * m));
    }
}

// An opaque layer pixel leaves 0 and a transparent one keeps the level; a level of 100 under layer
// alpha 51 becomes 100·204/255 = 80.
HUVELA_VECTOR_CLONES void eraseRow(const std::uint32_t* __restrict layer, std::uint8_t* __restrict mask,
                                   int count) {
    for (int x = 0; x < count; ++x)
        mask[x] = static_cast<std::uint8_t>(divideBy255(mask[x] * (255 - (layer[x] >> 24))));
}

} // namespace

void readAlpha(const Bitmap& source, AlphaPlane& target) {
    const QRect shared = source.rect() & target.rect();
    for (int y = 0; y < target.height(); ++y) {
        std::uint8_t* row = target.row(y);
        // Both rectangles start at the origin, so shared.height() is the first row the bitmap
        // lacks, and its scan line must not be asked for. An empty bitmap shares no rows, which
        // clears the whole plane.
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
    // Taken once for the whole cut: the mutable scanLine() would count every row as a change of
    // the entire bitmap.
    std::uint32_t* base = target.bitsFor(cut);
    const std::ptrdiff_t stride = target.pixelsPerLine();
    // A top byte left in the colour would be OR-ed into each pixel's alpha.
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
    // The windows are those of the whole plane; the blur reads only the columns
    // the area's windows reach, and clamps at the plane's own edges only.
    const auto horizontal = detail::BlurWindow::forAmount(blurX, source.width());
    const auto vertical = detail::BlurWindow::forAmount(blurY, source.height());
    // With radius 3, columns 10 to 19 of a plane 100 wide give reach 4, firstColumn 6 and
    // lastColumn 24, which is exclusive. The blur then works on 18 columns and is asked for its
    // own columns 4 up to 14.
    const int reach = horizontal.active ? horizontal.radius + 1 : 0;
    const int firstColumn = std::max(0, cut.left() - reach);
    const int lastColumn = std::min(source.width(), cut.right() + 1 + reach);
    try {
        detail::PlaneBlur<std::uint8_t, 1> blur(lastColumn - firstColumn, source.height(), horizontal,
                                                vertical);
        blur.runBytes(
            cut.top(), cut.bottom() + 1, cut.left() - firstColumn, cut.right() + 1 - firstColumn,
            [&](int y) { return source.row(y) + firstColumn; },
            [&](int y) { return target.row(y) + cut.left(); });
    } catch (const std::bad_alloc&) {
        return Status::failure(QStringLiteral("out of memory blurring a %1 x %2 plane")
                                   .arg(source.width())
                                   .arg(source.height()));
    }
    return {};
}

} // namespace platform
