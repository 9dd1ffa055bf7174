#pragma once

// Internal to the raster module: how kernels reach rows of pixels.

#include "platform/raster/Bitmap.h"
#include "platform/raster/CopyRegion.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Kernels are plain loops that the compiler vectorises. On x86-64 an AVX2 copy
// of each kernel driver is built beside the baseline one and picked at load
// time, which roughly doubles their speed on machines that have it. "flatten"
// inlines everything the driver calls, so that the whole loop nest is compiled
// for the clone's instruction set (a helper left out of line would run the
// baseline code).
#if defined(__x86_64__) && defined(__linux__) && defined(__has_attribute)
#if __has_attribute(target_clones) && __has_attribute(flatten)
#define HUVELA_VECTOR_CLONES __attribute__((target_clones("avx2", "default"), flatten))
#endif
#endif
#ifndef HUVELA_VECTOR_CLONES
#define HUVELA_VECTOR_CLONES
#endif

namespace platform::detail {

// Alpha bits a bitmap must always carry: all ones for a bitmap without
// transparency, none otherwise.
inline std::uint32_t forcedAlpha(const Bitmap& bitmap) {
    return bitmap.transparent() ? 0u : 0xFF000000u;
}

// True when every pixel of `rect` (inside the bitmap) has alpha 255.
bool allOpaque(const Bitmap& bitmap, QRect rect);

// Calls fn(sourceRow, targetRow, width) for every row of `region`, each pointer
// at the region's left edge. When source and target are one bitmap the rows come
// in an order that never overwrites a row before it is read, and a row that is
// read and written at different x is handed over as a copy; a kernel may then
// treat its two pointers as either identical or disjoint.
template <typename Fn>
void forEachRowPair(const Bitmap& source, Bitmap& target, const CopyRegion& region, Fn&& fn) {
    if (region.isEmpty()) return;
    std::uint32_t* targetBase = target.bits(); // first: it may detach shared pixels
    const std::uint32_t* sourceBase = source.bits();
    const std::ptrdiff_t targetStride = target.pixelsPerLine();
    const std::ptrdiff_t sourceStride = source.pixelsPerLine();
    const bool same = &source == &target;
    const bool bottomUp = same && region.target.y() > region.source.y();
    const bool copyRow =
        same && region.target.y() == region.source.y() && region.target.x() != region.source.x();
    std::vector<std::uint32_t> rowCopy(copyRow ? static_cast<std::size_t>(region.width()) : 0);

    const int width = region.width();
    const int height = region.height();
    for (int i = 0; i < height; ++i) {
        const int row = bottomUp ? height - 1 - i : i;
        const std::uint32_t* s = sourceBase + (region.source.y() + row) * sourceStride + region.source.x();
        std::uint32_t* t = targetBase + (region.target.y() + row) * targetStride + region.target.x();
        if (copyRow) {
            std::memcpy(rowCopy.data(), s, static_cast<std::size_t>(width) * 4);
            s = rowCopy.data();
        }
        fn(s, t, width);
    }
}

} // namespace platform::detail
