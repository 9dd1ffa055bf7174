#include "platform/raster/detail/BlurColumns.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/raster/detail/SimdSupport.h"
#include "platform/raster/detail/VectorTranspose.h"

namespace platform::detail {

BlurWindow BlurWindow::forAmount(float amount, int extent) {
    if (!(amount >= 1.0f) || extent <= 1) return {};
    const float a = std::min(amount, static_cast<float>(extent));
    const float reach = a * 0.5f - 0.5f; // how far the window reaches past the centre pixel
    int radius = static_cast<int>(std::floor(reach));
    int edge = static_cast<int>(std::lround((reach - static_cast<float>(radius)) * 256.0f));
    if (edge == 256) {
        ++radius;
        edge = 0;
    }
    if (radius == 0 && edge == 0) return {};
    // The weights are taken from the quantised window, so they sum to 1 exactly
    // (up to float rounding) and a uniform picture stays uniform.
    const float total = static_cast<float>((2 * radius + 1) * 256 + 2 * edge);
    return {radius, 256.0f / total, static_cast<float>(edge) / total, true};
}

namespace {

// The horizontal pass's weights, as both forms below use them.
struct ColumnWeights {
    int radius;
    float full;
    float edge;

    // The inactive window is the identity: a radius of 0, the column itself.
    static ColumnWeights of(const BlurColumns& p) {
        const float unscale = p.byteRows ? 1.0f / 256.0f : 1.0f;
        if (!p.window.active) return {0, unscale, 0.0f};
        return {p.window.radius, p.window.fullWeight * unscale, p.window.edgeWeight * unscale};
    }
};

// Both forms below compute, per lane, trunc(sum·full + (before + after)·edge + ½)
// with the same float operations in the same order (no fused multiply-add),
// so they give the same bytes.

// The form for any machine: plain loops over the lanes.
template <int kChannels>
void blurColumnsPortable(const BlurColumns& p) {
    constexpr int kLanes = ColumnBlock::lanesFor(kChannels);
    const ColumnWeights w = ColumnWeights::of(p);
    auto column = [&](int x) {
        return p.block + static_cast<std::ptrdiff_t>(std::clamp(x, 0, p.width - 1)) * kLanes;
    };
    auto put = [&](int k, int lane, std::int32_t value) {
        const int row = lane / kChannels;
        const int at = k * kChannels + lane % kChannels;
        if (!p.byteRows) {
            p.out[row * static_cast<std::ptrdiff_t>(p.outStride) + at] = static_cast<std::uint16_t>(value);
            return;
        }
        const std::uint32_t orBits = kChannels == 4 ? p.orBits >> (8 * (lane % 4)) : 0;
        p.byteRows[row][at] =
            static_cast<std::uint8_t>(std::min(value, 255) | static_cast<std::int32_t>(orBits & 0xFF));
    };
    std::int32_t sum[kLanes] = {};
    for (int d = -w.radius; d <= w.radius; ++d) {
        const std::uint16_t* c = column(p.firstColumn + d);
        for (int lane = 0; lane < kLanes; ++lane)
            sum[lane] += c[lane];
    }
    for (int x = p.firstColumn; x < p.lastColumn; ++x) {
        const std::uint16_t* before = column(x - w.radius - 1);
        const std::uint16_t* after = column(x + w.radius + 1);
        if (x > p.firstColumn) {
            const std::uint16_t* entering = column(x + w.radius);
            for (int lane = 0; lane < kLanes; ++lane)
                sum[lane] += static_cast<std::int32_t>(entering[lane]) - before[lane];
        }
        for (int lane = 0; lane < kLanes; ++lane) {
            const float weighted = static_cast<float>(sum[lane]) * w.full;
            const float edges =
                static_cast<float>(static_cast<std::int32_t>(before[lane]) + after[lane]) * w.edge;
            put(x - p.firstColumn, lane, static_cast<std::int32_t>(weighted + edges + 0.5f));
        }
    }
}

#ifdef HUVELA_SIMD_AVX2

HUVELA_AVX2 inline __m256i widenEight(const std::uint16_t* values) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values)));
}

// Four columns of 8-bit pixels of eight rows, as the packs leave them (32-bit
// groups in the row order 0, 2, 4, 6, 1, 3, 5, 7), transposed in registers and
// stored as 16 bytes a row.
HUVELA_AVX2 inline void storeFourPixelColumns(const __m256i (&columns)[4], std::uint8_t* const* rows, int k) {
    const __m256i t0 = _mm256_unpacklo_epi32(columns[0], columns[1]);
    const __m256i t1 = _mm256_unpackhi_epi32(columns[0], columns[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(columns[2], columns[3]);
    const __m256i t3 = _mm256_unpackhi_epi32(columns[2], columns[3]);
    const __m256i pairs[4] = {_mm256_unpacklo_epi64(t0, t2), _mm256_unpackhi_epi64(t0, t2),
                              _mm256_unpacklo_epi64(t1, t3), _mm256_unpackhi_epi64(t1, t3)};
    // pairs[i] holds row 2i in its low half and row 2i + 1 in its high half.
    for (int i = 0; i < 4; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[2 * i] + k * 4), _mm256_castsi256_si128(pairs[i]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[2 * i + 1] + k * 4),
                         _mm256_extracti128_si256(pairs[i], 1));
    }
}

// Eight lanes at a time: kLanes / 8 registers of running sums. A column's
// results are packed and handed to the rows, kChannels values each.
template <int kChannels>
HUVELA_AVX2 void blurColumnsAvx2(const BlurColumns& p) {
    constexpr int kLanes = ColumnBlock::lanesFor(kChannels);
    constexpr int kRows = kLanes / kChannels;
    constexpr int kGroups = kLanes / 8;
    static_assert(kGroups % 2 == 0, "results are packed two registers at a time");
    const ColumnWeights w = ColumnWeights::of(p);
    const int r = w.radius;
    const int last = p.width - 1;
    const std::ptrdiff_t outStride = p.outStride;
    const __m256 full = _mm256_set1_ps(w.full);
    const __m256 edge = _mm256_set1_ps(w.edge);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i orBits = _mm256_set1_epi32(static_cast<int>(p.orBits));
    alignas(32) std::uint16_t packed[kLanes];
    alignas(32) std::uint8_t bytes[32];
    __m256i pending[4];       // 8-bit pixel columns not yet stored (four channels)
    __m128i pendingBytes[16]; // the same for one channel
    int pendingFirst = 0;
    int pendingCount = 0;

    auto at = [&](int x) { return p.block + static_cast<std::ptrdiff_t>(std::clamp(x, 0, last)) * kLanes; };
    __m256i sum[kGroups];
    for (int g = 0; g < kGroups; ++g)
        sum[g] = _mm256_setzero_si256();
    for (int d = -r; d <= r; ++d) {
        const std::uint16_t* c = at(p.firstColumn + d);
        for (int g = 0; g < kGroups; ++g)
            sum[g] = _mm256_add_epi32(sum[g], widenEight(c + g * 8));
    }
    // The column just past one window is the one entering the next.
    __m256i after[kGroups];
    for (int g = 0; g < kGroups; ++g)
        after[g] = _mm256_setzero_si256();
    for (int x = p.firstColumn; x < p.lastColumn; ++x) {
        const std::uint16_t* before = at(x - r - 1);
        const std::uint16_t* next = at(x + r + 1);
        const bool slide = x > p.firstColumn;
        __m256i result[kGroups];
        for (int g = 0; g < kGroups; ++g) {
            const __m256i leaving = widenEight(before + g * 8);
            if (slide) sum[g] = _mm256_add_epi32(sum[g], _mm256_sub_epi32(after[g], leaving));
            after[g] = widenEight(next + g * 8);
            const __m256 weighted = _mm256_mul_ps(_mm256_cvtepi32_ps(sum[g]), full);
            const __m256 edges = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(leaving, after[g])), edge);
            result[g] = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_add_ps(weighted, edges), half));
        }
        const int k = x - p.firstColumn;
        if (!p.byteRows) {
            for (int g = 0; g < kGroups; g += 2)
                _mm256_store_si256(
                    reinterpret_cast<__m256i*>(packed + g * 8),
                    _mm256_permute4x64_epi64(_mm256_packus_epi32(result[g], result[g + 1]), 0xD8));
            std::uint16_t* out = p.out + static_cast<std::ptrdiff_t>(k) * kChannels;
            for (int row = 0; row < kRows; ++row)
                std::memcpy(out + row * outStride, packed + row * kChannels,
                            sizeof(std::uint16_t) * kChannels);
            continue;
        }
        if constexpr (kGroups == 4) {
            // 32-bit groups come out in the row order 0, 2, 4, 6, 1, 3, 5, 7.
            const __m256i levels = _mm256_packus_epi16(_mm256_packus_epi32(result[0], result[1]),
                                                       _mm256_packus_epi32(result[2], result[3]));
            if (pendingCount == 0) pendingFirst = k;
            pending[pendingCount++] = _mm256_or_si256(levels, orBits);
            if (pendingCount == 4) {
                storeFourPixelColumns(pending, p.byteRows, pendingFirst);
                pendingCount = 0;
            }
        } else {
            const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(result[0], result[1]), 0xD8);
            if (pendingCount == 0) pendingFirst = k;
            pendingBytes[pendingCount++] =
                _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
            if (pendingCount == 16) {
                storeTransposedBytes(pendingBytes, p.byteRows, pendingFirst);
                pendingCount = 0;
            }
        }
    }
    // Columns left over from the last four (or sixteen), one at a time.
    for (int i = 0; i < pendingCount; ++i) {
        if constexpr (kGroups == 4) {
            constexpr int kRowOfGroup[8] = {0, 2, 4, 6, 1, 3, 5, 7};
            _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), pending[i]);
            for (int group = 0; group < 8; ++group)
                std::memcpy(p.byteRows[kRowOfGroup[group]] + (pendingFirst + i) * 4, bytes + group * 4, 4);
        } else {
            _mm_store_si128(reinterpret_cast<__m128i*>(bytes), pendingBytes[i]);
            for (int row = 0; row < kRows; ++row)
                p.byteRows[row][pendingFirst + i] = bytes[row];
        }
    }
}

// Eight rows of four channels: 4 × 4 blocks of 64-bit pixels transposed in registers.
HUVELA_AVX2 int interleaveFourChannelsAvx2(const std::uint16_t* rows, std::ptrdiff_t rowStride, int width,
                                           std::uint16_t* block) {
    constexpr int kLanes = ColumnBlock::lanesFor(4);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        for (int half = 0; half < 2; ++half) {
            __m256i r[4];
            for (int i = 0; i < 4; ++i)
                r[i] = _mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(rows + (half * 4 + i) * rowStride + x * 4));
            const __m256i t0 = _mm256_unpacklo_epi64(r[0], r[1]);
            const __m256i t1 = _mm256_unpackhi_epi64(r[0], r[1]);
            const __m256i t2 = _mm256_unpacklo_epi64(r[2], r[3]);
            const __m256i t3 = _mm256_unpackhi_epi64(r[2], r[3]);
            std::uint16_t* out = block + static_cast<std::ptrdiff_t>(x) * kLanes + half * 16;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(t0, t2, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + kLanes),
                                _mm256_permute2x128_si256(t1, t3, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * kLanes),
                                _mm256_permute2x128_si256(t0, t2, 0x31));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * kLanes),
                                _mm256_permute2x128_si256(t1, t3, 0x31));
        }
    }
    return x;
}

// The same with 8 × 8 blocks of 64-bit pixels.
HUVELA_AVX512 int interleaveFourChannelsAvx512(const std::uint16_t* rows, std::ptrdiff_t rowStride, int width,
                                               std::uint16_t* block) {
    constexpr int kLanes = ColumnBlock::lanesFor(4);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m512i m[8];
        for (int row = 0; row < 8; ++row)
            m[row] = _mm512_loadu_si512(rows + row * rowStride + x * 4);
        transposeQuads(m);
        for (int c = 0; c < 8; ++c)
            _mm512_storeu_si512(block + static_cast<std::ptrdiff_t>(x + c) * kLanes, m[c]);
    }
    return x;
}

HUVELA_AVX512 inline __m512i widenSixteen(const std::uint16_t* values) {
    return _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values)));
}

// trunc(sum·full + edges·edge + ½), lane by lane, as the portable forms
// compute it (no fused multiply-add).
HUVELA_AVX512 inline __m512i weighSixteen(__m512i sum, __m512i edges, __m512 full, __m512 edge, __m512 half) {
    const __m512 weighted = _mm512_mul_ps(_mm512_cvtepi32_ps(sum), full);
    return _mm512_cvttps_epi32(
        _mm512_add_ps(_mm512_add_ps(weighted, _mm512_mul_ps(_mm512_cvtepi32_ps(edges), edge)), half));
}

// The four-channel pass into 16-bit results, sixteen lanes a register, with
// the float operations of the forms above in their order. The sums start as
// the window of the column before the first, so that every column slides
// (exact in 32-bit integers). Eight finished columns at a time are
// transposed into row stores.
HUVELA_AVX512 void blurColumnsToWordsAvx512(const BlurColumns& p) {
    constexpr int kLanes = ColumnBlock::lanesFor(4);
    const ColumnWeights w = ColumnWeights::of(p);
    const int r = w.radius;
    const int last = p.width - 1;
    const std::ptrdiff_t outStride = p.outStride;
    const __m512 full = _mm512_set1_ps(w.full);
    const __m512 edge = _mm512_set1_ps(w.edge);
    const __m512 half = _mm512_set1_ps(0.5f);
    auto at = [&](int x) { return p.block + static_cast<std::ptrdiff_t>(std::clamp(x, 0, last)) * kLanes; };

    __m512i sum[2];
    __m512i after[2]; // the column just past one window is the one entering the next
    for (int g = 0; g < 2; ++g) {
        sum[g] = _mm512_setzero_si512();
        after[g] = widenSixteen(at(p.firstColumn + r) + g * 16);
    }
    for (int d = -r; d <= r; ++d)
        for (int g = 0; g < 2; ++g)
            sum[g] = _mm512_add_epi32(sum[g], widenSixteen(at(p.firstColumn - 1 + d) + g * 16));

    // A column's results, row r's four in 64-bit value r.
    auto column = [&](int x) HUVELA_AVX512 {
        const std::uint16_t* before = at(x - r - 1);
        const std::uint16_t* next = at(x + r + 1);
        __m256i words[2];
        for (int g = 0; g < 2; ++g) {
            const __m512i leaving = widenSixteen(before + g * 16);
            sum[g] = _mm512_add_epi32(sum[g], _mm512_sub_epi32(after[g], leaving));
            after[g] = widenSixteen(next + g * 16);
            words[g] = _mm512_cvtepi32_epi16(
                weighSixteen(sum[g], _mm512_add_epi32(leaving, after[g]), full, edge, half));
        }
        return _mm512_inserti64x4(_mm512_castsi256_si512(words[0]), words[1], 1);
    };

    int x = p.firstColumn;
    for (; x + 8 <= p.lastColumn; x += 8) {
        __m512i m[8];
        for (int c = 0; c < 8; ++c)
            m[c] = column(x + c);
        transposeQuads(m);
        std::uint16_t* out = p.out + static_cast<std::ptrdiff_t>(x - p.firstColumn) * 4;
        for (int row = 0; row < 8; ++row)
            _mm512_storeu_si512(out + row * outStride, m[row]);
    }
    alignas(64) std::uint16_t words[kLanes];
    for (; x < p.lastColumn; ++x) {
        _mm512_store_si512(words, column(x));
        std::uint16_t* out = p.out + static_cast<std::ptrdiff_t>(x - p.firstColumn) * 4;
        for (int row = 0; row < 8; ++row)
            std::memcpy(out + row * outStride, words + row * 4, sizeof(std::uint16_t) * 4);
    }
}

// Sixteen values at a time, with the float operations of PlaneBlur's loop in its order.
HUVELA_AVX512 int slideWideSumsAvx512(const std::uint16_t* entering, const std::uint16_t* leaving,
                                      const std::uint16_t* after, bool slide, std::int32_t* sums,
                                      std::uint16_t* row, int n, float fullWeight, float edgeWeight) {
    const __m512 full = _mm512_set1_ps(fullWeight);
    const __m512 edge = _mm512_set1_ps(edgeWeight);
    const __m512 half = _mm512_set1_ps(0.5f);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m512i sum = _mm512_loadu_si512(sums + i);
        const __m512i gone = widenSixteen(leaving + i);
        if (slide) {
            sum = _mm512_add_epi32(sum, _mm512_sub_epi32(widenSixteen(entering + i), gone));
            _mm512_storeu_si512(sums + i, sum);
        }
        const __m512i results =
            weighSixteen(sum, _mm512_add_epi32(gone, widenSixteen(after + i)), full, edge, half);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), _mm512_cvtepi32_epi16(results));
    }
    return i;
}

// Sixteen rows of one channel: 16 × 16 blocks of 16-bit values transposed in
// registers (pairs of words, then of double words, then of quad words, then
// the halves of the registers).
HUVELA_AVX2 int interleaveOneChannelAvx2(const std::uint16_t* rows, std::ptrdiff_t rowStride, int width,
                                         std::uint16_t* block) {
    constexpr int kLanes = ColumnBlock::lanesFor(1);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m256i low[8], high[8]; // rows 2i and 2i + 1, the columns 0–3 and 4–7 of each half
        for (int i = 0; i < 8; ++i) {
            const __m256i even =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + 2 * i * rowStride + x));
            const __m256i odd =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + (2 * i + 1) * rowStride + x));
            low[i] = _mm256_unpacklo_epi16(even, odd);
            high[i] = _mm256_unpackhi_epi16(even, odd);
        }
        __m256i quads[4][4]; // rows 4j to 4j + 3, the column pairs (0, 1), (2, 3), (4, 5), (6, 7)
        for (int j = 0; j < 4; ++j) {
            quads[j][0] = _mm256_unpacklo_epi32(low[2 * j], low[2 * j + 1]);
            quads[j][1] = _mm256_unpackhi_epi32(low[2 * j], low[2 * j + 1]);
            quads[j][2] = _mm256_unpacklo_epi32(high[2 * j], high[2 * j + 1]);
            quads[j][3] = _mm256_unpackhi_epi32(high[2 * j], high[2 * j + 1]);
        }
        for (int k = 0; k < 4; ++k) {
            const __m256i columns[2][2] = {// [column 2k or 2k + 1][rows 0–7 or 8–15]
                                           {_mm256_unpacklo_epi64(quads[0][k], quads[1][k]),
                                            _mm256_unpacklo_epi64(quads[2][k], quads[3][k])},
                                           {_mm256_unpackhi_epi64(quads[0][k], quads[1][k]),
                                            _mm256_unpackhi_epi64(quads[2][k], quads[3][k])}};
            for (int c = 0; c < 2; ++c) {
                std::uint16_t* out = block + static_cast<std::ptrdiff_t>(x + 2 * k + c) * kLanes;
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                                    _mm256_permute2x128_si256(columns[c][0], columns[c][1], 0x20));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * kLanes),
                                    _mm256_permute2x128_si256(columns[c][0], columns[c][1], 0x31));
            }
        }
    }
    return x;
}

#endif

} // namespace

void interleaveRows(const std::uint16_t* rows, std::ptrdiff_t rowStride, int width, int channels,
                    std::uint16_t* block) {
    const int lanes = ColumnBlock::lanesFor(channels);
    int done = 0;
#ifdef HUVELA_SIMD_AVX2
    if (channels == 4 && hasAvx512())
        done = interleaveFourChannelsAvx512(rows, rowStride, width, block);
    else if (hasAvx2())
        done = channels == 4 ? interleaveFourChannelsAvx2(rows, rowStride, width, block)
                             : interleaveOneChannelAvx2(rows, rowStride, width, block);
#endif
    for (int row = 0; row < lanes / channels; ++row) {
        const std::uint16_t* in = rows + row * rowStride;
        std::uint16_t* out = block + row * channels;
        for (int x = done; x < width; ++x)
            std::memcpy(out + static_cast<std::ptrdiff_t>(x) * lanes, in + x * channels,
                        sizeof(std::uint16_t) * static_cast<std::size_t>(channels));
    }
}

int slideWideSums(const std::uint16_t* entering, const std::uint16_t* leaving, const std::uint16_t* after,
                  bool slide, std::int32_t* sums, std::uint16_t* row, int n, float full, float edge) {
#ifdef HUVELA_SIMD_AVX2
    if (hasAvx512()) return slideWideSumsAvx512(entering, leaving, after, slide, sums, row, n, full, edge);
#endif
    return 0;
}

void BlurColumns::run() const {
    if (firstColumn >= lastColumn) return;
    const bool four = channels == 4;
#ifdef HUVELA_SIMD_AVX2
    if (four && !byteRows && hasAvx512()) {
        blurColumnsToWordsAvx512(*this);
        return;
    }
    if (hasAvx2()) {
        if (four)
            blurColumnsAvx2<4>(*this);
        else
            blurColumnsAvx2<1>(*this);
        return;
    }
#endif
    if (four)
        blurColumnsPortable<4>(*this);
    else
        blurColumnsPortable<1>(*this);
}

} // namespace platform::detail
