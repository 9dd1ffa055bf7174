#include "platform/raster/detail/RowPairs.h"

namespace platform::detail {

HUVELA_VECTOR_CLONES bool allOpaque(const Bitmap& bitmap, QRect rect) {
    if (!bitmap.transparent()) return true;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const std::uint32_t* row = bitmap.scanLine(y) + rect.left();
        std::uint32_t all = 0xFF000000u;
        for (int x = 0; x < rect.width(); ++x)
            all &= row[x];
        if (all != 0xFF000000u) return false;
    }
    return true;
}

} // namespace platform::detail
