/*
 * Trusts the bitmap's transparency flag first, and otherwise tests row by row, stopping at the
 * first that falls short.
 */
#include "platform/raster/detail/RowPairs.h"

namespace platform::detail {

HUVELA_VECTOR_CLONES bool allOpaque(const Bitmap& bitmap, QRect rect) {
    if (!bitmap.transparent()) return true;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        if (!rowOpaque(bitmap.scanLine(y) + rect.left(), rect.width())) return false;
    return true;
}

} // namespace platform::detail
