#include "app/lib/utils/ChannelMatrix.h"

#include <QPoint>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {
namespace {

// clang-format off
constexpr ChannelMatrix::Values kIdentity = {
    1, 0, 0, 0, 0,
    0, 1, 0, 0, 0,
    0, 0, 1, 0, 0,
    0, 0, 0, 1, 0,
};
// clang-format on

bool allFinite(std::initializer_list<double> amounts) {
    for (const double a : amounts)
        if (!std::isfinite(a)) return false;
    return true;
}

} // namespace

ChannelMatrix::ChannelMatrix()
    : _values(kIdentity) {}

ChannelMatrix ChannelMatrix::fromRows(const Values& rows) {
    return ChannelMatrix(rows);
}

ChannelMatrix ChannelMatrix::colorLayer(double color, double tint) {
    ChannelMatrix matrix;
    matrix.appendSaturation(2 * color);
    matrix.appendHue(360 * tint);
    return matrix;
}

ChannelMatrix& ChannelMatrix::appendSaturation(double s) {
    if (!allFinite({s})) return *this;
    const double i = 1 - s;
    // clang-format off
    return append(ChannelMatrix({
        i * wR + s, i * wG,     i * wB,     0, 0,
        i * wR,     i * wG + s, i * wB,     0, 0,
        i * wR,     i * wG,     i * wB + s, 0, 0,
        0,          0,          0,          1, 0,
    }));
    // clang-format on
}

ChannelMatrix& ChannelMatrix::appendContrast(double red, double green, double blue) {
    if (!allFinite({red, green, blue})) return *this;
    // From an amount of 256 up (or −257 down) every channel value but 128 is
    // pushed past 0..255 already, so cutting the amounts there changes no
    // result and keeps the weights within what the kernel represents exactly.
    auto limited = [](double amount) { return std::clamp(amount, -257.0, 256.0); };
    const double kr = 1 + limited(red), kg = 1 + limited(green), kb = 1 + limited(blue);
    // clang-format off
    return append(ChannelMatrix({
        kr, 0,  0,  0, 128 * (1 - kr),
        0,  kg, 0,  0, 128 * (1 - kg),
        0,  0,  kb, 0, 128 * (1 - kb),
        0,  0,  0,  1, 0,
    }));
    // clang-format on
}

ChannelMatrix& ChannelMatrix::appendHue(double degrees) {
    if (!allFinite({degrees})) return *this;
    const double theta = degrees * std::numbers::pi / 180;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // The sine terms of the green row are fixed constants of this transform,
    // not values derived from the luminance weights.
    // clang-format off
    return append(ChannelMatrix({
        wR + c * (1 - wR) - s * wR,  wG - c * wG - s * wG,        wB - c * wB + s * (1 - wB), 0, 0,
        wR - c * wR + 0.143 * s,     wG + c * (1 - wG) + 0.14 * s, wB - c * wB - 0.283 * s,   0, 0,
        wR - c * wR - (1 - wR) * s,  wG - c * wG + wG * s,         wB + c * (1 - wB) + wB * s, 0, 0,
        0,                           0,                            0,                          1, 0,
    }));
    // clang-format on
}

ChannelMatrix& ChannelMatrix::append(const ChannelMatrix& next) {
    Values product{};
    for (int i = 0; i < kRows; ++i) {
        for (int j = 0; j < kColumns; ++j) {
            double sum = j == kColumns - 1 ? next.at(i, kColumns - 1) : 0.0;
            for (int k = 0; k < kRows; ++k)
                sum += next.at(i, k) * at(k, j);
            product[static_cast<std::size_t>(i * kColumns + j)] = sum;
        }
    }
    _values = product;
    return *this;
}

platform::ColorMatrixValues ChannelMatrix::kernelValues() const {
    platform::ColorMatrixValues out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(_values[i]);
    return out;
}

void ChannelMatrix::apply(const platform::Bitmap& source, platform::Bitmap& target) const {
    // The kernel clips the region to both bitmaps, so a source smaller than the
    // target only writes where the two overlap.
    platform::applyColorMatrix(source, target.rect(), target, QPoint(0, 0), kernelValues());
}

} // namespace app
