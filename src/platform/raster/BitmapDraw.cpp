#include "platform/raster/BitmapDraw.h"

#include "platform/raster/detail/Compositor.h"
#include "platform/raster/detail/RowPairs.h"
#include "platform/raster/detail/UsableTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {
namespace {

// The pixels to draw (unpremultiplied), with the opacity that scales their alpha.
struct PreparedSource {
    const std::uint32_t* pixels;
    std::ptrdiff_t stride;
    int width;
    int height;
    std::uint32_t readAlpha; // OR-ed into every pixel read: 0xFF000000 for a source without transparency
    std::uint32_t opacity;   // 0..256
};

// u(x) = uStep·x + uStart and v(x) likewise: where the centre of target pixel x
// of one row lands in the source.
struct RowMapping {
    double uStart, uStep, vStart, vStep;
    double u(int x) const { return uStep * x + uStart; }
    double v(int x) const { return vStep * x + vStart; }
};

bool centreInside(const RowMapping& m, int x, int width, int height) {
    const double u = m.u(x), v = m.v(x);
    return u >= 0 && u < width && v >= 0 && v < height;
}

// The target columns [first, last] of one row whose centres land inside the
// source: solved from the line equations, then settled against the very
// predicate the samplers rely on (u and v are monotonic in x, so the inside
// columns are one run).
bool insideSpan(const RowMapping& m, int left, int right, int width, int height, int& first, int& last) {
    double lo = left, hi = right;
    auto limit = [&](double start, double step, int size) {
        if (step == 0) {
            if (!(start >= 0 && start < size)) hi = lo - 1;
            return;
        }
        const double a = (0 - start) / step, b = (size - start) / step;
        lo = std::max(lo, std::floor(std::min(a, b)));
        hi = std::min(hi, std::ceil(std::max(a, b)));
    };
    limit(m.uStart, m.uStep, width);
    limit(m.vStart, m.vStep, height);
    if (!(lo <= hi)) return false;
    first = static_cast<int>(lo);
    last = static_cast<int>(hi);
    while (first <= last && !centreInside(m, first, width, height))
        ++first;
    while (last >= first && !centreInside(m, last, width, height))
        --last;
    if (first > last) return false;
    while (first > left && centreInside(m, first - 1, width, height))
        --first;
    while (last < right && centreInside(m, last + 1, width, height))
        ++last;
    return true;
}

std::uint32_t withOpacity(std::uint32_t p, std::uint32_t opacity) {
    return ((((p >> 24) * opacity + 128) >> 8) << 24) | (p & 0x00FFFFFFu);
}

void sampleNearest(const PreparedSource& s, const RowMapping& m, int first, int count, std::uint32_t* out) {
    for (int i = 0; i < count; ++i) {
        const int x = std::clamp(static_cast<int>(std::floor(m.u(first + i))), 0, s.width - 1);
        const int y = std::clamp(static_cast<int>(std::floor(m.v(first + i))), 0, s.height - 1);
        out[i] = withOpacity(s.pixels[y * s.stride + x] | s.readAlpha, s.opacity);
    }
}

void sampleBilinear(const PreparedSource& s, const RowMapping& m, int first, int count, std::uint32_t* out) {
    for (int i = 0; i < count; ++i) {
        // Pixel centres sit at half coordinates; the four around the point mix
        // by its distance to them, quantised to 1/256, weighted by their alpha
        // so that transparent neighbours lend no colour.
        const double u = m.u(first + i) - 0.5, v = m.v(first + i) - 0.5;
        const double fu = std::floor(u), fv = std::floor(v);
        const float wx = static_cast<float>(std::lround((u - fu) * 256)) * (1.0f / 256);
        const float wy = static_cast<float>(std::lround((v - fv) * 256)) * (1.0f / 256);
        const int x0 = std::clamp(static_cast<int>(fu), 0, s.width - 1);
        const int x1 = std::clamp(static_cast<int>(fu) + 1, 0, s.width - 1);
        const int y0 = std::clamp(static_cast<int>(fv), 0, s.height - 1);
        const int y1 = std::clamp(static_cast<int>(fv) + 1, 0, s.height - 1);
        const std::uint32_t p[4] = {
            s.pixels[y0 * s.stride + x0] | s.readAlpha, s.pixels[y0 * s.stride + x1] | s.readAlpha,
            s.pixels[y1 * s.stride + x0] | s.readAlpha, s.pixels[y1 * s.stride + x1] | s.readAlpha};
        const float w[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
        float alpha = 0, r = 0, g = 0, b = 0;
        for (int k = 0; k < 4; ++k) {
            const float a = static_cast<float>(p[k] >> 24) * w[k];
            alpha += a;
            r += static_cast<float>((p[k] >> 16) & 0xFF) * a;
            g += static_cast<float>((p[k] >> 8) & 0xFF) * a;
            b += static_cast<float>(p[k] & 0xFF) * a;
        }
        const float un = alpha > 0 ? 1.0f / alpha : 0.0f;
        auto byte = [](float v) { return static_cast<std::uint32_t>(std::min(v + 0.5f, 255.0f)); };
        out[i] = withOpacity((byte(alpha) << 24) | (byte(r * un) << 16) | (byte(g * un) << 8) | byte(b * un),
                             s.opacity);
    }
}

} // namespace

void draw(const Bitmap& source, Bitmap& target, const DrawOptions& options) {
    if (source.isEmpty() || target.isEmpty()) return;
    const QTransform& transform = options.transform;
    if (!detail::isUsableAffine(transform)) return;
    QRect bounds = transform.mapRect(QRectF(source.rect())).toAlignedRect() & target.rect();
    if (options.clip) bounds &= *options.clip;
    if (bounds.isEmpty()) return;

    // A colour transform that is more than an opacity works on a transformed
    // copy of the source; so does drawing a bitmap onto itself.
    const ChannelTransform& colour = options.colorTransform;
    const bool opacityOnly = colour.isOpacityOnly();
    Bitmap copy;
    const Bitmap* drawn = &source;
    if (!opacityOnly || &source == &target) {
        copy = source.clone();
        if (!opacityOnly) applyChannelTransform(copy, copy.rect(), colour);
        drawn = &copy;
    }
    const double opacity = opacityOnly ? std::clamp(colour.alphaMultiplier, 0.0, 1.0) : 1.0;
    const PreparedSource prepared{
        drawn->bits(),   drawn->pixelsPerLine(),      drawn->width(),
        drawn->height(), detail::forcedAlpha(*drawn), static_cast<std::uint32_t>(std::lround(opacity * 256))};
    if (prepared.opacity == 0 && options.mode != CompositeMode::Alpha) return;

    const QTransform inverse = transform.inverted();
    std::uint32_t* targetBase = target.bits();
    const std::ptrdiff_t targetStride = target.pixelsPerLine();
    const std::uint32_t alphaBits = detail::forcedAlpha(target);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(bounds.width()));
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        const double cy = y + 0.5;
        const RowMapping mapping{inverse.m11() * 0.5 + inverse.m21() * cy + inverse.dx(), inverse.m11(),
                                 inverse.m12() * 0.5 + inverse.m22() * cy + inverse.dy(), inverse.m12()};
        int first = 0, last = 0;
        if (!insideSpan(mapping, bounds.left(), bounds.right(), prepared.width, prepared.height, first, last))
            continue;
        const int count = last - first + 1;
        if (options.smoothing)
            sampleBilinear(prepared, mapping, first, count, row.data());
        else
            sampleNearest(prepared, mapping, first, count, row.data());
        detail::compositeRow(row.data(), targetBase + y * targetStride + first, count, options.mode,
                             alphaBits);
    }
}

} // namespace platform
