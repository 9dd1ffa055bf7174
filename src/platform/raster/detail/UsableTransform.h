#pragma once

// Internal to the raster module.

#include <QTransform>

#include <cmath>

namespace platform::detail {

// An affine transform with finite entries that can be inverted: the only kind
// the raster operations map pixels through. (QTransform::isInvertible alone
// lets NaN through.)
inline bool isUsableAffine(const QTransform& m) {
    for (double v : {m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()})
        if (!std::isfinite(v)) return false;
    return m.isAffine() && m.isInvertible();
}

} // namespace platform::detail
