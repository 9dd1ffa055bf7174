#include "platform/raster/BitmapDraw.h"

#include "platform/raster/detail/Compositor.h"
#include "platform/raster/detail/RowBands.h"
#include "platform/raster/detail/RowPairs.h"
#include "platform/raster/detail/UsableTransform.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>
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

// A row's source coordinates in 16.16 fixed point: pixel i of the run lands at
// (u + i·du, v + i·dv). Bitmaps are at most 16384 pixels a side, so in-range
// coordinates fit 32 bits; the step's rounding drifts by under 1/8 pixel over
// the longest row, and every index is clamped regardless.
struct FixedRun {
    std::int32_t u, du, v, dv;

    // `shift` moves the sample point: −0.5 puts pixel centres on whole coordinates.
    static FixedRun at(const RowMapping& m, int first, double shift) {
        auto fixed = [](double value) { return static_cast<std::int32_t>(std::llround(value * 65536)); };
        return {fixed(m.u(first) + shift), fixed(m.uStep), fixed(m.v(first) + shift), fixed(m.vStep)};
    }
};

std::uint32_t withOpacity(std::uint32_t p, std::uint32_t opacity) {
    return ((((p >> 24) * opacity + 128) >> 8) << 24) | (p & 0x00FFFFFFu);
}

HUVELA_VECTOR_CLONES void sampleNearest(const PreparedSource& s, FixedRun run, int count,
                                        std::uint32_t* out) {
    for (int i = 0; i < count; ++i) {
        const int x = std::clamp((run.u + i * run.du) >> 16, 0, s.width - 1);
        const int y = std::clamp((run.v + i * run.dv) >> 16, 0, s.height - 1);
        out[i] = withOpacity(s.pixels[y * s.stride + x] | s.readAlpha, s.opacity);
    }
}

// The four source pixels around a sample point and the point's place between
// them, in 1/256 of a pixel.
struct Taps {
    std::uint32_t p00, p01, p10, p11;
    std::uint32_t wx, wy;

    static Taps at(const PreparedSource& s, FixedRun run, int i) {
        // Rounding to the nearest 1/256 first keeps the weights within half a step.
        const std::int32_t u = run.u + i * run.du + 128, v = run.v + i * run.dv + 128;
        const int x0 = std::clamp(u >> 16, 0, s.width - 1), x1 = std::clamp((u >> 16) + 1, 0, s.width - 1);
        const int y0 = std::clamp(v >> 16, 0, s.height - 1), y1 = std::clamp((v >> 16) + 1, 0, s.height - 1);
        const std::uint32_t* top = s.pixels + y0 * s.stride;
        const std::uint32_t* bottom = s.pixels + y1 * s.stride;
        return {top[x0] | s.readAlpha,
                top[x1] | s.readAlpha,
                bottom[x0] | s.readAlpha,
                bottom[x1] | s.readAlpha,
                static_cast<std::uint32_t>(u >> 8) & 0xFF,
                static_cast<std::uint32_t>(v >> 8) & 0xFF};
    }
};

// a·(256 − w) + b·w over 256, every channel, two channels per multiply, rounded.
std::uint32_t lerp(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t k = 256 - w;
    const std::uint32_t rb = (((a & 0xFF00FFu) * k + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
    const std::uint32_t ag =
        (((a >> 8) & 0xFF00FFu) * k + ((b >> 8) & 0xFF00FFu) * w + 0x800080u) & 0xFF00FF00u;
    return rb | ag;
}

// For sources without translucent pixels: unpremultiplied and premultiplied are
// the same, so the taps mix directly, in integers.
HUVELA_VECTOR_CLONES void sampleBilinearOpaque(const PreparedSource& s, FixedRun run, int count,
                                               std::uint32_t* out) {
    for (int i = 0; i < count; ++i) {
        const Taps t = Taps::at(s, run, i);
        out[i] = withOpacity(lerp(lerp(t.p00, t.p01, t.wx), lerp(t.p10, t.p11, t.wx), t.wy), s.opacity);
    }
}

// For translucent sources: the taps weigh by their alpha, so that transparent
// neighbours lend no colour, and the mix is divided out again.
HUVELA_VECTOR_CLONES void sampleBilinear(const PreparedSource& s, FixedRun run, int count,
                                         std::uint32_t* out) {
    for (int i = 0; i < count; ++i) {
        const Taps t = Taps::at(s, run, i);
        const float wx = static_cast<float>(t.wx) * (1.0f / 256),
                    wy = static_cast<float>(t.wy) * (1.0f / 256);
        const std::uint32_t p[4] = {t.p00, t.p01, t.p10, t.p11};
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

// Scale-and-move transforms (no rotation or shear) map every target row's
// columns onto the same source columns: the taps and weights of each column
// are worked out once, and a smooth row blends its two source rows once.
class AxisAlignedSampler {
public:
    AxisAlignedSampler(const PreparedSource& source, const RowMapping& anyRow, int first, int count,
                       bool smooth)
        : _source(source)
        , _smooth(smooth)
        , _left(static_cast<std::size_t>(count))
        , _right(static_cast<std::size_t>(count))
        , _weight(static_cast<std::size_t>(count))
        , _blended(static_cast<std::size_t>(source.width)) {
        const FixedRun run = FixedRun::at(anyRow, first, smooth ? -0.5 : 0);
        for (int i = 0; i < count; ++i) {
            const std::int32_t u = run.u + i * run.du + (smooth ? 128 : 0);
            _left[static_cast<std::size_t>(i)] = std::clamp(u >> 16, 0, source.width - 1);
            _right[static_cast<std::size_t>(i)] = std::clamp((u >> 16) + 1, 0, source.width - 1);
            _weight[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(u >> 8) & 0xFF;
        }
    }

    // One target row whose pixel centres lie at source row coordinate v.
    void sampleRow(double v, std::uint32_t* out) {
        if (!_smooth) {
            const int y = std::clamp(static_cast<int>(std::floor(v)), 0, _source.height - 1);
            gatherNearest(_source.pixels + y * _source.stride, out);
            return;
        }
        const auto fixed = static_cast<std::int32_t>(std::llround((v - 0.5) * 65536)) + 128;
        const int y0 = std::clamp(fixed >> 16, 0, _source.height - 1);
        const int y1 = std::clamp((fixed >> 16) + 1, 0, _source.height - 1);
        blendRows(_source.pixels + y0 * _source.stride, _source.pixels + y1 * _source.stride,
                  static_cast<std::uint32_t>(fixed >> 8) & 0xFF);
        gatherBilinear(out);
    }

private:
    // Locals and restrict pointers: the loops must not have to reload members
    // after every store.
    HUVELA_VECTOR_CLONES void gatherNearest(const std::uint32_t* __restrict row,
                                            std::uint32_t* __restrict out) const {
        const int* __restrict left = _left.data();
        const std::uint32_t readAlpha = _source.readAlpha, opacity = _source.opacity;
        const int count = static_cast<int>(_left.size());
        for (int i = 0; i < count; ++i)
            out[i] = withOpacity(row[left[i]] | readAlpha, opacity);
    }
    HUVELA_VECTOR_CLONES void blendRows(const std::uint32_t* __restrict top,
                                        const std::uint32_t* __restrict bottom, std::uint32_t w) {
        std::uint32_t* __restrict blended = _blended.data();
        const int width = _source.width;
        for (int x = 0; x < width; ++x)
            blended[x] = lerp(top[x], bottom[x], w);
    }
    HUVELA_VECTOR_CLONES void gatherBilinear(std::uint32_t* __restrict out) const {
        const std::uint32_t* __restrict blended = _blended.data();
        const int* __restrict left = _left.data();
        const int* __restrict right = _right.data();
        const std::uint32_t* __restrict weight = _weight.data();
        const std::uint32_t readAlpha = _source.readAlpha, opacity = _source.opacity;
        const int count = static_cast<int>(_left.size());
        for (int i = 0; i < count; ++i)
            out[i] = withOpacity(lerp(blended[left[i]], blended[right[i]], weight[i]) | readAlpha, opacity);
    }

    const PreparedSource& _source;
    bool _smooth;
    std::vector<int> _left, _right;
    std::vector<std::uint32_t> _weight;
    std::vector<std::uint32_t> _blended;
};

} // namespace

Status draw(const Bitmap& source, Bitmap& target, const DrawOptions& options) {
    if (source.isEmpty() || target.isEmpty()) return {};
    const QTransform& transform = options.transform;
    if (!detail::isUsableAffine(transform)) return {};
    QRect bounds = transform.mapRect(QRectF(source.rect())).toAlignedRect() & target.rect();
    if (options.clip) bounds &= *options.clip;
    if (bounds.isEmpty()) return {};

    // A colour transform that is more than an opacity works on a transformed
    // copy of the source; so does drawing a bitmap onto itself.
    const ChannelTransform& colour = options.colorTransform;
    const bool opacityOnly = colour.isOpacityOnly();
    Bitmap copy;
    const Bitmap* drawn = &source;
    if (!opacityOnly || &source == &target) {
        copy = source.clone();
        if (copy.isEmpty())
            return Status::failure(QStringLiteral("no memory to copy the %1 x %2 source of a draw")
                                       .arg(source.width())
                                       .arg(source.height()));
        if (!opacityOnly) applyChannelTransform(copy, copy.rect(), colour);
        drawn = &copy;
    }
    const double opacity = opacityOnly ? std::clamp(colour.alphaMultiplier, 0.0, 1.0) : 1.0;
    const PreparedSource prepared{
        drawn->bits(),   drawn->pixelsPerLine(),      drawn->width(),
        drawn->height(), detail::forcedAlpha(*drawn), static_cast<std::uint32_t>(std::lround(opacity * 256))};
    if (prepared.opacity == 0 && options.mode != CompositeMode::Alpha) return {};

    // Translucent sources need the alpha-weighted bilinear mix; opaque ones mix
    // plain integers, and drawn in Normal at full opacity they simply replace the
    // target's pixels, so they are sampled straight into it.
    const bool opaque = detail::allOpaque(*drawn, drawn->rect());
    const bool replaces = opaque && prepared.opacity == 256 &&
                          (options.mode == CompositeMode::Normal || options.mode == CompositeMode::Layer);
    auto sample = [&](const RowMapping& mapping, int first, int count, std::uint32_t* out) {
        if (!options.smoothing)
            sampleNearest(prepared, FixedRun::at(mapping, first, 0), count, out);
        else if (opaque)
            sampleBilinearOpaque(prepared, FixedRun::at(mapping, first, -0.5), count, out);
        else
            sampleBilinear(prepared, FixedRun::at(mapping, first, -0.5), count, out);
    };

    // Onto opaque pixels the common modes have an integer form.
    const bool ontoOpaque = !replaces && detail::hasOpaqueTargetForm(options.mode) &&
                            (!target.transparent() || detail::allOpaque(target, bounds));
    const QTransform inverse = transform.inverted();
    std::uint32_t* targetBase = target.bitsFor(bounds);
    const std::ptrdiff_t targetStride = target.pixelsPerLine();
    const std::uint32_t alphaBits = detail::forcedAlpha(target);
    auto mappingOf = [&](int y) {
        const double cy = y + 0.5;
        return RowMapping{inverse.m11() * 0.5 + inverse.m21() * cy + inverse.dx(), inverse.m11(),
                          inverse.m12() * 0.5 + inverse.m22() * cy + inverse.dy(), inverse.m12()};
    };
    // Without rotation or shear every row has the same run of columns (uStart
    // does not depend on y), and translucent smoothing is the only case that
    // needs the per-pixel sampler.
    const bool aligned = inverse.m12() == 0 && inverse.m21() == 0 && (opaque || !options.smoothing);
    RowMapping anyRow = mappingOf(bounds.top());
    anyRow.vStart = 0.5; // any row inside the source: only the columns matter here
    int alignedFirst = 0, alignedLast = -1;
    if (aligned &&
        !insideSpan(anyRow, bounds.left(), bounds.right(), prepared.width, 1, alignedFirst, alignedLast))
        return {};
    // Rows are drawn independently: a large draw spreads them over the cores,
    // each band with its own buffers.
    detail::forRowBands(
        std::int64_t{bounds.width()} * bounds.height(), bounds.height(), 0, [&](int firstRow, int lastRow) {
            std::vector<std::uint32_t> row(static_cast<std::size_t>(bounds.width()));
            std::optional<AxisAlignedSampler> axisAligned;
            if (aligned)
                axisAligned.emplace(prepared, anyRow, alignedFirst, alignedLast - alignedFirst + 1,
                                    options.smoothing);
            for (int y = bounds.top() + firstRow; y < bounds.top() + lastRow; ++y) {
                const RowMapping mapping = mappingOf(y);
                int first = 0, last = 0;
                if (!insideSpan(mapping, bounds.left(), bounds.right(), prepared.width, prepared.height,
                                first, last))
                    continue;
                const int count = last - first + 1;
                std::uint32_t* targetRow = targetBase + y * targetStride + first;
                std::uint32_t* out = replaces ? targetRow : row.data();
                if (axisAligned && first == alignedFirst && last == alignedLast)
                    axisAligned->sampleRow(mapping.v(first), out);
                else
                    sample(mapping, first, count, out);
                if (ontoOpaque)
                    detail::compositeOntoOpaqueRow(row.data(), targetRow, count, options.mode);
                else if (!replaces)
                    detail::compositeRow(row.data(), targetRow, count, options.mode, alphaBits);
            }
        });
    return {};
}

} // namespace platform
