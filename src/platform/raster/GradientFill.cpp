#include "platform/raster/GradientFill.h"

#include "platform/raster/detail/Compositor.h"
#include "platform/raster/detail/RowPairs.h"
#include "platform/raster/detail/UsableTransform.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {
namespace {

constexpr int kSteps = 1024;
constexpr double kStepsPerRatio = (kSteps - 1) / 255.0;

// The gradient's colour at kSteps ratios from 0 to 255.
std::vector<std::uint32_t> colourTable(std::vector<GradientStop> stops) {
    for (auto& s : stops)
        s.ratio = std::clamp(std::isnan(s.ratio) ? 0.0 : s.ratio, 0.0, 255.0);
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.ratio < b.ratio; });
    std::vector<std::uint32_t> table(kSteps);
    std::size_t next = 0; // the first stop beyond the current ratio
    for (int i = 0; i < kSteps; ++i) {
        const double ratio = i / kStepsPerRatio;
        while (next < stops.size() && stops[next].ratio <= ratio)
            ++next;
        const GradientStop& before = stops[next == 0 ? 0 : next - 1];
        const GradientStop& after = stops[std::min(next, stops.size() - 1)];
        double t = 0;
        if (next > 0 && next < stops.size()) t = (ratio - before.ratio) / (after.ratio - before.ratio);
        auto mix = [&](double a, double b) { return a + (b - a) * t; };
        auto channel = [&](int shift) {
            return std::lround(mix((before.rgb >> shift) & 0xFF, (after.rgb >> shift) & 0xFF));
        };
        const double alpha = std::clamp(mix(before.alpha, after.alpha), 0.0, 1.0);
        const auto a = static_cast<std::uint32_t>(std::lround(alpha * 255));
        const std::uint32_t argb = (a << 24) | (static_cast<std::uint32_t>(channel(16)) << 16) |
                                   (static_cast<std::uint32_t>(channel(8)) << 8) |
                                   static_cast<std::uint32_t>(channel(0));
        table[static_cast<std::size_t>(i)] = argb;
    }
    return table;
}

} // namespace

RadialGradient RadialGradient::circle(QPointF centre, double radius, std::vector<GradientStop> stops) {
    RadialGradient g;
    g.stops = std::move(stops);
    const double scale = radius / kRadius;
    g.matrix = QTransform(scale, 0, 0, scale, centre.x(), centre.y());
    return g;
}

void drawRadialGradient(Bitmap& target, QRect area, const RadialGradient& gradient, CompositeMode mode) {
    const QRect fill = area & target.rect();
    if (fill.isEmpty() || gradient.stops.empty() || !detail::isUsableAffine(gradient.matrix)) return;
    const std::vector<std::uint32_t> table = colourTable(gradient.stops);
    const QTransform inverse = gradient.matrix.inverted();
    const double toIndex = 255.0 / RadialGradient::kRadius * kStepsPerRatio;

    std::uint32_t* base = target.bits();
    const std::ptrdiff_t stride = target.pixelsPerLine();
    const std::uint32_t alphaBits = detail::forcedAlpha(target);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(fill.width()));
    for (int y = fill.top(); y <= fill.bottom(); ++y) {
        const double cy = y + 0.5;
        for (int i = 0; i < fill.width(); ++i) {
            const double cx = fill.left() + i + 0.5;
            const double gx = inverse.m11() * cx + inverse.m21() * cy + inverse.dx();
            const double gy = inverse.m12() * cx + inverse.m22() * cy + inverse.dy();
            const double index = std::min(std::sqrt(gx * gx + gy * gy) * toIndex + 0.5, kSteps - 1.0);
            row[static_cast<std::size_t>(i)] = table[static_cast<std::size_t>(index)];
        }
        detail::compositeRow(row.data(), base + y * stride + fill.left(), fill.width(), mode, alphaBits);
    }
}

} // namespace platform
