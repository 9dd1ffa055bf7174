#pragma once

// Internal to the raster module: the separable box blur over a plane of
// interleaved channels, shared by the bitmap blur and the glow and shadow filters.

#include "platform/raster/detail/BlurColumns.h"
#include "platform/raster/detail/NarrowBlur.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::detail {

// Blurs a width × height plane of C interleaved channels (1 or 4) of type T
// (uint8_t or uint16_t), edges clamped. rowIn(y) gives row y (width·C values)
// for any y in [0, height). Rows [firstRow, lastRow) and columns
// [firstColumn, lastColumn) are made.
//
// The vertical pass runs first, over whole rows (long, vectorisable loops, no
// transpose), into 16-bit fixed-point intermediates. A block of kRows such
// rows is interleaved column by column, so that the horizontal pass slides
// along all of them at once with sequential loads, and writes the block's
// results back in row order. 8-bit planes rounded to levels take the 16-bit
// integer passes (NarrowColumnSums, NarrowColumns) where their windows fit;
// the rest takes 32-bit sums weighed in floats (BlurColumns). Both passes keep running
// integer sums: the cost does not depend on the radius (beyond filling the
// first window).
template <typename T, int C>
class PlaneBlur {
public:
    static constexpr int kLanes = ColumnBlock::lanesFor(C);
    static constexpr int kRows = kLanes / C;
    // The fixed-point results are in T's units times kScale: 8-bit planes keep
    // 8 fraction bits, 16-bit planes (premultiplied products up to 255·255)
    // already have them.
    static constexpr int kFractionBits = sizeof(T) == 1 ? 8 : 0;
    static constexpr std::int32_t kScale = 1 << kFractionBits;

    PlaneBlur(int width, int height, BlurWindow horizontal, BlurWindow vertical)
        : _width(width)
        , _height(height)
        , _horizontal(horizontal)
        , _vertical(vertical) {}

    // rowOut(y, values) receives row y's (lastColumn − firstColumn)·C results,
    // 16-bit values in T's units times kScale.
    template <typename RowIn, typename RowOut>
    void runFixed(int firstRow, int lastRow, int firstColumn, int lastColumn, RowIn&& rowIn,
                  RowOut&& rowOut) {
        const int outStride = (lastColumn - firstColumn) * C;
        _out.resize(static_cast<std::size_t>(outStride) * kRows);
        BlurColumns columns{{nullptr, _width, C, _horizontal, firstColumn, lastColumn}};
        columns.out = _out.data();
        columns.outStride = outStride;
        runBlocks(
            firstRow, lastRow, rowIn, columns, kFractionBits, [](int, int) { return true; },
            [&](int blockStart, int rows) {
                for (int lane = 0; lane < rows; ++lane)
                    rowOut(blockStart + lane, _out.data() + static_cast<std::size_t>(lane) * outStride);
            });
    }

    // For 8-bit planes: the results rounded to 8-bit levels, written from
    // rowTarget(y) on for row y; each 4-channel pixel is ORed with `orBits`.
    // Once stopped() is true (it is asked before each block of rows is
    // written), the rest is left unwritten.
    template <typename RowIn, typename RowTarget, typename Stopped = bool (*)()>
    void runBytes(int firstRow, int lastRow, int firstColumn, int lastColumn, RowIn&& rowIn,
                  RowTarget&& rowTarget, std::uint32_t orBits = 0, Stopped&& stopped = neverStopped) {
        static_assert(sizeof(T) == 1, "levels are rounded from 8 fraction bits");
        // A short last block's lanes past its rows write here.
        std::vector<std::uint8_t> spare(static_cast<std::size_t>(lastColumn - firstColumn) * C);
        std::uint8_t* targets[kRows];
        auto aimAt = [&](int blockStart, int rows) {
            if (stopped()) return false;
            for (int lane = 0; lane < kRows; ++lane)
                targets[lane] = lane < rows ? rowTarget(blockStart + lane) : spare.data();
            return true;
        };
        auto nothing = [](int, int) {};
        if (NarrowColumns::fits(_horizontal) && (!_vertical.active || NarrowColumnSums::fits(_vertical))) {
            runBlocks(
                firstRow, lastRow, rowIn,
                NarrowColumns{{nullptr, _width, C, _horizontal, firstColumn, lastColumn}, targets, orBits},
                NarrowColumns::fractionBitsFor(_horizontal), aimAt, nothing);
            return;
        }
        BlurColumns columns{{nullptr, _width, C, _horizontal, firstColumn, lastColumn}};
        columns.byteRows = targets;
        columns.orBits = orBits;
        runBlocks(firstRow, lastRow, rowIn, columns, kFractionBits, aimAt, nothing);
    }

    // The same, with rowOut(y, values) receiving floats in T's units.
    template <typename RowIn, typename RowOut>
    void run(int firstRow, int lastRow, int firstColumn, int lastColumn, RowIn&& rowIn, RowOut&& rowOut) {
        std::vector<float> values(static_cast<std::size_t>(lastColumn - firstColumn) * C);
        runFixed(firstRow, lastRow, firstColumn, lastColumn, rowIn, [&](int y, const std::uint16_t* fixed) {
            constexpr float kUnscale = 1.0f / kScale;
            for (std::size_t i = 0; i < values.size(); ++i)
                values[i] = static_cast<float>(fixed[i]) * kUnscale;
            rowOut(y, values.data());
        });
    }

private:
    // The vertical pass for each block of rows, into 16-bit values with
    // `fractionBits` fraction bits, then `columns` (BlurColumns or
    // NarrowColumns) over it; `before(blockStart, rows)` readies the columns'
    // output (or returns false to stop), `after` takes it.
    template <typename RowIn, typename Columns, typename Before, typename After>
    void runBlocks(int firstRow, int lastRow, RowIn&& rowIn, const Columns& columns, int fractionBits,
                   Before&& before, After&& after) {
        const int n = _width * C;
        const int r = _vertical.radius;
        if constexpr (sizeof(T) == 1) {
            if (NarrowColumnSums::fits(_vertical)) {
                NarrowColumnSums sums(n, _vertical, fractionBits);
                for (int d = -r; d <= r; ++d)
                    sums.add(rowIn(clampRow(firstRow + d)));
                forBlocks(firstRow, lastRow, columns, before, after,
                          [&](int y, int count, std::uint16_t* rows) {
                              for (int done = 0; done < count; done += NarrowColumnSums::kMostRows) {
                                  NarrowColumnSums::Step step;
                                  step.rows = std::min(NarrowColumnSums::kMostRows, count - done);
                                  step.slide = y + done != firstRow;
                                  step.entering = rowIn(clampRow(y + done + r));
                                  for (int i = 0; i < step.rows; ++i) {
                                      step.leaving[i] = rowIn(clampRow(y + done + i - r - 1));
                                      step.after[i] = rowIn(clampRow(y + done + i + r + 1));
                                  }
                                  sums.step(step, rows + static_cast<std::ptrdiff_t>(done) * n, n);
                              }
                          });
                return;
            }
        }
        if (_vertical.active) {
            _columnSums.assign(static_cast<std::size_t>(n), 0);
            for (int d = -r; d <= r; ++d)
                addRow(_columnSums.data(), rowIn(clampRow(firstRow + d)), n);
        }
        forBlocks(firstRow, lastRow, columns, before, after,
                  [&](int blockStart, int count, std::uint16_t* rows) {
                      for (int lane = 0; lane < count; ++lane) {
                          const int y = blockStart + lane;
                          std::uint16_t* row = rows + static_cast<std::ptrdiff_t>(lane) * n;
                          if (_vertical.active && y == firstRow)
                              verticalRow<false>(rowIn(clampRow(y + r)), rowIn(clampRow(y - r - 1)),
                                                 rowIn(clampRow(y + r + 1)), row, fractionBits);
                          else if (_vertical.active)
                              verticalRow<true>(rowIn(clampRow(y + r)), rowIn(clampRow(y - r - 1)),
                                                rowIn(clampRow(y + r + 1)), row, fractionBits);
                          else
                              widenRow(rowIn(y), row, fractionBits);
                      }
                  });
    }

    // vertical(blockStart, count, rows) writes the vertical results of the
    // block's `count` rows into `rows`, width·C values a row.
    template <typename Columns, typename Before, typename After, typename Vertical>
    void forBlocks(int firstRow, int lastRow, Columns columns, Before& before, After& after,
                   Vertical&& vertical) {
        const int n = _width * C;
        std::vector<std::uint16_t> block(static_cast<std::size_t>(_width) * kLanes);
        columns.block = block.data();
        std::vector<std::uint16_t> rows(static_cast<std::size_t>(n) * kRows); // the vertical results
        for (int blockStart = firstRow; blockStart < lastRow; blockStart += kRows) {
            const int count = std::min(kRows, lastRow - blockStart);
            vertical(blockStart, count, rows.data());
            // Lanes of a short last block hold earlier rows' values: harmless, never handed out.
            interleaveRows(rows.data(), n, _width, C, block.data());
            if (!before(blockStart, count)) return;
            columns.run();
            after(blockStart, count);
        }
    }

    static bool neverStopped() { return false; }

    int clampRow(int y) const { return std::clamp(y, 0, _height - 1); }

    static void addRow(std::int32_t* __restrict sums, const T* __restrict row, int n) {
        for (int i = 0; i < n; ++i)
            sums[i] += row[i];
    }

    // Slides the column sums to the window of the next row (unless this is the
    // first, whose window is already summed) and writes that row's vertical
    // result into `row`. The row that leaves the window is also the
    // one just before it, which takes the edge weight with the row just after.
    // The results stay below 65536: at most 255·256 for 8-bit planes, 255·255
    // for 16-bit ones.
    template <bool kSlide>
    void verticalRow(const T* __restrict entering, const T* __restrict leaving, const T* __restrict after,
                     std::uint16_t* __restrict row, int fractionBits) {
        std::int32_t* __restrict sums = _columnSums.data();
        const auto scale = static_cast<float>(1 << fractionBits);
        const float full = _vertical.fullWeight * scale;
        const float edge = _vertical.edgeWeight * scale;
        const int n = _width * C;
        int i = 0;
        if constexpr (sizeof(T) == 2)
            i = slideWideSums(entering, leaving, after, kSlide, sums, row, n, full, edge);
        for (; i < n; ++i) {
            std::int32_t sum = sums[i];
            if constexpr (kSlide) {
                sum += static_cast<std::int32_t>(entering[i]) - static_cast<std::int32_t>(leaving[i]);
                sums[i] = sum;
            }
            const float weighted = static_cast<float>(sum) * full;
            const float edges = static_cast<float>(static_cast<std::int32_t>(leaving[i]) + after[i]) * edge;
            row[i] = static_cast<std::uint16_t>(static_cast<std::int32_t>(weighted + edges + 0.5f));
        }
    }

    void widenRow(const T* __restrict in, std::uint16_t* __restrict row, int fractionBits) {
        const int n = _width * C;
        for (int i = 0; i < n; ++i)
            row[i] = static_cast<std::uint16_t>(in[i] << fractionBits);
    }

    int _width;
    int _height;
    BlurWindow _horizontal;
    BlurWindow _vertical;
    std::vector<std::int32_t> _columnSums;
    std::vector<std::uint16_t> _out;
};

} // namespace platform::detail
