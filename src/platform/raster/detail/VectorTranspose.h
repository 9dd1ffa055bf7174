#pragma once

// Internal to the raster module: register transposes for the blur kernels'
// AVX2 and AVX-512 forms, which turn rows into the column-interleaved blocks
// their horizontal passes slide along, and back.

#include "platform/raster/detail/SimdSupport.h"

#include <cstdint>

#ifdef HUVELA_SIMD_AVX2

namespace platform::detail {

// Sixteen registers of sixteen bytes, transposed (pairs of bytes, words,
// double words, then quad words): byte j of in[i] is stored at out[j][offset + i].
HUVELA_AVX2 inline void storeTransposedBytes(const __m128i (&in)[16], std::uint8_t* const* out,
                                             std::ptrdiff_t offset) {
    __m128i pairs[16]; // [2i]: bytes 0–7 of in[2i] and in[2i + 1] interleaved, [2i + 1]: bytes 8–15
    for (int i = 0; i < 8; ++i) {
        pairs[2 * i] = _mm_unpacklo_epi8(in[2 * i], in[2 * i + 1]);
        pairs[2 * i + 1] = _mm_unpackhi_epi8(in[2 * i], in[2 * i + 1]);
    }
    __m128i fours[16]; // [4j + q]: bytes 4q to 4q + 3 of in[4j] to in[4j + 3]
    for (int j = 0; j < 4; ++j) {
        fours[4 * j] = _mm_unpacklo_epi16(pairs[4 * j], pairs[4 * j + 2]);
        fours[4 * j + 1] = _mm_unpackhi_epi16(pairs[4 * j], pairs[4 * j + 2]);
        fours[4 * j + 2] = _mm_unpacklo_epi16(pairs[4 * j + 1], pairs[4 * j + 3]);
        fours[4 * j + 3] = _mm_unpackhi_epi16(pairs[4 * j + 1], pairs[4 * j + 3]);
    }
    __m128i eights[16]; // [8h + 2q + e]: bytes 4q + 2e and 4q + 2e + 1 of in[8h] to in[8h + 7]
    for (int h = 0; h < 2; ++h)
        for (int q = 0; q < 4; ++q) {
            eights[8 * h + 2 * q] = _mm_unpacklo_epi32(fours[8 * h + q], fours[8 * h + 4 + q]);
            eights[8 * h + 2 * q + 1] = _mm_unpackhi_epi32(fours[8 * h + q], fours[8 * h + 4 + q]);
        }
    for (int pair = 0; pair < 8; ++pair) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2 * pair] + offset),
                         _mm_unpacklo_epi64(eights[pair], eights[8 + pair]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2 * pair + 1] + offset),
                         _mm_unpackhi_epi64(eights[pair], eights[8 + pair]));
    }
}

// Eight registers of eight 32-bit values, transposed in place: value j of m[i]
// becomes value i of m[j].
HUVELA_AVX2 inline void transposeWords(__m256i (&m)[8]) {
    __m256i pairs[8]; // [2i], [2i + 1]: the low and high pairs of m[2i] and m[2i + 1] interleaved
    for (int i = 0; i < 4; ++i) {
        pairs[2 * i] = _mm256_unpacklo_epi32(m[2 * i], m[2 * i + 1]);
        pairs[2 * i + 1] = _mm256_unpackhi_epi32(m[2 * i], m[2 * i + 1]);
    }
    __m256i quads[8]; // [4h + c]: values c and 4 + c of m[4h] to m[4h + 3] (c = 0–3)
    for (int h = 0; h < 2; ++h) {
        quads[4 * h] = _mm256_unpacklo_epi64(pairs[4 * h], pairs[4 * h + 2]);
        quads[4 * h + 1] = _mm256_unpackhi_epi64(pairs[4 * h], pairs[4 * h + 2]);
        quads[4 * h + 2] = _mm256_unpacklo_epi64(pairs[4 * h + 1], pairs[4 * h + 3]);
        quads[4 * h + 3] = _mm256_unpackhi_epi64(pairs[4 * h + 1], pairs[4 * h + 3]);
    }
    for (int c = 0; c < 4; ++c) {
        m[c] = _mm256_permute2x128_si256(quads[c], quads[4 + c], 0x20);
        m[4 + c] = _mm256_permute2x128_si256(quads[c], quads[4 + c], 0x31);
    }
}

// Eight registers of eight 64-bit values, transposed (pairs of registers,
// then of 128-bit lanes, then of their halves): value j of m[i] becomes value
// i of m[j].
HUVELA_AVX512 inline void transposeQuads(__m512i (&m)[8]) {
    __m512i pairs[8]; // [2i]: the even values of m[2i] and m[2i + 1], lane by lane; [2i + 1]: the odd ones
    for (int i = 0; i < 4; ++i) {
        pairs[2 * i] = _mm512_unpacklo_epi64(m[2 * i], m[2 * i + 1]);
        pairs[2 * i + 1] = _mm512_unpackhi_epi64(m[2 * i], m[2 * i + 1]);
    }
    for (int parity = 0; parity < 2; ++parity) {
        const __m512i* p = pairs + parity;
        // Lanes 0 and 1 (then 2 and 3) of the pairs (0, 1) and (2, 3), then of (4, 5) and (6, 7).
        const __m512i low[2] = {_mm512_shuffle_i64x2(p[0], p[2], 0x44),
                                _mm512_shuffle_i64x2(p[4], p[6], 0x44)};
        const __m512i high[2] = {_mm512_shuffle_i64x2(p[0], p[2], 0xEE),
                                 _mm512_shuffle_i64x2(p[4], p[6], 0xEE)};
        m[parity] = _mm512_shuffle_i64x2(low[0], low[1], 0x88);
        m[2 + parity] = _mm512_shuffle_i64x2(low[0], low[1], 0xDD);
        m[4 + parity] = _mm512_shuffle_i64x2(high[0], high[1], 0x88);
        m[6 + parity] = _mm512_shuffle_i64x2(high[0], high[1], 0xDD);
    }
}

// The permutes of storePixelSquare: where each 32-bit pixel comes from, the
// second source from 16 on.
struct PixelSquareIndex {
    // half[h]: rows 4h to 4h + 3 of four columns, from the packs of columns
    // (0, 1) and (2, 3), whose lane L holds rows 2L and 2L + 1 of the first
    // column, then of the second.
    alignas(64) std::int32_t half[2][16];
    // rows[q % 2]: rows 2q and 2q + 1 of eight columns, from the halves of
    // columns 0–3 and 4–7.
    alignas(64) std::int32_t rows[2][16];

    static constexpr PixelSquareIndex make() {
        PixelSquareIndex index{};
        for (int h = 0; h < 2; ++h)
            for (int i = 0; i < 16; ++i) {
                const int row = 4 * h + i / 4;
                const int column = i % 4;
                index.half[h][i] = (column < 2 ? 0 : 16) + 4 * (row / 2) + 2 * (column % 2) + row % 2;
            }
        for (int q = 0; q < 2; ++q)
            for (int i = 0; i < 16; ++i) {
                const int row = 2 * q + i / 8; // within its half
                const int column = i % 8;
                index.rows[q][i] = (column < 4 ? 0 : 16) + 4 * row + column % 4;
            }
        return index;
    }
};

inline constexpr PixelSquareIndex kPixelSquareIndex = PixelSquareIndex::make();

// Eight columns of eight rows of 4-channel pixels, as 16-bit levels (lane
// 4r + c of columns[k] is row r's channel c; at most 255), packed to bytes
// and transposed: row r's eight pixels are stored from rows[r] on, each ORed
// with `orBits`. Packing pairs of columns and gathering the rows with
// two-source permutes takes twelve shuffles; narrowing each column and
// transposing the 32-bit pixels (as the AVX2 form does) takes about forty.
HUVELA_AVX512 inline void storePixelSquare(const __m512i (&columns)[8], std::uint8_t* const* rows,
                                           std::ptrdiff_t offset, __m512i orBits) {
    __m512i pairs[4];
    for (int p = 0; p < 4; ++p)
        pairs[p] = _mm512_packus_epi16(columns[2 * p], columns[2 * p + 1]);
    const __m512i* half = reinterpret_cast<const __m512i*>(kPixelSquareIndex.half);
    const __m512i* pick = reinterpret_cast<const __m512i*>(kPixelSquareIndex.rows);
    __m512i halves[2][2]; // [columns 0–3 or 4–7][rows 0–3 or 4–7]
    for (int g = 0; g < 2; ++g)
        for (int h = 0; h < 2; ++h)
            halves[g][h] =
                _mm512_permutex2var_epi32(pairs[2 * g], _mm512_load_si512(half + h), pairs[2 * g + 1]);
    for (int q = 0; q < 4; ++q) {
        const __m512i two = _mm512_or_si512(
            _mm512_permutex2var_epi32(halves[0][q / 2], _mm512_load_si512(pick + q % 2), halves[1][q / 2]),
            orBits);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows[2 * q] + offset), _mm512_castsi512_si256(two));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows[2 * q + 1] + offset),
                            _mm512_extracti64x4_epi64(two, 1));
    }
}

} // namespace platform::detail

#endif
