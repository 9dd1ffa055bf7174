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

} // namespace platform::detail

#endif
