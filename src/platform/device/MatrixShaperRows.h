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
    // Vector instructions where the processor has them; the bytes are the
    // same as convertPortably()'s.
    void convert(unsigned char* pixels, int count, bool blueFirst) const;
    // The same one float at a time, for processors without the vector form.
    void convertPortably(unsigned char* pixels, int count, bool blueFirst) const;

private:
    MatrixShaperRows() = default;

    static constexpr int kEncodedSteps = 4096;
    // What one channel's level adds to linear sRGB's blue, green and red (its
    // linear value through its column of the matrix), and a zero that pads
    // the four to one vector. A pixel is the sum of its three channels'.
    using Contribution = std::array<float, 4>;
    alignas(16) std::array<std::array<Contribution, 256>, 3> _contributions{};
    std::array<unsigned char, kEncodedSteps + 1> _encoded{}; // linear sRGB to its 8-bit level
};

} // namespace platform
