#pragma once

// Internal to the raster module: the horizontal pass of the box blur, over a
// block of rows interleaved column by column.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::detail {

// The averaging window of one direction, as weights on running sums (see
// BlurWindow::forAmount in PlaneBlur.h).
struct BlurWindow {
    int radius = 0;
    float fullWeight = 1.0f;
    float edgeWeight = 0.0f;
    bool active = false; // false: the identity, no pass at all

    // `extent` is the picture's size in this direction; larger amounts are cut to it.
    static BlurWindow forAmount(float amount, int extent);
};

// One block for a horizontal pass: `width` columns of `channels` × rows
// 16-bit values, column x at block + x·lanes, row r's channel c in lane
// r·channels + c, and the columns [firstColumn, lastColumn) to be made, each
// the window's weighted mean of the columns around it (edges clamped).
struct ColumnBlock {
    // Lanes of a column: 16 rows of one channel, or 8 rows of four.
    static constexpr int lanesFor(int channels) { return channels == 1 ? 16 : 32; }

    const std::uint16_t* block;
    int width;
    int channels; // 1 or 4
    BlurWindow window;
    int firstColumn;
    int lastColumn;
};

// The horizontal pass in floats, for any window. The results are written in
// row order, row r's channel c of column firstColumn + k at k·channels + c:
// - to `out` + r·outStride, rounded, in the values' units (below 65536, since
//   the weights sum to 1); or, when `byteRows` is set,
// - to byteRows[r], as 8-bit levels of values that carry 8 fraction bits,
//   rounded once and clamped to 255, each 4-channel pixel ORed with `orBits`.
struct BlurColumns : ColumnBlock {
    std::uint16_t* out = nullptr;
    int outStride = 0;
    std::uint8_t* const* byteRows = nullptr;
    std::uint32_t orBits = 0;

    void run() const;
};

// The vertical pass of a 16-bit plane in floats: slides 32-bit column sums
// by a row (unless `slide` is false) and writes the row's results,
// trunc(sum·full + (leaving + after)·edge + ½) in 16 bits, as PlaneBlur's own
// loop does, for the first values of a row of `n`. Returns how many it did:
// none where the machine has no vector form for it.
int slideWideSums(const std::uint16_t* entering, const std::uint16_t* leaving, const std::uint16_t* after,
                  bool slide, std::int32_t* sums, std::uint16_t* row, int n, float full, float edge);

// Interleaves the first `width` columns of kRows rows of `channels` 16-bit
// values (row r at rows + r·rowStride) into a block as ColumnBlock lays it out.
void interleaveRows(const std::uint16_t* rows, std::ptrdiff_t rowStride, int width, int channels,
                    std::uint16_t* block);

} // namespace platform::detail
