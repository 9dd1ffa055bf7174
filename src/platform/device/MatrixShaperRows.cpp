#include "platform/device/MatrixShaperRows.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// The primaries' XYZ (adapted to D50) as the columns of a matrix.
bool colorants(cmsHPROFILE profile, Matrix& m) {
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
    if (std::abs(det) < 1e-12) return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return true;
}

double srgbEncoded(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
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
    cmsCloseProfile(srgb);
    if (!read) return nullptr;

    std::unique_ptr<MatrixShaperRows> rows(new MatrixShaperRows);
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, curves[c]));
        if (!curve) return nullptr;
        for (int level = 0; level < 256; ++level)
            rows->_linear[c][level] = cmsEvalToneCurveFloat(curve, static_cast<float>(level) / 255.0f);
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rows->_matrix[r][c] = static_cast<float>(
                toInverse[r][0] * from[0][c] + toInverse[r][1] * from[1][c] + toInverse[r][2] * from[2][c]);
    for (int step = 0; step <= kEncodedSteps; ++step)
        rows->_encoded[step] = static_cast<unsigned char>(
            std::lround(255 * srgbEncoded(static_cast<double>(step) / kEncodedSteps)));
    return rows;
}

void MatrixShaperRows::convert(unsigned char* pixels, int count, bool blueFirst) const {
    const int redAt = blueFirst ? 2 : 0, blueAt = blueFirst ? 0 : 2;
    const auto encoded = [this](float linear) {
        const float clamped = std::clamp(linear, 0.0f, 1.0f);
        return _encoded[static_cast<std::size_t>(clamped * kEncodedSteps + 0.5f)];
    };
    for (int i = 0; i < count; ++i, pixels += 4) {
        const float r = _linear[0][pixels[redAt]], g = _linear[1][pixels[1]], b = _linear[2][pixels[blueAt]];
        pixels[2] = encoded(_matrix[0][0] * r + _matrix[0][1] * g + _matrix[0][2] * b);
        pixels[1] = encoded(_matrix[1][0] * r + _matrix[1][1] * g + _matrix[1][2] * b);
        pixels[0] = encoded(_matrix[2][0] * r + _matrix[2][1] * g + _matrix[2][2] * b);
    }
}

} // namespace platform
