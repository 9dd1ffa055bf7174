#include "platform/raster/detail/NarrowBlur.h"

#include "platform/raster/detail/Avx2Transpose.h"
#include "platform/raster/detail/SimdSupport.h"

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
    const std::uint32_t largest = 255u * static_cast<std::uint32_t>(std::max(taps, 2)) << inputBits;
    int shift = 0;
    while ((largest << (shift + 1)) <= 65535u)
        ++shift;
    return shift;
}

int tapsOf(const BlurWindow& window) {
    return window.active ? 2 * window.radius + 1 : 1;
}

// The portable and vector forms below compute the same integers: the vector
// forms' 16-bit lanes never wrap, since every sum, product and result stays
// below 65536.

void narrowStepPortable(const std::uint8_t* __restrict entering, const std::uint8_t* __restrict leaving,
                        const std::uint8_t* __restrict after, bool slide, std::uint16_t* __restrict sums,
                        std::uint16_t* __restrict out, int first, int last, const NarrowWeights& w,
                        int fractionBits) {
    for (int i = first; i < last; ++i) {
        std::uint32_t sum = sums[i];
        if (slide) {
            sum = sum + entering[i] - leaving[i];
            sums[i] = static_cast<std::uint16_t>(sum);
        }
        out[i] = w.toBits(w.weigh(sum, static_cast<std::uint32_t>(leaving[i]) + after[i]), fractionBits);
    }
}

// The form for any machine: plain loops over the lanes.
template <int kChannels>
void narrowColumnsPortable(const NarrowColumns& p) {
    constexpr int kLanes = ColumnBlock::lanesFor(kChannels);
    const NarrowWeights w = NarrowColumns::weightsFor(p.window);
    const int r = p.window.active ? p.window.radius : 0;
    auto column = [&](int x) {
        return p.block + static_cast<std::ptrdiff_t>(std::clamp(x, 0, p.width - 1)) * kLanes;
    };
    std::uint32_t sum[kLanes] = {};
    for (int d = -r; d <= r; ++d) {
        const std::uint16_t* c = column(p.firstColumn + d);
        for (int lane = 0; lane < kLanes; ++lane)
            sum[lane] += c[lane];
    }
    for (int x = p.firstColumn; x < p.lastColumn; ++x) {
        const std::uint16_t* before = column(x - r - 1);
        const std::uint16_t* after = column(x + r + 1);
        if (x > p.firstColumn) {
            const std::uint16_t* entering = column(x + r);
            for (int lane = 0; lane < kLanes; ++lane)
                sum[lane] = sum[lane] + entering[lane] - before[lane];
        }
        const int k = x - p.firstColumn;
        for (int lane = 0; lane < kLanes; ++lane) {
            const std::uint32_t orBits = kChannels == 4 ? (p.orBits >> (8 * (lane % 4))) & 0xFF : 0;
            const std::uint32_t level = std::min<std::uint32_t>(
                w.toBits(w.weigh(sum[lane], std::uint32_t{before[lane]} + after[lane]), 0), 255);
            p.rows[lane / kChannels][k * kChannels + lane % kChannels] =
                static_cast<std::uint8_t>(level | orBits);
        }
    }
}

#ifdef HUVELA_SIMD_AVX2

struct NarrowFactors {
    __m256i full, edge;
    __m256i halfDrop; // half of the last bit kept of a result
    __m128i shift;
    __m128i drop; // the fraction bits dropped from a result

    HUVELA_AVX2 NarrowFactors(const NarrowWeights& w, int bits)
        : full(_mm256_set1_epi16(static_cast<short>(w.full)))
        , edge(_mm256_set1_epi16(static_cast<short>(w.edge)))
        , halfDrop(_mm256_set1_epi16(static_cast<short>((1 << (w.fractionBits - bits)) >> 1)))
        , shift(_mm_cvtsi32_si128(w.shift))
        , drop(_mm_cvtsi32_si128(w.fractionBits - bits)) {}

    template <bool kShifted>
    HUVELA_AVX2 __m256i weigh(__m256i sum, __m256i edges) const {
        if constexpr (kShifted) {
            sum = _mm256_sll_epi16(sum, shift);
            edges = _mm256_sll_epi16(edges, shift);
        }
        return _mm256_add_epi16(_mm256_mulhi_epu16(sum, full), _mm256_mulhi_epu16(edges, edge));
    }

    // NarrowWeights::toBits for fewer bits than the results have.
    HUVELA_AVX2 __m256i rounded(__m256i weighed) const {
        return _mm256_srl_epi16(_mm256_add_epi16(weighed, halfDrop), drop);
    }
};

HUVELA_AVX2 inline __m256i widen(const std::uint8_t* values) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values)));
}

HUVELA_AVX2 inline __m256i load(const std::uint16_t* values) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
}

// The vertical pass's vector form; returns where the rest starts.
HUVELA_AVX2 int narrowStepAvx2(const std::uint8_t* entering, const std::uint8_t* leaving,
                               const std::uint8_t* after, bool slide, std::uint16_t* sums, std::uint16_t* out,
                               int values, const NarrowWeights& w, int fractionBits) {
    const bool lift = fractionBits >= w.fractionBits;
    const __m128i liftBy = _mm_cvtsi32_si128(lift ? fractionBits - w.fractionBits : 0);
    const NarrowFactors f(w, lift ? w.fractionBits : fractionBits);
    int i = 0;
    for (; i + 16 <= values; i += 16) {
        __m256i sum = load(sums + i);
        const __m256i gone = widen(leaving + i);
        if (slide) {
            sum = _mm256_add_epi16(sum, _mm256_sub_epi16(widen(entering + i), gone));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i), sum);
        }
        const __m256i weighed = f.weigh<true>(sum, _mm256_add_epi16(gone, widen(after + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            lift ? _mm256_sll_epi16(weighed, liftBy) : f.rounded(weighed));
    }
    return i;
}

// The horizontal pass's vector form: a column is kLanes / 16 registers of
// 16-bit sums. Finished columns wait in registers until a whole square of
// them can be transposed into row stores.
template <int kChannels>
HUVELA_AVX2 void narrowColumnsAvx2(const NarrowColumns& p) {
    constexpr int kLanes = ColumnBlock::lanesFor(kChannels);
    constexpr int kRegisters = kLanes / 16;
    constexpr int kRows = kLanes / kChannels;
    constexpr int kSquare = kChannels == 4 ? 8 : 16;
    const NarrowFactors f(NarrowColumns::weightsFor(p.window), 0);
    const int r = p.window.active ? p.window.radius : 0;
    const int last = p.width - 1;
    const __m256i orBits = _mm256_set1_epi32(static_cast<int>(p.orBits));
    auto at = [&](int x) { return p.block + static_cast<std::ptrdiff_t>(std::clamp(x, 0, last)) * kLanes; };

    __m256i sum[kRegisters];
    __m256i after[kRegisters]; // the column just past one window is the one entering the next
    for (int g = 0; g < kRegisters; ++g) {
        sum[g] = _mm256_setzero_si256();
        after[g] = _mm256_setzero_si256();
    }
    for (int d = -r; d <= r; ++d)
        for (int g = 0; g < kRegisters; ++g)
            sum[g] = _mm256_add_epi16(sum[g], load(at(p.firstColumn + d) + g * 16));

    // Column x's rounded levels, in lane order.
    auto levels = [&](int x) HUVELA_AVX2 {
        const std::uint16_t* before = at(x - r - 1);
        const std::uint16_t* next = at(x + r + 1);
        __m256i weighed[kRegisters];
        for (int g = 0; g < kRegisters; ++g) {
            const __m256i leaving = load(before + g * 16);
            if (x > p.firstColumn) sum[g] = _mm256_add_epi16(sum[g], _mm256_sub_epi16(after[g], leaving));
            after[g] = load(next + g * 16);
            weighed[g] = f.rounded(f.weigh<false>(sum[g], _mm256_add_epi16(leaving, after[g])));
        }
        if constexpr (kChannels == 4)
            return _mm256_or_si256(
                _mm256_permute4x64_epi64(_mm256_packus_epi16(weighed[0], weighed[1]), 0xD8), orBits);
        else
            return _mm256_castsi128_si256(_mm_packus_epi16(_mm256_castsi256_si128(weighed[0]),
                                                           _mm256_extracti128_si256(weighed[0], 1)));
    };

    std::uint8_t* rows[kRows];
    std::memcpy(rows, p.rows, sizeof rows);
    int x = p.firstColumn;
    for (; x + kSquare <= p.lastColumn; x += kSquare) {
        const std::ptrdiff_t k = x - p.firstColumn;
        if constexpr (kChannels == 4) {
            __m256i square[8];
            for (int c = 0; c < 8; ++c)
                square[c] = levels(x + c);
            transposeWords(square);
            for (int row = 0; row < kRows; ++row)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows[row] + k * 4), square[row]);
        } else {
            __m128i square[16];
            for (int c = 0; c < 16; ++c)
                square[c] = _mm256_castsi256_si128(levels(x + c));
            storeTransposedBytes(square, rows, k);
        }
    }
    // The columns left over from the last square, one at a time.
    alignas(32) std::uint8_t column[32];
    for (; x < p.lastColumn; ++x) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(column), levels(x));
        for (int row = 0; row < kRows; ++row)
            std::memcpy(rows[row] + (x - p.firstColumn) * kChannels, column + row * kChannels, kChannels);
    }
}

#endif

} // namespace

NarrowWeights NarrowWeights::of(const BlurWindow& window, int inputBits, int shift) {
    const double fullWeight = window.active ? window.fullWeight : 1.0;
    const double edgeWeight = window.active ? window.edgeWeight : 0.0;
    int bits = 7;
    for (;; --bits) {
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

void NarrowColumnSums::step(const std::uint8_t* entering, const std::uint8_t* leaving,
                            const std::uint8_t* after, bool slide, std::uint16_t* out) {
    const auto n = static_cast<int>(_sums.size());
    int done = 0;
#ifdef HUVELA_SIMD_AVX2
    if (hasAvx2())
        done = narrowStepAvx2(entering, leaving, after, slide, _sums.data(), out, n, _weights, _fractionBits);
#endif
    narrowStepPortable(entering, leaving, after, slide, _sums.data(), out, done, n, _weights, _fractionBits);
}

int NarrowColumns::fractionBitsFor(const BlurWindow& window) {
    return std::min(4, shiftFor(tapsOf(window), 0));
}

NarrowWeights NarrowColumns::weightsFor(const BlurWindow& window) {
    return NarrowWeights::of(window, fractionBitsFor(window), 0);
}

void NarrowColumns::run() const {
    if (firstColumn >= lastColumn) return;
    const bool four = channels == 4;
#ifdef HUVELA_SIMD_AVX2
    if (hasAvx2()) {
        if (four)
            narrowColumnsAvx2<4>(*this);
        else
            narrowColumnsAvx2<1>(*this);
        return;
    }
#endif
    if (four)
        narrowColumnsPortable<4>(*this);
    else
        narrowColumnsPortable<1>(*this);
}

} // namespace platform::detail
