/*
 * Converts 8-bit RGB pixels to sRGB through tables. forProfile() does the costly work once for a
 * profile: it multiplies tone curve and matrix into one entry per channel and level, so that a
 * pixel takes three lookups, a sum, a clamp and a last lookup for each output byte. convert() and
 * convertPortably() only read those tables. A sum outside 0 to 1 is clipped in each channel by
 * itself.
 */
#include "platform/device/MatrixShaperRows.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// The primaries' XYZ (adapted to D50) as the columns of a matrix.
bool colorants(cmsHPROFILE profile, Matrix& m) {
    // This order fixes the columns as red, green, blue, the channel order of the tables too. What
    // cmsReadTag() returns belongs to the profile, so it is copied from and not freed.
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int column = 0; column < 3; ++column) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[column]));
        if (!xyz) return false;
        m[0][column] = xyz->X;
        m[1][column] = xyz->Y;
        m[2][column] = xyz->Z;
    }
    return true;
}

bool inverted(const Matrix& m, Matrix& out) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Colorants lying nearly in one plane have no usable inverse: the division would give huge or
    // infinite entries.
    if (std::abs(det) < 1e-12) return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // The wrapped indices give each cofactor its sign, and taking rows from c and columns
            // from r transposes it. For r = 0, c = 1: m[2][1] * m[0][2] - m[2][2] * m[0][1].
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return true;
}

double srgbEncoded(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// The same for every profile, and thousands of pow() calls: made once.
template <std::size_t kSize>
const std::array<unsigned char, kSize>& srgbLevels() {
    static const std::array<unsigned char, kSize> levels = [] {
        std::array<unsigned char, kSize> made{};
        for (std::size_t step = 0; step < kSize; ++step)
            made[step] = static_cast<unsigned char>(
                std::lround(255 * srgbEncoded(static_cast<double>(step) / (kSize - 1))));
        return made;
    }();
    return levels;
}

} // namespace

std::unique_ptr<MatrixShaperRows> MatrixShaperRows::forProfile(void* handle) {
    auto* profile = static_cast<cmsHPROFILE>(handle);
    if (cmsGetColorSpace(profile) != cmsSigRgbData || !cmsIsMatrixShaper(profile) ||
        cmsIsTag(profile, cmsSigAToB0Tag) || cmsIsTag(profile, cmsSigAToB1Tag) ||
        cmsIsTag(profile, cmsSigAToB2Tag))
        return nullptr;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    Matrix from{}, to{}, toInverse{};
    const bool read = colorants(profile, from) && colorants(srgb, to) && inverted(to, toInverse);
    // The colorants are copied by now, so the profile can be closed before either outcome is acted
    // on. The caller's own profile stays open.
    cmsCloseProfile(srgb);
    if (!read) return nullptr;

    // Linear profile RGB to XYZ, then XYZ to linear sRGB. Both sides are relative to D50, so no
    // white point step is needed between them.
    Matrix toSrgb{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            toSrgb[r][c] =
                toInverse[r][0] * from[0][c] + toInverse[r][1] * from[1][c] + toInverse[r][2] * from[2][c];
    std::unique_ptr<MatrixShaperRows> rows(new MatrixShaperRows);
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int channel = 0; channel < 3; ++channel) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, curves[channel]));
        if (!curve) return nullptr;
        for (int level = 0; level < 256; ++level) {
            const float linear = cmsEvalToneCurveFloat(curve, static_cast<float>(level) / 255.0f);
            Contribution& contribution = rows->_contributions[channel][level];
            // Blue, green, red: the order the pixels are written in.
            for (int out = 0; out < 3; ++out)
                contribution[out] = static_cast<float>(toSrgb[2 - out][channel]) * linear;
        }
    }
    // One entry more than there are steps, so that a linear 1.0 has its own index, 4096.
    rows->_encoded = srgbLevels<kEncodedSteps + 1>();
    return rows;
}

void MatrixShaperRows::convertPortably(unsigned char* pixels, int count, bool blueFirst) const {
    const int redAt = blueFirst ? 2 : 0, blueAt = blueFirst ? 0 : 2;
    for (int i = 0; i < count; ++i, pixels += 4) {
        // The three levels are looked up before a byte is written: with red first, the blue result
        // overwrites the red input.
        const Contribution& r = _contributions[0][pixels[redAt]];
        const Contribution& g = _contributions[1][pixels[1]];
        const Contribution& b = _contributions[2][pixels[blueAt]];
        for (int out = 0; out < 3; ++out) {
            // The clamp keeps the index within 0 to 4096. A linear 0.5 gives 2048.5, cut to entry
            // 2048, which holds level 188.
            const float linear = std::clamp(r[out] + g[out] + b[out], 0.0f, 1.0f);
            pixels[out] = _encoded[static_cast<std::size_t>(linear * kEncodedSteps + 0.5f)];
        }
    }
}

#if defined(__SSE2__)
// The same sums, clamps and rounding as convertPortably(), four lanes at once
// (the fourth a zero), so every byte comes out the same.
void MatrixShaperRows::convert(unsigned char* pixels, int count, bool blueFirst) const {
    const int redAt = blueFirst ? 2 : 0, blueAt = blueFirst ? 0 : 2;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 steps = _mm_set1_ps(static_cast<float>(kEncodedSteps)), half = _mm_set1_ps(0.5f);
    alignas(16) std::int32_t at[4];
    for (int i = 0; i < count; ++i, pixels += 4) {
        // These loads need 16-byte alignment, which the table's alignas and the four-float entries
        // give.
        const __m128 r = _mm_load_ps(_contributions[0][pixels[redAt]].data());
        const __m128 g = _mm_load_ps(_contributions[1][pixels[1]].data());
        const __m128 b = _mm_load_ps(_contributions[2][pixels[blueAt]].data());
        // Red plus green first, then blue, as in the portable form: float sums can differ when
        // regrouped.
        const __m128 linear = _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_add_ps(r, g), b), zero), one);
        _mm_store_si128(reinterpret_cast<__m128i*>(at),
                        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(linear, steps), half)));
        pixels[0] = _encoded[static_cast<std::size_t>(at[0])];
        pixels[1] = _encoded[static_cast<std::size_t>(at[1])];
        pixels[2] = _encoded[static_cast<std::size_t>(at[2])];
    }
}
#else
void MatrixShaperRows::convert(unsigned char* pixels, int count, bool blueFirst) const {
    convertPortably(pixels, count, blueFirst);
}
#endif

} // namespace platform
