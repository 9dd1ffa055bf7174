/*
 * Blends premultiplied 32-bit pictures row by row, either pixel for pixel or through nearest or
 * bilinear sampling. Each public function clamps the opacity, picks one set of row kernels for the
 * processor and walks the target's rows with it. The bilinear path mixes two source rows into a
 * scratch row, then mixes neighbouring columns of that row and blends the samples in the same
 * kernel. The vector kernels hand their leftover pixels to narrower forms, so one row can pass
 * through several of them. The scalar functions at the top therefore set the exact bytes, and a
 * change to their rounding has to be made in every vector form too.
 */
#include "platform/raster/PictureBlend.h"

#include "platform/raster/detail/SimdSupport.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Keeps bytes 0 and 2 of a pixel with eight clear bits above each, so that one 32-bit
// multiplication scales two channels at once. A factor of up to 256 fits: 255 × 256 = 65280 stays
// below 65536 and nothing carries into the other channel.
constexpr std::uint32_t kRedBlue = 0x00FF00FFu;

// Each channel × a / 255, rounded: the raster engine's byte product.
inline std::uint32_t byteProduct(std::uint32_t x, std::uint32_t a) {
    // For a channel of 200 and a = 128 the product is 25600; adding its own high byte (100) and
    // 128 gives 25828, whose high byte is 100, the rounded value of 100.39. The largest sum, 65025
    // + 254 + 128 = 65407, still fits in 16 bits.
    std::uint32_t redBlue = (x & kRedBlue) * a;
    redBlue = ((redBlue + ((redBlue >> 8) & kRedBlue) + 0x00800080u) >> 8) & kRedBlue;
    std::uint32_t alphaGreen = ((x >> 8) & kRedBlue) * a;
    // Alpha and green were shifted down for the multiplication, and their results already sit in
    // the high byte of each half. Masking those bytes puts them back in place without a second
    // shift.
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & kRedBlue) + 0x00800080u) & 0xFF00FF00u;
    return redBlue | alphaGreen;
}

inline std::uint32_t sourceOver(std::uint32_t source, std::uint32_t target, std::uint32_t opacity) {
    // The scaling must come before the alpha is read below, as the target is weakened by the
    // scaled alpha, not the original one.
    if (opacity != 255) source = byteProduct(source, opacity);
    // The sum needs no clamp because premultiplied channels never exceed their alpha; a colour
    // above its alpha could carry into the next channel. For example, 0x80800000 over 0xFF0000FF
    // leaves 127 for the target, whose product is 0x7F00007F, and the sum is 0xFF80007F.
    return source + byteProduct(target, 255 - (source >> 24));
}

// Two pixels mixed, `weight` 256ths of the second, each channel truncated:
// down a column (`alphaGreen` and `redBlue` halves shifted alike) ...
inline std::uint32_t mixRows(std::uint32_t top, std::uint32_t bottom, std::uint32_t weight) {
    // The two weights add up to 256, so equal inputs come back unchanged and each 16-bit half
    // holds its sum. Channels 100 and 200 with weight 64 give (100 × 192 + 200 × 64) >> 8 = 125.
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t redBlue = (((top & kRedBlue) * keep + (bottom & kRedBlue) * weight) >> 8) & kRedBlue;
    const std::uint32_t alphaGreen =
        ((((top >> 8) & kRedBlue) * keep + ((bottom >> 8) & kRedBlue) * weight) >> 8) & kRedBlue;
    return redBlue | (alphaGreen << 8);
}

// ... and along a row.
inline std::uint32_t mixColumns(std::uint32_t left, std::uint32_t right, std::uint32_t weight) {
    // This gives the same values as mixRows; only the moment of the shift differs, with the high
    // bytes masked first. That is why a single vector mix can serve both directions.
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t redBlue = ((left & kRedBlue) * keep + (right & kRedBlue) * weight) & 0xFF00FF00u;
    const std::uint32_t alphaGreen =
        (((left >> 8) & kRedBlue) * keep + ((right >> 8) & kRedBlue) * weight) & 0xFF00FF00u;
    return (redBlue >> 8) | alphaGreen;
}

// The row kernels, each in a portable and a vector form that give the same bytes.
struct RowKernels {
    // `opaque` is the caller's promise that every source alpha is 255. It is not checked, and
    // together with opacity 255 it lets the kernel overwrite the target without reading it.
    void (*blend)(const std::uint32_t* source, std::uint32_t* target, int count, std::uint32_t opacity,
                  bool opaque);
    // One `weight` holds for the whole row here, whereas mixColumns takes one for each target
    // pixel.
    void (*mixRows)(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t weight,
                    std::uint32_t* out, int count);
    // Target pixel i samples between mixed[index[i]] and mixed[index[i] + 1].
    void (*mixColumns)(const std::uint32_t* mixed, const std::int32_t* index, const std::uint32_t* weight,
                       std::uint32_t* target, int count, std::uint32_t opacity, bool opaque);
};

// A clear source pixel leaves its target as it is, and an opaque one put
// down without translucency replaces it: the arithmetic gives exactly that,
// so the kernels may skip the one and copy the other, sparing the target's
// read where a masked picture is clear or solid.
void blendPortable(const std::uint32_t* source, std::uint32_t* target, int count, std::uint32_t opacity,
                   bool opaque) {
    if (opaque && opacity == 255) {
        // memcpy requires that the source and target rows do not overlap.
        std::memcpy(target, source, static_cast<std::size_t>(count) * 4);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const std::uint32_t pixel = source[i];
        if (pixel == 0) continue;
        // Alpha is the top byte, so comparing the whole word with 0xFF000000 tests for alpha 255.
        // The opacity has to be 255 as well, since otherwise even a solid pixel must be scaled and
        // blended.
        target[i] = opacity == 255 && pixel >= 0xFF000000u ? pixel : sourceOver(pixel, target[i], opacity);
    }
}

void mixRowsPortable(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t weight,
                     std::uint32_t* out, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = mixRows(top[i], bottom[i], weight);
}

void mixColumnsPortable(const std::uint32_t* mixed, const std::int32_t* index, const std::uint32_t* weight,
                        std::uint32_t* target, int count, std::uint32_t opacity, bool opaque) {
    for (int i = 0; i < count; ++i) {
        // The right neighbour is read even when its weight is 0, so `mixed` must hold one column
        // beyond the largest index.
        const std::uint32_t sample = mixColumns(mixed[index[i]], mixed[index[i] + 1], weight[i]);
        target[i] = opaque && opacity == 255 ? sample : sourceOver(sample, target[i], opacity);
    }
}

constexpr RowKernels kPortable{blendPortable, mixRowsPortable, mixColumnsPortable};

#ifdef HUVELA_SIMD_AVX2

// Eight pixels as sixteen 16-bit lanes of their red and blue channels, or of
// their alpha and green; every product below stays within 16 bits.
HUVELA_AVX2 inline __m256i redBlueLanes(__m256i pixels) {
    return _mm256_and_si256(pixels, _mm256_set1_epi32(static_cast<int>(kRedBlue)));
}
HUVELA_AVX2 inline __m256i alphaGreenLanes(__m256i pixels) {
    // The shift works within each 16-bit lane and drops the red or blue byte below, so no mask is
    // needed.
    return _mm256_srli_epi16(pixels, 8);
}

HUVELA_AVX2 inline __m256i byteProductAvx2(__m256i x, __m256i a) {
    const __m256i half = _mm256_set1_epi16(0x80);
    // `a` must hold the factor in every 16-bit lane. Keeping only the low half of each product
    // loses nothing, as 255 × 255 = 65025 fits, and the logical shifts treat the lanes as
    // unsigned.
    __m256i redBlue = _mm256_mullo_epi16(redBlueLanes(x), a);
    redBlue = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(redBlue, _mm256_srli_epi16(redBlue, 8)), half), 8);
    __m256i alphaGreen = _mm256_mullo_epi16(alphaGreenLanes(x), a);
    alphaGreen = _mm256_add_epi16(_mm256_add_epi16(alphaGreen, _mm256_srli_epi16(alphaGreen, 8)), half);
    // The and-not keeps the high byte of each lane, where the alpha and green results already
    // stand.
    return _mm256_or_si256(redBlue,
                           _mm256_andnot_si256(_mm256_set1_epi32(static_cast<int>(kRedBlue)), alphaGreen));
}

// Eight source pixels over the eight target pixels at `target`.
HUVELA_AVX2 inline void sourceOverAvx2(__m256i source, std::uint32_t* target, std::uint32_t opacity,
                                       bool opaque) {
    auto* at = reinterpret_cast<__m256i*>(target);
    if (opaque && opacity == 255) {
        _mm256_storeu_si256(at, source);
        return;
    }
    if (opacity != 255) source = byteProductAvx2(source, _mm256_set1_epi16(static_cast<short>(opacity)));
    // What the source leaves for the target comes out in the low half of each pixel only. Copying
    // it to the high half gives the alpha and red lanes the same factor: alpha 0x80 gives
    // 0x0000007F, then 0x007F007F.
    __m256i rest = _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(source, 24));
    rest = _mm256_or_si256(rest, _mm256_slli_epi32(rest, 16));
    _mm256_storeu_si256(at, _mm256_add_epi32(source, byteProductAvx2(_mm256_loadu_si256(at), rest)));
}

HUVELA_AVX2 void blendAvx2(const std::uint32_t* source, std::uint32_t* target, int count,
                           std::uint32_t opacity, bool opaque) {
    if (opaque && opacity == 255) {
        std::memcpy(target, source, static_cast<std::size_t>(count) * 4);
        return;
    }
    const __m256i opaqueAlpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        // Skips the group only when all eight pixels are 0. In a mixed group the arithmetic leaves
        // the target unchanged under a zero pixel, which matches the portable form's skip of
        // single pixels.
        if (_mm256_testz_si256(pixels, pixels)) continue;
        // testc is true when every bit of the mask is set in `pixels`, which means all eight
        // alphas are 255. A single translucent pixel sends the whole group through the full blend,
        // with the same result for its solid pixels.
        const bool solid = opacity == 255 && _mm256_testc_si256(pixels, opaqueAlpha);
        sourceOverAvx2(pixels, target + i, opacity, solid);
    }
    // The portable form finishes the last 0 to 7 pixels, so no read or write goes past `count`.
    blendPortable(source + i, target + i, count - i, opacity, opaque);
}

// Two rows of eight pixels mixed lane by lane: (a·keep + b·weight) >> 8.
HUVELA_AVX2 inline __m256i mixAvx2(__m256i a, __m256i b, __m256i keep, __m256i weight) {
    // `keep` and `weight` must add up to 256 in each lane. The sum is then at most 65280 and fits
    // an unsigned 16-bit lane.
    const __m256i redBlue = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(redBlueLanes(a), keep),
                                                               _mm256_mullo_epi16(redBlueLanes(b), weight)),
                                              8);
    const __m256i alphaGreen =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(alphaGreenLanes(a), keep),
                                           _mm256_mullo_epi16(alphaGreenLanes(b), weight)),
                          8);
    return _mm256_or_si256(redBlue, _mm256_slli_epi16(alphaGreen, 8));
}

HUVELA_AVX2 void mixRowsAvx2(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t weight,
                             std::uint32_t* out, int count) {
    const __m256i lower = _mm256_set1_epi16(static_cast<short>(weight));
    // This is 256 when `weight` is 0, which is why the factors are held in 16-bit lanes and not in
    // bytes.
    const __m256i upper = _mm256_set1_epi16(static_cast<short>(256 - weight));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), mixAvx2(a, b, upper, lower));
    }
    mixRowsPortable(top + i, bottom + i, weight, out + i, count - i);
}

// The eight pixels of `low` followed by `high` that `at` (0..15) points to.
HUVELA_AVX2 inline __m256i pickOfSixteen(__m256i low, __m256i high, __m256i at) {
    // The permutation uses only the low three bits of each index, so both registers are picked
    // from and the comparison chooses between them. Index 10 picks element 2 of each, and being
    // above 7 it takes the one from `high`.
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, at), _mm256_permutevar8x32_epi32(high, at),
                              _mm256_cmpgt_epi32(at, _mm256_set1_epi32(7)));
}

HUVELA_AVX2 void mixColumnsAvx2(const std::uint32_t* mixed, const std::int32_t* index,
                                const std::uint32_t* weight, std::uint32_t* target, int count,
                                std::uint32_t opacity, bool opaque) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        // Eight samples of a picture scaled by a half or more lie within
        // sixteen mixed columns, picked from two registers; others gather.
        const int base = index[i];
        // Offsets count from the group's first column. They are never negative because the indices
        // do not decrease along the row, and for the same reason the group's last offset is its
        // largest.
        const __m256i at = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + i)),
                                            _mm256_set1_epi32(base));
        const __m256i next = _mm256_add_epi32(at, _mm256_set1_epi32(1));
        __m256i left;
        __m256i right;
        // The limit is 15 and not 16 because `next` reaches one column further: a last offset of
        // 14 needs column 15, the last one the two registers hold.
        if (index[i + 7] - base < 15) {
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mixed + base));
            // This may read beyond the last mixed column. blendBilinear allocates spare room for
            // that, and no index picks from it.
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mixed + base + 8));
            left = pickOfSixteen(low, high, at);
            right = pickOfSixteen(low, high, next);
        } else {
            left = _mm256_i32gather_epi32(reinterpret_cast<const int*>(mixed + base), at, 4);
            right = _mm256_i32gather_epi32(reinterpret_cast<const int*>(mixed + base), next, 4);
        }
        __m256i lower = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + i));
        // Repeats each weight (0 to 255) in the upper half of its pixel, so that all four channels
        // are mixed alike.
        lower = _mm256_or_si256(lower, _mm256_slli_epi32(lower, 16));
        const __m256i upper = _mm256_sub_epi16(_mm256_set1_epi16(256), lower);
        sourceOverAvx2(mixAvx2(left, right, upper, lower), target + i, opacity, opaque);
    }
    mixColumnsPortable(mixed, index + i, weight + i, target + i, count - i, opacity, opaque);
}

constexpr RowKernels kAvx2{blendAvx2, mixRowsAvx2, mixColumnsAvx2};

// The same sixteen pixels at a time.
HUVELA_AVX512 inline __m512i byteProductAvx512(__m512i x, __m512i a) {
    const __m512i redBlueMask = _mm512_set1_epi32(static_cast<int>(kRedBlue));
    const __m512i half = _mm512_set1_epi16(0x80);
    __m512i redBlue = _mm512_mullo_epi16(_mm512_and_si512(x, redBlueMask), a);
    redBlue = _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_add_epi16(redBlue, _mm512_srli_epi16(redBlue, 8)), half), 8);
    __m512i alphaGreen = _mm512_mullo_epi16(_mm512_srli_epi16(x, 8), a);
    alphaGreen = _mm512_add_epi16(_mm512_add_epi16(alphaGreen, _mm512_srli_epi16(alphaGreen, 8)), half);
    // As in the AVX2 form, red and blue were shifted down to their bytes while alpha and green
    // stay in the high bytes.
    return _mm512_or_si512(redBlue, _mm512_andnot_si512(redBlueMask, alphaGreen));
}

HUVELA_AVX512 inline __m512i mixAvx512(__m512i a, __m512i b, __m512i keep, __m512i weight) {
    const __m512i redBlueMask = _mm512_set1_epi32(static_cast<int>(kRedBlue));
    const __m512i redBlue =
        _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(a, redBlueMask), keep),
                                           _mm512_mullo_epi16(_mm512_and_si512(b, redBlueMask), weight)),
                          8);
    const __m512i alphaGreen =
        _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(a, 8), keep),
                                           _mm512_mullo_epi16(_mm512_srli_epi16(b, 8), weight)),
                          8);
    return _mm512_or_si512(redBlue, _mm512_slli_epi16(alphaGreen, 8));
}

HUVELA_AVX512 void mixColumnsAvx512(const std::uint32_t* mixed, const std::int32_t* index,
                                    const std::uint32_t* weight, std::uint32_t* target, int count,
                                    std::uint32_t opacity, bool opaque) {
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        // Sixteen samples of a picture scaled by a half or more lie within
        // thirty-two mixed columns, picked from two registers; others gather.
        const int base = index[i];
        const __m512i at = _mm512_sub_epi32(_mm512_loadu_si512(index + i), _mm512_set1_epi32(base));
        const __m512i next = _mm512_add_epi32(at, _mm512_set1_epi32(1));
        __m512i left;
        __m512i right;
        // `next` must stay within the 32 columns of the two registers, so the last offset may be
        // 30 at most.
        if (index[i + 15] - base < 31) {
            const __m512i low = _mm512_loadu_si512(mixed + base);
            const __m512i high = _mm512_loadu_si512(mixed + base + 16);
            // The low four bits of an index give the position and the fifth the register, so no
            // separate blend is needed: offset 20 takes element 4 of `high`.
            left = _mm512_permutex2var_epi32(low, at, high);
            right = _mm512_permutex2var_epi32(low, next, high);
        } else {
            left = _mm512_i32gather_epi32(at, mixed + base, 4);
            right = _mm512_i32gather_epi32(next, mixed + base, 4);
        }
        __m512i lower = _mm512_loadu_si512(weight + i);
        lower = _mm512_or_si512(lower, _mm512_slli_epi32(lower, 16));
        const __m512i upper = _mm512_sub_epi16(_mm512_set1_epi16(256), lower);
        __m512i sample = mixAvx512(left, right, upper, lower);
        // With solid samples at full opacity the target is not read. Otherwise the steps below
        // follow sourceOver: scale, take the remaining alpha from the scaled sample, add.
        if (opaque && opacity == 255) {
            _mm512_storeu_si512(target + i, sample);
            continue;
        }
        if (opacity != 255)
            sample = byteProductAvx512(sample, _mm512_set1_epi16(static_cast<short>(opacity)));
        __m512i rest = _mm512_sub_epi32(_mm512_set1_epi32(255), _mm512_srli_epi32(sample, 24));
        rest = _mm512_or_si512(rest, _mm512_slli_epi32(rest, 16));
        _mm512_storeu_si512(
            target + i, _mm512_add_epi32(sample, byteProductAvx512(_mm512_loadu_si512(target + i), rest)));
    }
    // Up to 15 pixels remain; the AVX2 form takes eight of them if it can and passes the rest to
    // the portable one. This set of kernels therefore needs AVX2 as well as AVX-512.
    mixColumnsAvx2(mixed, index + i, weight + i, target + i, count - i, opacity, opaque);
}

// Rows mixed and pictures blended are bound by memory: the AVX2 forms serve.
constexpr RowKernels kAvx512{blendAvx2, mixRowsAvx2, mixColumnsAvx512};

#endif

const RowKernels& rowKernels() {
#ifdef HUVELA_SIMD_AVX2
    // The wider set is asked for first, since a processor with AVX-512 also has AVX2 and would
    // otherwise stop at the narrower one.
    if (detail::hasAvx512()) return kAvx512;
    if (detail::hasAvx2()) return kAvx2;
#endif
    return kPortable;
}

const std::uint32_t* rowOf(ConstPixelRows rows, int y) {
    // The stride counts pixels, not bytes. Widening `y` before the multiplication keeps the offset
    // of a large picture from overflowing an int.
    return rows.pixels + static_cast<std::ptrdiff_t>(y) * rows.stride;
}
std::uint32_t* rowOf(PixelRows rows, int y) {
    return rows.pixels + static_cast<std::ptrdiff_t>(y) * rows.stride;
}

} // namespace

void blendPicture(ConstPixelRows source, PixelRows target, int opacity, bool opaqueSource) {
    const RowKernels& kernels = rowKernels();
    // Opacities outside 0 to 255 are clamped, as the kernels' 16-bit arithmetic relies on that
    // range. At 0 the source scales to nothing and the target keeps its pixels.
    const auto level = static_cast<std::uint32_t>(std::clamp(opacity, 0, 255));
    for (int y = 0; y < target.height; ++y)
        kernels.blend(rowOf(source, y), rowOf(target, y), target.width, level, opaqueSource);
}

void blendNearest(ConstPixelRows source, const std::int32_t* columns, const std::int32_t* rows,
                  PixelRows target, int opacity) {
    if (target.width <= 0 || target.height <= 0) return;
    const RowKernels& kernels = rowKernels();
    const auto level = static_cast<std::uint32_t>(std::clamp(opacity, 0, 255));
    // Rows that take the same source row take the same samples: they are
    // picked once, then blended into each.
    std::vector<std::uint32_t> picked(static_cast<std::size_t>(target.width));
    // No valid source row is -1, so the first target row always picks its samples.
    int pickedRow = -1;
    for (int y = 0; y < target.height; ++y) {
        // Only the last picked row is kept, so only consecutive repeats are reused: rows 0, 0, 0,
        // 1, 1 pick twice, while 0, 1, 0 would pick three times.
        if (rows[y] != pickedRow) {
            pickedRow = rows[y];
            const std::uint32_t* from = rowOf(source, pickedRow);
            for (int x = 0; x < target.width; ++x)
                picked[static_cast<std::size_t>(x)] = from[columns[x]];
        }
        // This function receives no promise about the source's alpha, so it passes false; the
        // kernels still find clear and solid pixels themselves.
        kernels.blend(picked.data(), rowOf(target, y), target.width, level, false);
    }
}

void blendBilinear(ConstPixelRows source, const std::int32_t* columns, const std::int32_t* rows,
                   PixelRows target, int opacity, bool opaqueSource) {
    // An empty source has no edge pixel to repeat, and the first and last entries of `columns` are
    // read below, so both sizes must be positive.
    if (target.width <= 0 || target.height <= 0 || source.width <= 0 || source.height <= 0) return;
    const RowKernels& kernels = rowKernels();
    const auto level = static_cast<std::uint32_t>(std::clamp(opacity, 0, 255));
    // Each row of samples mixes the source columns [first, first + span) down
    // the column first; columns beyond the source repeat its edges. A
    // sample reads its column of that mix and the next.
    const int first = columns[0] >> 16;
    // As the columns never decrease, the first and last entries bound them all. The 2 covers the
    // last column itself and its right neighbour: positions from 2.5 to 9.25 give first = 2 and
    // span = 9, which is columns 2 to 10.
    const int span = (columns[target.width - 1] >> 16) + 2 - first;
    std::vector<std::int32_t> index(static_cast<std::size_t>(target.width));
    std::vector<std::uint32_t> weight(static_cast<std::size_t>(target.width));
    for (int x = 0; x < target.width; ++x) {
        index[static_cast<std::size_t>(x)] = (columns[x] >> 16) - first;
        // The shift rounds down and the low bits hold the fraction, which also works left of the
        // source: -0.25 is column -1 with weight 192, as -1 + 192/256 = -0.25.
        weight[static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(columns[x] & 0xFFFF) >> 8;
    }
    // With first = -1, a source 4 wide and span = 7, `inside` is 1 and `beyond` is 5: mixed column
    // 0 repeats the left edge, 1 to 4 are the source, and 5 and 6 repeat the right edge. The lower
    // bound on `beyond` keeps the ranges in order when no source column is touched.
    const int inside = std::clamp(-first, 0, span);                    // mixed columns left of the source
    const int beyond = std::clamp(source.width - first, inside, span); // the first right of it
    // Room after the mixed columns for the vector forms' whole-register reads.
    constexpr int kReadPast = 32;
    // The widest read covers 32 columns from a base of at most span - 2, so it ends at span + 29,
    // within this room. The buffer is reused for every target row.
    std::vector<std::uint32_t> mixed(static_cast<std::size_t>(span + kReadPast));
    for (int y = 0; y < target.height; ++y) {
        // A position above the first row, or at or below the last, uses the same source row twice.
        // This keeps `bottom` inside the picture, also when the source is one row high.
        int top = rows[y] >> 16;
        int bottom = top + 1;
        if (top < 0)
            top = bottom = 0;
        else if (top >= source.height - 1)
            top = bottom = source.height - 1;
        // The weight needs no correction at the edges: when both rows are the same, the mix gives
        // (c × 256) >> 8 = c.
        const std::uint32_t down = static_cast<std::uint32_t>(rows[y] & 0xFFFF) >> 8;
        const std::uint32_t* upper = rowOf(source, top);
        const std::uint32_t* lower = rowOf(source, bottom);
        // Skipped when the samples lie wholly to one side of the source, where there is no source
        // column to mix.
        if (inside < beyond)
            kernels.mixRows(upper + first + inside, lower + first + inside, down, mixed.data() + inside,
                            beyond - inside);
        // The repeated edge columns are mixed down the column as well, so they match what the
        // kernel would give for the edge pixel.
        if (inside > 0) std::fill_n(mixed.begin(), inside, mixRows(upper[0], lower[0], down));
        if (beyond < span)
            std::fill(mixed.begin() + beyond, mixed.begin() + span,
                      mixRows(upper[source.width - 1], lower[source.width - 1], down));
        // The promise of an opaque source holds for the samples too, since mixing alphas of 255
        // gives 255 again in both steps.
        kernels.mixColumns(mixed.data(), index.data(), weight.data(), rowOf(target, y), target.width, level,
                           opaqueSource);
    }
}

} // namespace platform
