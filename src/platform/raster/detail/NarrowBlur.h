#pragma once

// Internal to the raster module: the box blur's kernels for 8-bit planes and
// windows whose running sums fit 16 bits. They weigh the sums with 16-bit
// fixed-point factors, sixteen values to a vector register, twice as many as
// 32-bit sums allow.

#include "platform/raster/detail/BlurColumns.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::detail {

// A window's weights as factors on 16-bit sums, one multiplication a term:
// ((sum << shift)·full + (edges << shift)·edge) / 65536, where `edges` is the
// sum of the two values just outside the window. The shift and the factors
// are the largest that keep every term below 65536, so the results keep
// `fractionBits` (3 to 7) fraction bits of the weighted mean in levels. The
// truncations keep a result within 5/2 of its last bit below the exact mean.
struct NarrowWeights {
    int shift = 0;
    std::uint16_t full = 0;
    std::uint16_t edge = 0;
    int fractionBits = 0;

    // For sums of values with `inputBits` fraction bits (0–4), each shifted up
    // by `shift` (the caller's sums must fit 16 bits so shifted). The inactive
    // window is the identity, a radius of 0.
    static NarrowWeights of(const BlurWindow& window, int inputBits, int shift);

    std::uint32_t weigh(std::uint32_t sum, std::uint32_t edges) const {
        return (((sum << shift) * full) >> 16) + (((edges << shift) * edge) >> 16);
    }
    // A result with 8 fraction bits or fewer moved to `bits` fraction bits:
    // rounded when bits are dropped.
    std::uint16_t toBits(std::uint32_t weighed, int bits) const {
        if (bits >= fractionBits) return static_cast<std::uint16_t>(weighed << (bits - fractionBits));
        const int drop = fractionBits - bits;
        return static_cast<std::uint16_t>((weighed + (1u << (drop - 1))) >> drop);
    }
};

// The vertical pass: 16-bit running sums of `values` columns of an 8-bit
// plane, for active windows of up to 255 rows.
class NarrowColumnSums {
public:
    static bool fits(const BlurWindow& window) { return window.active && window.radius <= 127; }

    // The most rows one step makes: the sums are read and written once for
    // all of them, and the row just past one window is the one entering the next.
    static constexpr int kMostRows = 4;

    // The rows a step reads for its rows 0 to rows − 1.
    struct Step {
        const std::uint8_t* entering = nullptr;      // the row entering row 0's window
        const std::uint8_t* leaving[kMostRows] = {}; // row i's: the row just before its window,
        const std::uint8_t* after[kMostRows] = {};   // and the one just past it
        int rows = 0;
        bool slide = true; // false when row 0's window is already summed (the first row)
    };

    // The results have `fractionBits` fraction bits: up to 4, rounded, or 8
    // (the last bit 0).
    NarrowColumnSums(int values, const BlurWindow& window, int fractionBits);

    // Adds a row of the first window; every row of it is added before the first step.
    void add(const std::uint8_t* row);
    // Slides the window over step.rows rows and writes row i's results from
    // out + i·outStride on.
    void step(const Step& step, std::uint16_t* out, std::ptrdiff_t outStride);

private:
    std::vector<std::uint16_t> _sums;
    NarrowWeights _weights;
    int _fractionBits;
};

// The horizontal pass in 16-bit integers, for windows of up to 127 columns:
// the block's values carry fractionBitsFor(window) fraction bits, few enough
// that a window's sum fits 16 bits. The results are rounded to levels and
// written to rows[r], row r's channel c of column firstColumn + k at
// k·channels + c, each 4-channel pixel ORed with `orBits`.
//
// Rounding the vertical results to f fraction bits moves a result by at most
// 2^−(f + 1) of a level before it is rounded, so every result stays within
// one level of the exact blur (f is at least 1), and a uniform plane stays
// exactly uniform (f is at most 4, so the rounding is wider than the weights'
// truncations).
struct NarrowColumns : ColumnBlock {
    static bool fits(const BlurWindow& window) { return !window.active || window.radius <= 63; }
    // The most fraction bits, up to 4, with which 2r + 1 values of 255 (and
    // the two edge values) sum below 65536.
    static int fractionBitsFor(const BlurWindow& window);
    static NarrowWeights weightsFor(const BlurWindow& window);

    std::uint8_t* const* rows = nullptr;
    std::uint32_t orBits = 0;

    void run() const;
};

} // namespace platform::detail
