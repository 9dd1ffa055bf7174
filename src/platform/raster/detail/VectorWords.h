#pragma once

// Internal to the raster module: registers of unsigned 16-bit words, as the
// blur's kernel templates use them, for AVX2 (avx2::Words, 16 lanes) and
// AVX-512 (avx512::Words, 32 lanes). Include a kernel template between the
// same set's HUVELA_*_BEGIN and HUVELA_TARGET_END.

#include "platform/raster/detail/SimdSupport.h"
#include "platform/raster/detail/VectorTranspose.h"

#include <cstdint>

#ifdef HUVELA_SIMD_AVX2

HUVELA_AVX2_BEGIN
namespace platform::detail::avx2 {

struct Words {
    using V = __m256i;
    static constexpr int kLanes = 16;

    static V load(const std::uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void store(std::uint16_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    // kLanes bytes, widened.
    static V widen(const std::uint8_t* p) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static V splat(std::uint16_t value) { return _mm256_set1_epi16(static_cast<short>(value)); }
    static V zero() { return _mm256_setzero_si256(); }
    static V add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V mulhi(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V shiftLeft(V v, __m128i count) { return _mm256_sll_epi16(v, count); }
    static V shiftRight(V v, __m128i count) { return _mm256_srl_epi16(v, count); }

    // The words of a column's registers as bytes in lane order, saturated:
    // 32 of them, or 16 (the low half) from one register.
    template <int kRegisters>
    static __m256i bytes(const V (&words)[kRegisters]) {
        if constexpr (kRegisters == 2)
            return _mm256_permute4x64_epi64(_mm256_packus_epi16(words[0], words[1]), 0xD8);
        else
            return _mm256_castsi128_si256(
                _mm_packus_epi16(_mm256_castsi256_si128(words[0]), _mm256_extracti128_si256(words[0], 1)));
    }

    // Eight columns of eight rows of 4-channel levels (two registers each),
    // stored as bytes from rows[r] + offset on for row r, each pixel ORed with `orBits`.
    static void storePixelSquare(const V (&columns)[8][2], std::uint8_t* const* rows, std::ptrdiff_t offset,
                                 std::uint32_t orBits) {
        __m256i square[8];
        for (int c = 0; c < 8; ++c)
            square[c] = _mm256_or_si256(bytes(columns[c]), _mm256_set1_epi32(static_cast<int>(orBits)));
        transposeWords(square);
        for (int row = 0; row < 8; ++row)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows[row] + offset), square[row]);
    }
};

} // namespace platform::detail::avx2
HUVELA_TARGET_END

HUVELA_AVX512_BEGIN
namespace platform::detail::avx512 {

struct Words {
    using V = __m512i;
    static constexpr int kLanes = 32;

    static V load(const std::uint16_t* p) { return _mm512_loadu_si512(p); }
    static void store(std::uint16_t* p, V v) { _mm512_storeu_si512(p, v); }
    static V widen(const std::uint8_t* p) {
        return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    static V splat(std::uint16_t value) { return _mm512_set1_epi16(static_cast<short>(value)); }
    static V zero() { return _mm512_setzero_si512(); }
    static V add(V a, V b) { return _mm512_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V mulhi(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    static V shiftLeft(V v, __m128i count) { return _mm512_sll_epi16(v, count); }
    static V shiftRight(V v, __m128i count) { return _mm512_srl_epi16(v, count); }

    template <int kRegisters>
    static __m256i bytes(const V (&words)[kRegisters]) {
        static_assert(kRegisters == 1, "a column of 32 lanes is one register");
        return _mm512_cvtusepi16_epi8(words[0]);
    }

    static void storePixelSquare(const V (&columns)[8][1], std::uint8_t* const* rows, std::ptrdiff_t offset,
                                 std::uint32_t orBits) {
        const V square[8] = {columns[0][0], columns[1][0], columns[2][0], columns[3][0],
                             columns[4][0], columns[5][0], columns[6][0], columns[7][0]};
        detail::storePixelSquare(square, rows, offset, _mm512_set1_epi32(static_cast<int>(orBits)));
    }
};

} // namespace platform::detail::avx512
HUVELA_TARGET_END

#endif
