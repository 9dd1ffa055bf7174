/*
 * Copies, fills and tests 32-bit pixels straight in bitmap memory. The two copying functions clip
 * first, then hand a lambda to forEachRowPair, which calls it with matching source and target
 * rows. Bitmaps without transparency are handled by OR-ing in the mask from forcedAlpha, on
 * reading, on writing or both, so the loops need no branch per pixel.
 */
#include "platform/raster/PixelCopy.h"

#include "platform/raster/detail/RowPairs.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Bit position of a channel inside 0xAARRGGBB, or -1 for a value that names none.
int shiftOf(Channel channel) {
    switch (channel) {
    case Channel::Blue:
        return 0;
    case Channel::Green:
        return 8;
    case Channel::Red:
        return 16;
    case Channel::Alpha:
        return 24;
    }
    return -1;
}

HUVELA_VECTOR_CLONES void copyChannelRow(const std::uint32_t* source, std::uint32_t* target, int width,
                                         int sourceShift, int targetShift, std::uint32_t readAlpha,
                                         std::uint32_t alphaBits) {
    const std::uint32_t keep = ~(0xFFu << targetShift);
    for (int x = 0; x < width; ++x) {
        const std::uint32_t value = ((source[x] | readAlpha) >> sourceShift) & 0xFFu;
        // With Red to Alpha (shifts 16 and 24), source 0xFF804020 over target 0x00112233 gives
        // value 0x80 and the result 0x80112233. alphaBits goes in last, so it overrides whatever
        // was written to the alpha of an opaque target.
        target[x] = (target[x] & keep) | (value << targetShift) | alphaBits;
    }
}

} // namespace

void copyPixels(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint) {
    const CopyRegion region = CopyRegion::clip(source.rect(), sourceRect, target.rect(), targetPoint);
    // A transparent source into an opaque target must gain alpha; the other
    // combinations copy bytes as they are (an opaque source already holds 0xFF).
    const std::uint32_t alphaBits = detail::forcedAlpha(target) & ~detail::forcedAlpha(source);
    detail::forEachRowPair(source, target, region, [&](const std::uint32_t* s, std::uint32_t* t, int width) {
        // Source and target spans may overlap within a row, which memcpy does not allow.
        if (s != t) std::memmove(t, s, static_cast<std::size_t>(width) * 4);
        if (alphaBits)
            for (int x = 0; x < width; ++x)
                t[x] |= alphaBits;
    });
}

bool isOpaque(const Bitmap& bitmap) {
    return detail::allOpaque(bitmap, bitmap.rect());
}

void fillRect(Bitmap& target, QRect rect, std::uint32_t argb) {
    const QRect area = rect & target.rect();
    if (area.isEmpty()) return;
    const std::uint32_t value = argb | detail::forcedAlpha(target);
    std::uint32_t* base = target.bitsFor(area);
    const std::ptrdiff_t stride = target.pixelsPerLine();
    // QRect's bottom() is the last row inside, hence <=. Rows and columns count from the bitmap's
    // origin, not from the area's corner.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::uint32_t* row = base + y * stride + area.left();
        std::fill(row, row + area.width(), value);
    }
}

void copyChannel(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint,
                 Channel sourceChannel, Channel targetChannel) {
    const int sourceShift = shiftOf(sourceChannel);
    const int targetShift = shiftOf(targetChannel);
    // Must come before the row loop: shifting by -1 is undefined. A combined value such as 3 (Red
    // | Green) ends here.
    if (sourceShift < 0 || targetShift < 0) return;
    const CopyRegion region = CopyRegion::clip(source.rect(), sourceRect, target.rect(), targetPoint);
    const std::uint32_t readAlpha = detail::forcedAlpha(source);
    const std::uint32_t alphaBits = detail::forcedAlpha(target);
    detail::forEachRowPair(source, target, region, [&](const std::uint32_t* s, std::uint32_t* t, int width) {
        copyChannelRow(s, t, width, sourceShift, targetShift, readAlpha, alphaBits);
    });
}

} // namespace platform
