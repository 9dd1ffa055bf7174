#include "platform/raster/LabImage.h"

#include "platform/core/SimdClones.h"

#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <new>

namespace platform {
namespace {

// D65 white in XYZ, and the joins of the CIE lightness curve.
constexpr float kWhiteX = 0.95047f;
constexpr float kWhiteZ = 1.08883f;
constexpr float kEpsilon = 216.0f / 24389.0f;
constexpr float kKappa = 24389.0f / 27.0f;

// Linear light of each 8-bit sRGB value.
const std::array<float, 256>& linearLight() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            values[static_cast<std::size_t>(i)] =
                static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return values;
    }();
    return table;
}

// t^(1/3) for 0 ≤ t ≤ 2, without a branch or a library call, so that rows
// of it vectorise: a first guess from the float's bits (the exponent divided
// by 3, within 4 %), then two Newton steps, which bring it within 2e-6 (under
// 0.001 in L). Below 1e-6 (the straight part of the curve, where the root is
// not used) t is raised so the steps stay finite; that and the guess are
// integer steps, as a branch on floats keeps the compiler from vectorising the
// float work after it.
inline float cubeRoot(float t) {
    // For floats of one sign the bits order as the values do.
    const std::int32_t bits = std::max(std::bit_cast<std::int32_t>(t), std::bit_cast<std::int32_t>(1e-6f));
    const float x = std::bit_cast<float>(bits);
    float y = std::bit_cast<float>(bits / 3 + 709921077);
    y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
    y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
    return y;
}

// The lightness curve of CIELAB: the cube root, straight near black. Both
// sides are worked out and blended by a 0 or 1: a plain pick would let the
// compiler move the root's conversions under a branch, which keeps the loop
// from vectorising.
inline float labCurve(float t) {
    const float root = cubeRoot(t);
    const float linear = (kKappa * t + 16.0f) * (1.0f / 116.0f);
    const float curved = t > kEpsilon ? 1.0f : 0.0f;
    return linear + curved * (root - linear);
}

struct LabRow {
    float* L;
    float* a;
    float* b;
};

// Pixels per inner loop: a fixed count, so that the loop vectorises without a tail.
constexpr int kChunk = 64;

struct LinearChunk {
    float r[kChunk];
    float g[kChunk];
    float b[kChunk];
};

inline void chunkToLab(const LinearChunk& in, LabRow out) {
    for (int i = 0; i < kChunk; ++i) {
        const float r = in.r[i];
        const float g = in.g[i];
        const float b = in.b[i];
        const float fx = labCurve((0.4124564f * r + 0.3575761f * g + 0.1804375f * b) * (1.0f / kWhiteX));
        const float fy = labCurve(0.2126729f * r + 0.7151522f * g + 0.0721750f * b);
        const float fz = labCurve((0.0193339f * r + 0.1191920f * g + 0.9503041f * b) * (1.0f / kWhiteZ));
        out.L[i] = 116.0f * fy - 16.0f;
        out.a[i] = 500.0f * (fx - fy);
        out.b[i] = 200.0f * (fy - fz);
    }
}

// The table look-ups go first, chunk by chunk, so that the arithmetic runs
// on local arrays (a short last chunk padded with black), which the compiler knows apart (it would not
// vectorise writes to three planes that might overlap); then the results are copied out.
HUVELA_VECTOR_CLONES void convertRow(const std::uint32_t* pixels, int count, const float* linear,
                                     LabRow out) {
    LinearChunk chunk;
    std::uint32_t tail[kChunk];
    float L[kChunk], a[kChunk], b[kChunk];
    for (int start = 0; start < count; start += kChunk) {
        const int n = std::min(kChunk, count - start);
        const std::uint32_t* from = pixels + start;
        if (n < kChunk) {
            std::fill(std::copy_n(from, n, tail), tail + kChunk, 0u);
            from = tail;
        }
        for (int i = 0; i < kChunk; ++i) {
            const std::uint32_t p = from[i];
            chunk.r[i] = linear[(p >> 16) & 0xFFu];
            chunk.g[i] = linear[(p >> 8) & 0xFFu];
            chunk.b[i] = linear[p & 0xFFu];
        }
        chunkToLab(chunk, {L, a, b});
        std::copy_n(L, n, out.L + start);
        std::copy_n(a, n, out.a + start);
        std::copy_n(b, n, out.b + start);
    }
}

} // namespace

LabColour toLab(std::uint32_t argb) {
    LabColour colour;
    convertRow(&argb, 1, linearLight().data(), {&colour.L, &colour.a, &colour.b});
    return colour;
}

float deltaE76(const LabColour& first, const LabColour& second) {
    const float dL = first.L - second.L;
    const float da = first.a - second.a;
    const float db = first.b - second.b;
    return std::sqrt(dL * dL + da * da + db * db);
}

Result<LabImage> LabImage::fromBitmap(const Bitmap& bitmap) {
    LabImage image;
    if (bitmap.isEmpty()) return image;
    const auto count = static_cast<std::size_t>(bitmap.width()) * static_cast<std::size_t>(bitmap.height());
    try {
        image._lightness = std::make_unique_for_overwrite<float[]>(count);
        image._a = std::make_unique_for_overwrite<float[]>(count);
        image._b = std::make_unique_for_overwrite<float[]>(count);
    } catch (const std::bad_alloc&) {
        return Result<LabImage>::failure(
            QStringLiteral("no memory for a %1 × %2 Lab image").arg(bitmap.width()).arg(bitmap.height()));
    }
    image._width = bitmap.width();
    image._height = bitmap.height();
    const float* linear = linearLight().data();
    for (int y = 0; y < image._height; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(image._width);
        convertRow(bitmap.scanLine(y), image._width, linear,
                   {image._lightness.get() + start, image._a.get() + start, image._b.get() + start});
    }
    return image;
}

LabColour LabImage::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return {};
    const std::size_t i =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x);
    return {_lightness[i], _a[i], _b[i]};
}

} // namespace platform
