#pragma once

// Internal to the raster module: how kernels reach rows of pixels.

#include "platform/core/SimdClones.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/CopyRegion.h"
#include "platform/raster/detail/RowBands.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::detail {

// Alpha bits a bitmap must always carry: all ones for a bitmap without
// transparency, none otherwise.
inline std::uint32_t forcedAlpha(const Bitmap& bitmap) {
    return bitmap.transparent() ? 0u : 0xFF000000u;
}

// True when every pixel of `rect` (inside the bitmap) has alpha 255.
bool allOpaque(const Bitmap& bitmap, QRect rect);

// True when every one of a row's `width` pixels has alpha 255.
inline bool rowOpaque(const std::uint32_t* row, int width) {
    std::uint32_t all = 0xFF000000u;
    for (int x = 0; x < width; ++x)
        all &= row[x];
    return all == 0xFF000000u;
}

// Calls fn(sourceRow, targetRow, width) for every row of `region`, each pointer
// at the region's left edge. When source and target are one bitmap the rows come
// in an order that never overwrites a row before it is read, and a row that is
// read and written at different x is handed over as a copy; a kernel may then
// treat its two pointers as either identical or disjoint. When no row reads
// what another writes (two bitmaps, or one region in place), a large region's
// rows go in bands over the cores: `fn` must then only touch its own row.
template <typename Fn>
void forEachRowPair(const Bitmap& source, Bitmap& target, const CopyRegion& region, Fn&& fn) {
    if (region.isEmpty()) return;
    std::uint32_t* targetBase = target.bitsFor(region.targetRect()); // first: it may detach shared pixels
    const std::uint32_t* sourceBase = source.bits();
    const std::ptrdiff_t targetStride = target.pixelsPerLine();
    const std::ptrdiff_t sourceStride = source.pixelsPerLine();
    const bool same = &source == &target;
    const int width = region.width();
    const int height = region.height();
    const auto rowAt = [&](int row, std::ptrdiff_t stride, QPoint corner) {
        return (corner.y() + row) * stride + corner.x();
    };
    if (!same || region.target == region.source.topLeft()) {
        forRowBands(std::int64_t{width} * height, height, 0, [&](int first, int last) {
            for (int row = first; row < last; ++row)
                fn(sourceBase + rowAt(row, sourceStride, region.source.topLeft()),
                   targetBase + rowAt(row, targetStride, region.target), width);
        });
        return;
    }
    const bool bottomUp = region.target.y() > region.source.y();
    const bool copyRow = region.target.y() == region.source.y();
    std::vector<std::uint32_t> rowCopy(copyRow ? static_cast<std::size_t>(width) : 0);
    for (int i = 0; i < height; ++i) {
        const int row = bottomUp ? height - 1 - i : i;
        const std::uint32_t* s = sourceBase + rowAt(row, sourceStride, region.source.topLeft());
        std::uint32_t* t = targetBase + rowAt(row, targetStride, region.target);
        if (copyRow) {
            std::memcpy(rowCopy.data(), s, static_cast<std::size_t>(width) * 4);
            s = rowCopy.data();
        }
        fn(s, t, width);
    }
}

} // namespace platform::detail
