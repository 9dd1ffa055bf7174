#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace platform {

// The conversion to sRGB for the profiles nearly every photo carries: three
// tone curves and a 3 × 3 matrix (Adobe RGB, Display P3, ProPhoto and the
// like, "matrix-shaper" profiles). Tables of the curves and the matrix make it
// a few times faster than Little CMS's general 8-bit path, which is what keeps
// colour management cheap beside a decode; the result is the same to within
// one level.
class MatrixShaperRows {
public:
    // Null unless `profile` (a cmsHPROFILE) is an RGB matrix-shaper profile
    // with no lookup tables of its own, which would take precedence.
    static std::unique_ptr<MatrixShaperRows> forProfile(void* profile);

    // `count` pixels of four bytes, in place: from R, G, B, A (or B, G, R, A
    // when `blueFirst`) to B, G, R, A in sRGB. Alpha is left as it is.
    void convert(unsigned char* pixels, int count, bool blueFirst) const;

private:
    MatrixShaperRows() = default;

    static constexpr int kEncodedSteps = 4096;
    std::array<std::array<float, 256>, 3> _linear{};         // each channel's level, linear
    float _matrix[3][3] = {};                                // the profile's linear RGB to sRGB's
    std::array<unsigned char, kEncodedSteps + 1> _encoded{}; // linear sRGB to its 8-bit level
};

} // namespace platform
