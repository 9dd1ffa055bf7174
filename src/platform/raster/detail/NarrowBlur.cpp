/*
 * Carries out both passes of a box blur on 8-bit data with running sums that stay within 16 bits.
 * The vertical sums take in the first window a row at a time through add, and step then slides
 * them down, writing weighed rows that still hold fraction bits. Once those rows are interleaved
 * into a block, run slides along its columns and stores rounded bytes. Both passes weigh through
 * NarrowWeights, and the block has to be made with the fraction bits that fractionBitsFor gives
 * for the horizontal window.
 */
#include "platform/raster/detail/NarrowBlur.h"

#include "platform/raster/detail/VectorTranspose.h"
#include "platform/raster/detail/VectorWords.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

namespace platform::detail {
namespace {

// The largest shift with which sums of `taps` values of 255 with
// `inputBits` fraction bits, and the two edge values, stay below 65536.
int shiftFor(int taps, int inputBits) {
    // At least two taps are counted because the two edge values alone can reach 510. With 3 taps
    // the largest sum is 765, and 765 << 6 = 48960 fits while << 7 does not, so the shift is 6.
    const std::uint32_t largest = 255u * static_cast<std::uint32_t>(std::max(taps, 2)) << inputBits;
    int shift = 0;
    while ((largest << (shift + 1)) <= 65535u)
        ++shift;
    return shift;
}

int tapsOf(const BlurWindow& window) {
    return window.active ? 2 * window.radius + 1 : 1;
}

// The forms for any machine: plain loops over the lanes. The vector forms
// (NarrowKernels.inl) compute the same integers.

void narrowStepPortable(const NarrowColumnSums::Step& step, std::uint16_t* __restrict sums,
                        std::uint16_t* __restrict out, std::ptrdiff_t outStride, int first, int last,
                        const NarrowWeights& w, int fractionBits) {
    for (int i = first; i < last; ++i) {
        std::uint32_t sum = sums[i];
        std::uint32_t entering = step.entering[i];
        for (int row = 0; row < step.rows; ++row) {
            const std::uint32_t leaving = step.leaving[row][i];
            const std::uint32_t after = step.after[row][i];
            // The entering value is added before the leaving one is taken off, and the mask wraps
            // like a 16-bit lane. Nothing is lost, as the true sum of a fitting window is below
            // 65536.
            if (row > 0 || step.slide) sum = (sum + entering - leaving) & 0xFFFF;
            out[row * outStride + i] = w.toBits(w.weigh(sum, leaving + after), fractionBits);
            // The value just past this window is the one that enters the next row's, so the step
            // supplies an entering row for row 0 only.
            entering = after;
        }
        sums[i] = static_cast<std::uint16_t>(sum);
    }
}

template <int kChannels>
void narrowColumnsPortable(const NarrowColumns& p) {
    constexpr int kLanes = ColumnBlock::lanesFor(kChannels);
    const NarrowWeights w = NarrowColumns::weightsFor(p.window);
    const int r = p.window.active ? p.window.radius : 0;
    auto column = [&](int x) {
        return p.block + static_cast<std::ptrdiff_t>(std::clamp(x, 0, p.width - 1)) * kLanes;
    };
    std::uint32_t sum[kLanes] = {};
    // Clamped columns count repeatedly: at column 0 with radius 2, column 0 is added three times.
    for (int d = -r; d <= r; ++d) {
        const std::uint16_t* c = column(p.firstColumn + d);
        for (int lane = 0; lane < kLanes; ++lane)
            sum[lane] += c[lane];
    }
    for (int x = p.firstColumn; x < p.lastColumn; ++x) {
        const std::uint16_t* before = column(x - r - 1);
        const std::uint16_t* after = column(x + r + 1);
        // The first column's window is already summed. Later ones drop `before`, which is both the
        // column leaving the window and its left edge value.
        if (x > p.firstColumn) {
            const std::uint16_t* entering = column(x + r);
            for (int lane = 0; lane < kLanes; ++lane)
                sum[lane] = sum[lane] + entering[lane] - before[lane];
        }
        const int k = x - p.firstColumn;
        for (int lane = 0; lane < kLanes; ++lane) {
            // Lane % 4 picks the channel's byte, so 0xFF000000 sets only channel 3. Single-channel
            // planes ignore orBits.
            const std::uint32_t orBits = kChannels == 4 ? (p.orBits >> (8 * (lane % 4))) & 0xFF : 0;
            const std::uint32_t level = std::min<std::uint32_t>(
                w.toBits(w.weigh(sum[lane], std::uint32_t{before[lane]} + after[lane]), 0), 255);
            // With 4 channels, lane 6 is row 1, channel 2. Every lane is stored, so each of the
            // block's rows needs a valid target, even in a short block.
            p.rows[lane / kChannels][k * kChannels + lane % kChannels] =
                static_cast<std::uint8_t>(level | orBits);
        }
    }
}

} // namespace

#ifdef HUVELA_SIMD_AVX2
// The vector forms, once for each instruction set.
HUVELA_AVX2_BEGIN
namespace avx2 {
namespace {
#include "platform/raster/detail/NarrowKernels.inl"
} // namespace
} // namespace avx2
HUVELA_TARGET_END

HUVELA_AVX512_BEGIN
namespace avx512 {
namespace {
#include "platform/raster/detail/NarrowKernels.inl" // NOLINT(readability-duplicate-include): the same kernels, for AVX-512
} // namespace
} // namespace avx512
HUVELA_TARGET_END
#endif

NarrowWeights NarrowWeights::of(const BlurWindow& window, int inputBits, int shift) {
    const double fullWeight = window.active ? window.fullWeight : 1.0;
    const double edgeWeight = window.active ? window.edgeWeight : 0.0;
    int bits = 7;
    for (;; --bits) {
        // The scale offsets the shift, the input's fraction bits and the division by 65536 in
        // weigh. For the inactive window with 4 input bits and no shift, 7 bits down to 4 give
        // factors of 65536 or more, so it settles on 3 bits and 32768; level 255 arrives as 4080,
        // weighs 2040 and rounds back to 255.
        const double scale = std::ldexp(1.0, 16 - shift + bits - inputBits);
        const long full = std::lround(fullWeight * scale);
        if (full <= 65535 || bits == 3) {
            assert(full <= 65535);
            return {shift, static_cast<std::uint16_t>(full),
                    static_cast<std::uint16_t>(std::lround(edgeWeight * scale)), bits};
        }
    }
}

NarrowColumnSums::NarrowColumnSums(int values, const BlurWindow& window, int fractionBits)
    : _sums(static_cast<std::size_t>(values))
    , _weights(NarrowWeights::of(window, 0, shiftFor(tapsOf(window), 0)))
    , _fractionBits(fractionBits) {
    // Rounding wider than the truncations keeps a uniform plane uniform.
    assert(fractionBits == 8 || _weights.fractionBits - fractionBits >= 3);
}

void NarrowColumnSums::add(const std::uint8_t* __restrict row) {
    std::uint16_t* __restrict sums = _sums.data();
    const auto n = static_cast<int>(_sums.size());
    for (int i = 0; i < n; ++i)
        sums[i] = static_cast<std::uint16_t>(sums[i] + row[i]);
}

void NarrowColumnSums::step(const Step& step, std::uint16_t* out, std::ptrdiff_t outStride) {
    assert(step.rows >= 1 && step.rows <= kMostRows);
    const auto n = static_cast<int>(_sums.size());
    int done = 0;
#ifdef HUVELA_SIMD_AVX2
    // Each kernel starts at `done` and returns where it stopped, leaving the remainder to the
    // narrower one and finally to the plain loop.
    if (hasAvx512())
        done = avx512::narrowStep(step, _sums.data(), out, outStride, done, n, _weights, _fractionBits);
    if (hasAvx2())
        done = avx2::narrowStep(step, _sums.data(), out, outStride, done, n, _weights, _fractionBits);
#endif
    narrowStepPortable(step, _sums.data(), out, outStride, done, n, _weights, _fractionBits);
}

int NarrowColumns::fractionBitsFor(const BlurWindow& window) {
    // Radius 7 gives 15 · 255 << 4 = 61200, so 4 bits; radius 63 leaves room for just 1.
    return std::min(4, shiftFor(tapsOf(window), 0));
}

NarrowWeights NarrowColumns::weightsFor(const BlurWindow& window) {
    // The shift is 0 because the values' fraction bits already use the headroom.
    return NarrowWeights::of(window, fractionBitsFor(window), 0);
}

void NarrowColumns::run() const {
    if (firstColumn >= lastColumn) return;
    const bool four = channels == 4;
#ifdef HUVELA_SIMD_AVX2
    if (four && hasAvx512()) {
        avx512::narrowColumns<4>(*this);
        return;
    }
    if (hasAvx2()) {
        if (four)
            avx2::narrowColumns<4>(*this);
        else
            avx2::narrowColumns<1>(*this);
        return;
    }
#endif
    if (four)
        narrowColumnsPortable<4>(*this);
    else
        narrowColumnsPortable<1>(*this);
}

} // namespace platform::detail
