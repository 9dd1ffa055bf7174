#pragma once

#include <QTransform>

#include <cmath>

namespace platform {

inline bool sameLinearPart(const QTransform& a, const QTransform& b) {
    return a.m11() == b.m11() && a.m12() == b.m12() && a.m21() == b.m21() && a.m22() == b.m22();
}

// Placements worked out through inverted matrices pick up rounding noise when
// an ancestor moves; that noise must not count as a change.
inline bool nearlyEqual(const QTransform& a, const QTransform& b) {
    constexpr double kLinear = 1e-9;
    constexpr double kPixels = 1e-6;
    return std::abs(a.m11() - b.m11()) <= kLinear && std::abs(a.m12() - b.m12()) <= kLinear &&
           std::abs(a.m21() - b.m21()) <= kLinear && std::abs(a.m22() - b.m22()) <= kLinear &&
           std::abs(a.dx() - b.dx()) <= kPixels && std::abs(a.dy() - b.dy()) <= kPixels;
}

} // namespace platform
