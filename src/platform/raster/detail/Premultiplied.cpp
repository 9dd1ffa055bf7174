#include "platform/raster/detail/Premultiplied.h"

#include "platform/raster/detail/SimdSupport.h"

#include <algorithm>

namespace platform::detail {
namespace {

// Both forms give the same bytes: the same float operations in the same order.
void premultiplyPortable(const std::uint32_t* __restrict in, int first, int width,
                         std::uint16_t* __restrict out) {
    for (int x = first; x < width; ++x) {
        const std::uint32_t p = in[x];
        const std::uint32_t a = p >> 24;
        out[x * 4 + 0] = static_cast<std::uint16_t>((p & 0xFF) * a);
        out[x * 4 + 1] = static_cast<std::uint16_t>(((p >> 8) & 0xFF) * a);
        out[x * 4 + 2] = static_cast<std::uint16_t>(((p >> 16) & 0xFF) * a);
        out[x * 4 + 3] = static_cast<std::uint16_t>(a * 255);
    }
}

void unpremultiplyPortable(const std::uint16_t* __restrict values, int first, int width, std::uint32_t orBits,
                           std::uint32_t* __restrict out) {
    for (int x = first; x < width; ++x) {
        const std::uint16_t* v = values + x * 4;
        const auto alpha = static_cast<float>(v[3]);
        const float toColour = alpha >= 127.5f ? 255.0f / alpha : 0.0f;
        auto level = [](float value, float factor) {
            return static_cast<std::uint32_t>(
                std::min(static_cast<std::int32_t>(value * factor + 0.5f), 255));
        };
        out[x] =
            (level(alpha, 1.0f / 255.0f) << 24 | level(static_cast<float>(v[2]), toColour) << 16 |
             level(static_cast<float>(v[1]), toColour) << 8 | level(static_cast<float>(v[0]), toColour)) |
            orBits;
    }
}

#ifdef HUVELA_SIMD_AVX2

// Four pixels at a time; returns where the rest starts.
HUVELA_AVX2 int premultiplyAvx2(const std::uint32_t* in, int width, std::uint16_t* out) {
    // Each pixel's alpha word into its three colour words; 255 into the alpha word.
    const __m256i alphas = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, -1, -1, 14, 15, 14, 15, 14, 15, -1, -1, 6, 7, 6,
                                            7, 6, 7, -1, -1, 14, 15, 14, 15, 14, 15, -1, -1);
    const __m256i alphaFactor = _mm256_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m256i words = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
        const __m256i factors = _mm256_or_si256(_mm256_shuffle_epi8(words, alphas), alphaFactor);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x * 4), _mm256_mullo_epi16(words, factors));
    }
    return x;
}

// Eight pixels at a time, one division for all eight alphas; returns where the rest starts.
HUVELA_AVX2 int unpremultiplyAvx2(const std::uint16_t* values, int width, std::uint32_t orBits,
                                  std::uint32_t* out) {
    const __m256 threshold = _mm256_set1_ps(127.5f);
    const __m256 colourScale = _mm256_set1_ps(255.0f);
    const __m256 alphaScale = _mm256_set1_ps(1.0f / 255.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i bits = _mm256_set1_epi32(static_cast<int>(orBits));
    const __m256i pixelOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        // p[i] holds pixels 2i (low half) and 2i + 1 (high half).
        __m256 p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + x * 4 + i * 8))));
        // The alphas of pixels 0, 2, 4, 6 (low half) and 1, 3, 5, 7 (high half).
        const __m256 alpha =
            _mm256_shuffle_ps(_mm256_shuffle_ps(p[0], p[1], 0xFF), _mm256_shuffle_ps(p[2], p[3], 0xFF), 0x88);
        const __m256 visible = _mm256_cmp_ps(alpha, threshold, _CMP_GE_OQ);
        const __m256 toColour = _mm256_and_ps(_mm256_div_ps(colourScale, alpha), visible);
        // Pixel 2i's factor in the low half, 2i + 1's in the high half; alpha takes 1/255.
        auto levelsOf = [&](const __m256& pixels, const __m256& factor) HUVELA_AVX2 {
            return _mm256_cvttps_epi32(
                _mm256_add_ps(_mm256_mul_ps(pixels, _mm256_blend_ps(factor, alphaScale, 0x88)), half));
        };
        const __m256i levels[4] = {levelsOf(p[0], _mm256_permute_ps(toColour, 0x00)),
                                   levelsOf(p[1], _mm256_permute_ps(toColour, 0x55)),
                                   levelsOf(p[2], _mm256_permute_ps(toColour, 0xAA)),
                                   levelsOf(p[3], _mm256_permute_ps(toColour, 0xFF))};
        // The packs saturate at 255 and leave the pixels in the order 0, 2, 4, 6, 1, 3, 5, 7.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(levels[0], levels[1]),
                                                  _mm256_packus_epi32(levels[2], levels[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_or_si256(_mm256_permutevar8x32_epi32(bytes, pixelOrder), bits));
    }
    return x;
}

// The same, sixteen pixels at a time.
HUVELA_AVX512 int unpremultiplyAvx512(const std::uint16_t* values, int width, std::uint32_t orBits,
                                      std::uint32_t* out) {
    const __m512 threshold = _mm512_set1_ps(127.5f);
    const __m512 colourScale = _mm512_set1_ps(255.0f);
    const __m512 alphaScale = _mm512_set1_ps(1.0f / 255.0f);
    const __m512 half = _mm512_set1_ps(0.5f);
    const __m512i bits = _mm512_set1_epi32(static_cast<int>(orBits));
    const __m512i pixelOrder = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        // Lane l of p[i] holds pixel 4i + l.
        __m512 p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + x * 4 + i * 16))));
        // Lane l: the alphas of pixels l, 4 + l, 8 + l and 12 + l.
        const __m512 alpha =
            _mm512_shuffle_ps(_mm512_shuffle_ps(p[0], p[1], 0xFF), _mm512_shuffle_ps(p[2], p[3], 0xFF), 0x88);
        const __m512 toColour =
            _mm512_maskz_div_ps(_mm512_cmp_ps_mask(alpha, threshold, _CMP_GE_OQ), colourScale, alpha);
        auto levelsOf = [&](const __m512& pixels, const __m512& factor) HUVELA_AVX512 {
            return _mm512_cvttps_epi32(
                _mm512_add_ps(_mm512_mul_ps(pixels, _mm512_mask_blend_ps(0x8888, factor, alphaScale)), half));
        };
        const __m512i levels[4] = {levelsOf(p[0], _mm512_permute_ps(toColour, 0x00)),
                                   levelsOf(p[1], _mm512_permute_ps(toColour, 0x55)),
                                   levelsOf(p[2], _mm512_permute_ps(toColour, 0xAA)),
                                   levelsOf(p[3], _mm512_permute_ps(toColour, 0xFF))};
        // The packs saturate at 255 and leave pixel 4j + l in lane l's j-th place.
        const __m512i bytes = _mm512_packus_epi16(_mm512_packus_epi32(levels[0], levels[1]),
                                                  _mm512_packus_epi32(levels[2], levels[3]));
        _mm512_storeu_si512(out + x, _mm512_or_si512(_mm512_permutexvar_epi32(pixelOrder, bytes), bits));
    }
    return x;
}

#endif

} // namespace

void premultiplyRow(const std::uint32_t* in, int width, std::uint16_t* out) {
    int done = 0;
#ifdef HUVELA_SIMD_AVX2
    if (hasAvx2()) done = premultiplyAvx2(in, width, out);
#endif
    premultiplyPortable(in, done, width, out);
}

void unpremultiplyRow(const std::uint16_t* values, int width, std::uint32_t orBits, std::uint32_t* out) {
    int done = 0;
#ifdef HUVELA_SIMD_AVX2
    if (hasAvx512()) done = unpremultiplyAvx512(values, width, orBits, out);
    if (hasAvx2()) done += unpremultiplyAvx2(values + done * 4, width - done, orBits, out + done);
#endif
    unpremultiplyPortable(values, done, width, orBits, out);
}

} // namespace platform::detail
