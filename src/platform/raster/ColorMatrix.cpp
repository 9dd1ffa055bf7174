#include "platform/raster/ColorMatrix.h"

#include "platform/raster/detail/RowPairs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

constexpr int kChunk = 64;           // pixels per inner loop: fixed, so it vectorises without a tail
constexpr int kMaxFractionBits = 12; // weight precision when every weight is within ±8
constexpr float kMaxWeight = 32767.0f;
constexpr float kMaxOffset = 16777216.0f; // 2^24

// The matrix in integers: weights and offsets scaled by 2^shift, the offsets
// carrying the half that makes the final shift round to nearest. With weights
// below 2^15 / 2^shift and inputs below 256 the four products and the offset
// stay well inside 32 bits.
struct FixedMatrix {
    std::int32_t weight[4][4];
    std::int32_t offset[4];
    int shift;
};

float finiteOrZero(float v) {
    return std::isnan(v) ? 0.0f : v;
}

FixedMatrix toFixed(const ColorMatrixValues& m) {
    float largest = 0;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            largest = std::max(largest, std::min(std::abs(finiteOrZero(m[row * 5 + column])), kMaxWeight));
    int shift = kMaxFractionBits;
    while (shift > 0 && largest * static_cast<float>(1 << shift) > kMaxWeight)
        --shift;

    FixedMatrix f{};
    f.shift = shift;
    const double scale = 1 << shift;
    const std::int32_t half = shift > 0 ? 1 << (shift - 1) : 0;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const float w = std::clamp(finiteOrZero(m[row * 5 + column]), -kMaxWeight, kMaxWeight);
            f.weight[row][column] = static_cast<std::int32_t>(std::lround(w * scale));
        }
        // A scaled offset beyond ±10^9 saturates every pixel whatever the
        // weights (they add at most 4·32767·255 ≈ 3.4·10^7), so it is cut there
        // to keep the sum inside 32 bits.
        const double offset = std::clamp(finiteOrZero(m[row * 5 + 4]), -kMaxOffset, kMaxOffset);
        const double scaledOffset = std::clamp(offset * scale, -1.0e9, 1.0e9);
        f.offset[row] = static_cast<std::int32_t>(std::lround(scaledOffset)) + half;
    }
    return f;
}

bool alphaRowIsIdentity(const ColorMatrixValues& m) {
    return m[15] == 0 && m[16] == 0 && m[17] == 0 && m[18] == 1 && m[19] == 0;
}

// One chunk of pixels. kAlphaPassThrough is for matrices whose alpha row is the
// identity and whose colour rows do not weigh alpha: alpha is copied and three
// products per pixel fewer are computed.
template <bool kAlphaPassThrough>
void transformChunk(const std::uint32_t* __restrict in, std::uint32_t* __restrict out, const FixedMatrix& f,
                    std::uint32_t alphaBits) {
    const std::int32_t rr = f.weight[0][0], rg = f.weight[0][1], rb = f.weight[0][2], ra = f.weight[0][3];
    const std::int32_t gr = f.weight[1][0], gg = f.weight[1][1], gb = f.weight[1][2], ga = f.weight[1][3];
    const std::int32_t br = f.weight[2][0], bg = f.weight[2][1], bb = f.weight[2][2], ba = f.weight[2][3];
    const std::int32_t ar = f.weight[3][0], ag = f.weight[3][1], ab = f.weight[3][2], aa = f.weight[3][3];
    const std::int32_t ro = f.offset[0], go = f.offset[1], bo = f.offset[2], ao = f.offset[3];
    const int s = f.shift;
    for (int i = 0; i < kChunk; ++i) {
        const std::uint32_t p = in[i];
        const std::int32_t a = static_cast<std::int32_t>(p >> 24);
        const std::int32_t r = static_cast<std::int32_t>((p >> 16) & 0xFF);
        const std::int32_t g = static_cast<std::int32_t>((p >> 8) & 0xFF);
        const std::int32_t b = static_cast<std::int32_t>(p & 0xFF);
        std::int32_t R, G, B;
        std::uint32_t A;
        if constexpr (kAlphaPassThrough) {
            R = (rr * r + rg * g + rb * b + ro) >> s;
            G = (gr * r + gg * g + gb * b + go) >> s;
            B = (br * r + bg * g + bb * b + bo) >> s;
            A = p & 0xFF000000u;
        } else {
            R = (rr * r + rg * g + rb * b + ra * a + ro) >> s;
            G = (gr * r + gg * g + gb * b + ga * a + go) >> s;
            B = (br * r + bg * g + bb * b + ba * a + bo) >> s;
            A = static_cast<std::uint32_t>(std::clamp((ar * r + ag * g + ab * b + aa * a + ao) >> s, 0, 255))
                << 24;
        }
        R = std::clamp(R, 0, 255);
        G = std::clamp(G, 0, 255);
        B = std::clamp(B, 0, 255);
        out[i] = A | (static_cast<std::uint32_t>(R) << 16) | (static_cast<std::uint32_t>(G) << 8) |
                 static_cast<std::uint32_t>(B) | alphaBits;
    }
}

// `readAlpha` is OR-ed into every input pixel (a bitmap without transparency
// reads as opaque), `alphaBits` into every output pixel.
template <bool kAlphaPassThrough>
HUVELA_VECTOR_CLONES void transformRow(const std::uint32_t* source, std::uint32_t* target, int width,
                                       const FixedMatrix& f, std::uint32_t readAlpha,
                                       std::uint32_t alphaBits) {
    alignas(64) std::uint32_t in[kChunk];
    alignas(64) std::uint32_t out[kChunk];
    for (int x = 0; x < width; x += kChunk) {
        const int count = std::min(kChunk, width - x);
        if (count < kChunk) std::fill(in + count, in + kChunk, 0u);
        for (int i = 0; i < count; ++i)
            in[i] = source[x + i] | readAlpha;
        if (count == kChunk) {
            transformChunk<kAlphaPassThrough>(in, target + x, f, alphaBits);
        } else {
            transformChunk<kAlphaPassThrough>(in, out, f, alphaBits);
            std::memcpy(target + x, out, static_cast<std::size_t>(count) * 4);
        }
    }
}

} // namespace

void applyColorMatrix(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint,
                      const ColorMatrixValues& matrix) {
    const CopyRegion region = CopyRegion::clip(source.rect(), sourceRect, target.rect(), targetPoint);
    if (region.isEmpty()) return;

    const FixedMatrix fixed = toFixed(matrix);
    const std::uint32_t readAlpha = detail::forcedAlpha(source);
    const std::uint32_t alphaBits = detail::forcedAlpha(target);
    const bool colourIgnoresAlpha =
        fixed.weight[0][3] == 0 && fixed.weight[1][3] == 0 && fixed.weight[2][3] == 0;
    const bool passAlpha = alphaRowIsIdentity(matrix) && colourIgnoresAlpha;
    detail::forEachRowPair(source, target, region, [&](const std::uint32_t* s, std::uint32_t* t, int width) {
        if (passAlpha)
            transformRow<true>(s, t, width, fixed, readAlpha, alphaBits);
        else
            transformRow<false>(s, t, width, fixed, readAlpha, alphaBits);
    });
}

} // namespace platform
