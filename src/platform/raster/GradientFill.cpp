#include "platform/raster/GradientFill.h"

#include "platform/raster/detail/Compositor.h"
#include "platform/raster/detail/RowBands.h"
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

// Where one row's pixel centres lie in gradient space: pixel i at
// (x + i·dx, y + i·dy), and the factor from distance to table index.
struct GradientRun {
    float x, dx, y, dy, toIndex;
};

// One row of the gradient's colours. Single precision is ample: within the
// largest bitmap the distances are off by well under 1/100 pixel, a tenth of
// one of the table's steps.
HUVELA_VECTOR_CLONES void gradientRow(GradientRun run, const std::uint32_t* __restrict table, int count,
                                      std::uint32_t* __restrict out) {
    // Indices first, then the look-ups: in one loop the compiler turns the
    // capped index into a branch between two loads.
    constexpr int kChunk = 64;
    constexpr float kLast = kSteps - 1;
    std::int32_t indices[kChunk];
    for (int start = 0; start < count; start += kChunk) {
        const int n = std::min(kChunk, count - start);
        for (int i = 0; i < kChunk; ++i) {
            const auto k = static_cast<float>(start + i);
            const float gx = run.x + k * run.dx;
            const float gy = run.y + k * run.dy;
            const float index = std::sqrt(gx * gx + gy * gy) * run.toIndex + 0.5f;
            // A quiet comparison keeps the select a select (see Compositor.cpp).
            indices[i] = static_cast<std::int32_t>(std::isless(index, kLast) ? index : kLast);
        }
        for (int i = 0; i < n; ++i)
            out[start + i] = table[indices[i]];
    }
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
    const bool ontoOpaque =
        detail::hasOpaqueTargetForm(mode) && (!target.transparent() || detail::allOpaque(target, fill));
    detail::forRowBands(
        std::int64_t{fill.width()} * fill.height(), fill.height(), 0, [&](int first, int last) {
            std::vector<std::uint32_t> row(static_cast<std::size_t>(fill.width()));
            for (int y = fill.top() + first; y < fill.top() + last; ++y) {
                const double cy = y + 0.5, cx = fill.left() + 0.5;
                const GradientRun run{
                    static_cast<float>(inverse.m11() * cx + inverse.m21() * cy + inverse.dx()),
                    static_cast<float>(inverse.m11()),
                    static_cast<float>(inverse.m12() * cx + inverse.m22() * cy + inverse.dy()),
                    static_cast<float>(inverse.m12()), static_cast<float>(toIndex)};
                gradientRow(run, table.data(), fill.width(), row.data());
                std::uint32_t* targetRow = base + y * stride + fill.left();
                if (ontoOpaque)
                    detail::compositeOntoOpaqueRow(row.data(), targetRow, fill.width(), mode);
                else
                    detail::compositeRow(row.data(), targetRow, fill.width(), mode, alphaBits);
            }
        });
}

} // namespace platform
