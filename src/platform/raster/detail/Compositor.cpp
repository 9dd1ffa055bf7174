#include "platform/raster/detail/Compositor.h"

#include "platform/raster/detail/RowPairs.h"

#include <algorithm>

namespace platform::detail {
namespace {

struct Rgba {
    float r, g, b, a;
};

constexpr float kToUnit = 1.0f / 255.0f;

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
        return std::max(s * da, d * sa) + outside;
    } else if constexpr (M == CompositeMode::Darken) {
        return std::min(s * da, d * sa) + outside;
    } else if constexpr (M == CompositeMode::Difference) {
        return s + d - 2 * std::min(s * da, d * sa);
    } else if constexpr (M == CompositeMode::Add) {
        return std::min(1.0f, s + d);
    } else if constexpr (M == CompositeMode::Overlay) {
        const float lit = 2 * d <= da ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
        return lit + outside;
    } else if constexpr (M == CompositeMode::HardLight) {
        const float lit = 2 * s <= sa ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
        return lit + outside;
    } else {
        static_assert(M == CompositeMode::Normal, "not a separable mode");
        return 0;
    }
}

template <CompositeMode M>
Rgba blend(Rgba s, Rgba d) {
    const float a = M == CompositeMode::Add ? std::min(1.0f, s.a + d.a) : s.a + d.a - s.a * d.a;
    return {blendChannel<M>(s.r, d.r, s.a, d.a), blendChannel<M>(s.g, d.g, s.a, d.a),
            blendChannel<M>(s.b, d.b, s.a, d.a), a};
}

std::uint32_t toByte(float unit) {
    return static_cast<std::uint32_t>(std::clamp(unit * 255.0f + 0.5f, 0.0f, 255.0f));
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

template <CompositeMode M>
HUVELA_VECTOR_CLONES void compositeRowAs(const std::uint32_t* drawn, std::uint32_t* target, int count,
                                         std::uint32_t alphaBits) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t p = drawn[i];
        const float sa = (p >> 24) * kToUnit;
        const Rgba s{((p >> 16) & 0xFF) * kToUnit * sa, ((p >> 8) & 0xFF) * kToUnit * sa,
                     (p & 0xFF) * kToUnit * sa, sa};
        const std::uint32_t q = target[i] | alphaBits;
        const float da = (q >> 24) * kToUnit;
        const Rgba d{((q >> 16) & 0xFF) * kToUnit * da, ((q >> 8) & 0xFF) * kToUnit * da,
                     (q & 0xFF) * kToUnit * da, da};
        const Rgba r = blend<M>(s, d);
        const std::uint32_t a = toByte(r.a);
        // Below half a level the result is transparent; its colour is then 0.
        const float unpremultiply = a > 0 ? 1.0f / r.a : 0.0f;
        const std::uint32_t out = (a << 24) | (toByte(r.r * unpremultiply) << 16) |
                                  (toByte(r.g * unpremultiply) << 8) | toByte(r.b * unpremultiply);
        target[i] = (a > 0 ? out : 0u) | alphaBits;
    }
}

} // namespace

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
