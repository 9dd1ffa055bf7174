#include "platform/raster/detail/Compositor.h"

#include "platform/raster/detail/RowPairs.h"

#include <algorithm>
#include <cmath>

namespace platform::detail {
namespace {

struct Rgba {
    float r, g, b, a;
};

constexpr float kToUnit = 1.0f / 255.0f;

// The loops below must have no branches to vectorise. An ordinary float
// comparison may trap on NaN, so under the default -ftrapping-math the
// compiler keeps it as a branch; with the quiet comparisons of <cmath> a
// select stays a select. Divisions are done unconditionally and masked.
float lesser(float a, float b) {
    return std::isless(a, b) ? a : b;
}
float greater(float a, float b) {
    return std::isless(a, b) ? b : a;
}

// The per-channel function of a separable mode: s and d premultiplied colours,
// sa and da their alphas. Returns the full premultiplied result colour.
template <CompositeMode M>
float blendChannel(float s, float d, float sa, float da) {
    const float outside = s * (1 - da) + d * (1 - sa);
    if constexpr (M == CompositeMode::Normal || M == CompositeMode::Layer) {
        return s + d * (1 - sa);
    } else if constexpr (M == CompositeMode::Multiply) {
        return s * d + outside;
    } else if constexpr (M == CompositeMode::Screen) {
        return s + d - s * d;
    } else if constexpr (M == CompositeMode::Lighten) {
        return greater(s * da, d * sa) + outside;
    } else if constexpr (M == CompositeMode::Darken) {
        return lesser(s * da, d * sa) + outside;
    } else if constexpr (M == CompositeMode::Difference) {
        return s + d - 2 * lesser(s * da, d * sa);
    } else if constexpr (M == CompositeMode::Add) {
        return lesser(1.0f, s + d);
    } else if constexpr (M == CompositeMode::Overlay || M == CompositeMode::HardLight) {
        // Both branches are computed and one is picked, so that the loop has no
        // branch and vectorises.
        const float multiplied = 2 * s * d;
        const float screened = sa * da - 2 * (da - d) * (sa - s);
        const bool dark = M == CompositeMode::Overlay ? !std::isless(da, 2 * d) : !std::isless(sa, 2 * s);
        return (dark ? multiplied : screened) + outside;
    } else {
        static_assert(M == CompositeMode::Normal, "not a separable mode");
        return 0;
    }
}

template <CompositeMode M>
Rgba blend(Rgba s, Rgba d) {
    const float a = M == CompositeMode::Add ? lesser(1.0f, s.a + d.a) : s.a + d.a - s.a * d.a;
    return {blendChannel<M>(s.r, d.r, s.a, d.a), blendChannel<M>(s.g, d.g, s.a, d.a),
            blendChannel<M>(s.b, d.b, s.a, d.a), a};
}

std::int32_t toLevel(float unit) {
    const std::int32_t v = static_cast<std::int32_t>(unit * 255.0f + 0.5f);
    const std::int32_t low = v < 0 ? 0 : v;
    return low > 255 ? 255 : low;
}

// Alpha and Erase only scale the target's alpha, by sa or 1 − sa; its colours
// stay exactly as they are (also where a target without transparency keeps
// its alpha at 255 regardless).
template <CompositeMode M>
HUVELA_VECTOR_CLONES void scaleAlphaRow(const std::uint32_t* drawn, std::uint32_t* target, int count,
                                        std::uint32_t alphaBits) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t sa = drawn[i] >> 24;
        const std::uint32_t k = M == CompositeMode::Erase ? 255 - sa : sa;
        const std::uint32_t q = target[i];
        const std::uint32_t v = (q >> 24) * k + 128;
        const std::uint32_t a = (v + (v >> 8)) >> 8; // round(da·k / 255)
        const std::uint32_t colour = a > 0 || alphaBits ? q & 0x00FFFFFFu : 0u;
        target[i] = (a << 24) | colour | alphaBits;
    }
}

constexpr int kChunk = 64;

// One chunk of pixels, channel by channel: unpacked into premultiplied floats,
// blended, packed again. Each step is a plain loop of fixed length, which the
// compiler vectorises.
template <CompositeMode M>
void compositeChunk(const std::uint32_t* __restrict drawn, std::uint32_t* __restrict target,
                    std::uint32_t alphaBits) {
    float s[4][kChunk], d[4][kChunk], r[4][kChunk];
    for (int i = 0; i < kChunk; ++i) {
        const std::uint32_t p = drawn[i], q = target[i] | alphaBits;
        const float sa = static_cast<float>(p >> 24) * kToUnit, da = static_cast<float>(q >> 24) * kToUnit;
        for (int c = 0; c < 3; ++c) {
            const int shift = 16 - 8 * c;
            s[c][i] = static_cast<float>((p >> shift) & 0xFF) * kToUnit * sa;
            d[c][i] = static_cast<float>((q >> shift) & 0xFF) * kToUnit * da;
        }
        s[3][i] = sa;
        d[3][i] = da;
    }
    for (int i = 0; i < kChunk; ++i) {
        const Rgba out = blend<M>({s[0][i], s[1][i], s[2][i], s[3][i]}, {d[0][i], d[1][i], d[2][i], d[3][i]});
        r[0][i] = out.r;
        r[1][i] = out.g;
        r[2][i] = out.b;
        r[3][i] = out.a;
    }
    for (int i = 0; i < kChunk; ++i) {
        const std::int32_t a = toLevel(r[3][i]);
        // Below half a level the result is transparent; its colour is then 0.
        const float unpremultiply = (a > 0 ? 1.0f : 0.0f) / (r[3][i] + 1.0e-20f);
        const std::uint32_t out = static_cast<std::uint32_t>(
            (a << 24) | (toLevel(r[0][i] * unpremultiply) << 16) | (toLevel(r[1][i] * unpremultiply) << 8) |
            toLevel(r[2][i] * unpremultiply));
        target[i] = out | alphaBits;
    }
}

template <CompositeMode M>
HUVELA_VECTOR_CLONES void compositeRowAs(const std::uint32_t* drawn, std::uint32_t* target, int count,
                                         std::uint32_t alphaBits) {
    alignas(64) std::uint32_t in[kChunk], out[kChunk];
    for (int x = 0; x < count; x += kChunk) {
        const int n = std::min(kChunk, count - x);
        if (n == kChunk) {
            compositeChunk<M>(drawn + x, target + x, alphaBits);
            continue;
        }
        // The ragged end goes through a full-sized copy.
        std::fill(in, in + kChunk, 0u);
        std::fill(out, out + kChunk, 0u);
        std::copy(drawn + x, drawn + x + n, in);
        std::copy(target + x, target + x + n, out);
        compositeChunk<M>(in, out, alphaBits);
        std::copy(out, out + n, target + x);
    }
}

// The blend of colour s over backdrop b times 255, exact: overlay is 2·s·b
// where b < 128 and 255² − 2·(255 − s)·(255 − b) elsewhere.
template <CompositeMode M>
std::uint32_t blendOntoOpaque(std::uint32_t s, std::uint32_t b) {
    if constexpr (M == CompositeMode::Overlay) {
        const std::uint32_t dark = 2 * s * b;
        const std::uint32_t light = 255 * 255 - 2 * (255 - s) * (255 - b);
        return b < 128 ? dark : light;
    } else {
        return s * 255;
    }
}

// The result is rounded once, from the exact (b·255·(255 − sa) + blend·sa) / 255²,
// whose numerator stays below 2²⁴, so that a float holds it exactly.
template <CompositeMode M>
HUVELA_VECTOR_CLONES void compositeOntoOpaqueRowAs(const std::uint32_t* __restrict drawn,
                                                   std::uint32_t* __restrict target, int count) {
    constexpr float kUnit = 1.0f / (255.0f * 255.0f);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t p = drawn[i], q = target[i];
        const std::uint32_t sa = p >> 24;
        std::uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t s = (p >> shift) & 0xFF, b = (q >> shift) & 0xFF;
            const std::uint32_t exact = b * 255 * (255 - sa) + blendOntoOpaque<M>(s, b) * sa;
            out |= static_cast<std::uint32_t>(static_cast<float>(static_cast<std::int32_t>(exact)) * kUnit +
                                              0.5f)
                   << shift;
        }
        target[i] = out;
    }
}

} // namespace

bool hasOpaqueTargetForm(CompositeMode mode) {
    return mode == CompositeMode::Normal || mode == CompositeMode::Layer || mode == CompositeMode::Overlay;
}

void compositeOntoOpaqueRow(const std::uint32_t* drawn, std::uint32_t* target, int count,
                            CompositeMode mode) {
    if (mode == CompositeMode::Overlay)
        compositeOntoOpaqueRowAs<CompositeMode::Overlay>(drawn, target, count);
    else
        compositeOntoOpaqueRowAs<CompositeMode::Normal>(drawn, target, count);
}

void compositeRow(const std::uint32_t* drawn, std::uint32_t* target, int count, CompositeMode mode,
                  std::uint32_t alphaBits) {
    switch (mode) {
    case CompositeMode::Normal:
    case CompositeMode::Layer:
        return compositeRowAs<CompositeMode::Normal>(drawn, target, count, alphaBits);
    case CompositeMode::Multiply:
        return compositeRowAs<CompositeMode::Multiply>(drawn, target, count, alphaBits);
    case CompositeMode::Screen:
        return compositeRowAs<CompositeMode::Screen>(drawn, target, count, alphaBits);
    case CompositeMode::Lighten:
        return compositeRowAs<CompositeMode::Lighten>(drawn, target, count, alphaBits);
    case CompositeMode::Darken:
        return compositeRowAs<CompositeMode::Darken>(drawn, target, count, alphaBits);
    case CompositeMode::Difference:
        return compositeRowAs<CompositeMode::Difference>(drawn, target, count, alphaBits);
    case CompositeMode::Add:
        return compositeRowAs<CompositeMode::Add>(drawn, target, count, alphaBits);
    case CompositeMode::Overlay:
        return compositeRowAs<CompositeMode::Overlay>(drawn, target, count, alphaBits);
    case CompositeMode::HardLight:
        return compositeRowAs<CompositeMode::HardLight>(drawn, target, count, alphaBits);
    case CompositeMode::Alpha:
        return scaleAlphaRow<CompositeMode::Alpha>(drawn, target, count, alphaBits);
    case CompositeMode::Erase:
        return scaleAlphaRow<CompositeMode::Erase>(drawn, target, count, alphaBits);
    }
}

} // namespace platform::detail
