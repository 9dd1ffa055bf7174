#pragma once

// Internal to the raster module: the separable box blur over a plane of
// interleaved channels, shared by the bitmap blur and the glow and shadow filters.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace platform::detail {

// The averaging window of one direction, for an amount `a` (the window's width
// in pixels, centred): taps at |d| ≤ radius weigh 1/a each, the two taps at
// |d| = radius + 1 weigh the fraction of them the window covers, over a.
struct BlurWindow {
    int radius = 0;
    float fullWeight = 1.0f;
    float edgeWeight = 0.0f;
    bool active = false; // false: the identity, no pass at all

    // `extent` is the picture's size in this direction; larger amounts are cut to it.
    static BlurWindow forAmount(float amount, int extent) {
        if (!(amount >= 1.0f) || extent <= 1) return {};
        const float a = std::min(amount, static_cast<float>(extent));
        const float reach = a * 0.5f - 0.5f; // how far the window reaches past the centre pixel
        int radius = static_cast<int>(std::floor(reach));
        int edge = static_cast<int>(std::lround((reach - static_cast<float>(radius)) * 256.0f));
        if (edge == 256) {
            ++radius;
            edge = 0;
        }
        if (radius == 0 && edge == 0) return {};
        // The weights are taken from the quantised window, so they sum to 1 exactly
        // (up to float rounding) and a uniform picture stays uniform.
        const float total = static_cast<float>((2 * radius + 1) * 256 + 2 * edge);
        return {radius, 256.0f / total, static_cast<float>(edge) / total, true};
    }
};

// Blurs a width × height plane of C interleaved channels of type T (uint8_t or
// uint16_t), edges clamped. rowIn(y) gives row y (width·C values) for any y in
// [0, height); rowOut(y, values) receives the result of row y for the columns
// [firstColumn, lastColumn), (lastColumn − firstColumn)·C floats in T's units.
// Rows [firstRow, lastRow) are made.
//
// The vertical pass runs first, over whole rows (long, vectorisable loops, no
// transpose), into fixed-point intermediates. kRows such rows are interleaved
// column by column, so the horizontal pass slides along all of them at once,
// kRows·C lanes wide, which the compiler vectorises like the vertical pass,
// and writes each row's results back in row order.
// Both passes keep running integer sums: the cost does not depend on the radius
// (beyond filling the first window).
template <typename T, int C>
class PlaneBlur {
public:
    static constexpr int kRows = C == 1 ? 16 : 8;
    static constexpr int kLanes = kRows * C;

    PlaneBlur(int width, int height, BlurWindow horizontal, BlurWindow vertical)
        : _width(width)
        , _height(height)
        , _horizontal(horizontal)
        , _vertical(vertical)
        , _columnSums(static_cast<std::size_t>(width) * C)
        , _block(static_cast<std::size_t>(width) * kLanes)
        , _out(static_cast<std::size_t>(width) * kLanes) {}

    // Where row `lane` of a block keeps its results.
    const float* outRow(int lane) const { return _out.data() + static_cast<std::size_t>(lane) * _width * C; }

    template <typename RowIn, typename RowOut>
    void run(int firstRow, int lastRow, int firstColumn, int lastColumn, RowIn&& rowIn, RowOut&& rowOut) {
        const int n = _width * C;
        const int r = _vertical.radius;
        if (_vertical.active) {
            std::fill(_columnSums.begin(), _columnSums.end(), 0);
            for (int d = -r; d <= r; ++d)
                addRow(_columnSums.data(), rowIn(clampRow(firstRow + d)), n);
        }
        for (int blockStart = firstRow; blockStart < lastRow; blockStart += kRows) {
            const int rows = std::min(kRows, lastRow - blockStart);
            for (int lane = 0; lane < rows; ++lane) {
                const int y = blockStart + lane;
                if (_vertical.active && y == firstRow)
                    verticalRow<false>(rowIn(clampRow(y + r)), rowIn(clampRow(y - r - 1)),
                                       rowIn(clampRow(y + r + 1)), lane);
                else if (_vertical.active)
                    verticalRow<true>(rowIn(clampRow(y + r)), rowIn(clampRow(y - r - 1)),
                                      rowIn(clampRow(y + r + 1)), lane);
                else
                    widenRow(rowIn(y), lane);
            }
            // Lanes of a short last block hold earlier rows' values: harmless, never read out.
            horizontalBlock(firstColumn, lastColumn);
            for (int lane = 0; lane < rows; ++lane)
                rowOut(blockStart + lane, outRow(lane));
        }
    }

private:
    // Intermediates keep 8 fraction bits for 8-bit planes; 16-bit planes (premultiplied
    // products up to 255·255) already have them.
    static constexpr std::int32_t kScale = sizeof(T) == 1 ? 256 : 1;

    int clampRow(int y) const { return std::clamp(y, 0, _height - 1); }
    int clampColumn(int x) const { return std::clamp(x, 0, _width - 1); }

    static void addRow(std::int32_t* __restrict sums, const T* __restrict row, int n) {
        for (int i = 0; i < n; ++i)
            sums[i] += row[i];
    }

    // Slides the column sums to the window of the next row (unless this is the
    // first, whose window is already summed) and writes that row's vertical
    // result into its lane of the block. The row that leaves the window is also
    // the one just before it, which takes the edge weight with the row just after.
    template <bool kSlide>
    void verticalRow(const T* __restrict entering, const T* __restrict leaving, const T* __restrict after,
                     int lane) {
        std::int32_t* __restrict sums = _columnSums.data();
        std::int32_t* __restrict block = _block.data() + lane * C;
        const float full = _vertical.fullWeight * kScale;
        const float edge = _vertical.edgeWeight * kScale;
        for (int x = 0; x < _width; ++x) {
            for (int c = 0; c < C; ++c) {
                const int i = x * C + c;
                std::int32_t sum = sums[i];
                if constexpr (kSlide) {
                    sum += static_cast<std::int32_t>(entering[i]) - static_cast<std::int32_t>(leaving[i]);
                    sums[i] = sum;
                }
                const float v = static_cast<float>(sum) * full +
                                static_cast<float>(static_cast<std::int32_t>(leaving[i]) + after[i]) * edge;
                block[x * kLanes + c] = static_cast<std::int32_t>(v + 0.5f);
            }
        }
    }

    void widenRow(const T* __restrict in, int lane) {
        std::int32_t* __restrict block = _block.data() + lane * C;
        for (int x = 0; x < _width; ++x)
            for (int c = 0; c < C; ++c)
                block[x * kLanes + c] = static_cast<std::int32_t>(in[x * C + c]) * kScale;
    }

    // Stores the kLanes results of one column into the rows of the block.
    void storeColumn(int k, const float* values) {
        float* out = _out.data() + static_cast<std::size_t>(k) * C;
        const std::size_t rowStride = static_cast<std::size_t>(_width) * C;
        for (int lane = 0; lane < kRows; ++lane)
            for (int c = 0; c < C; ++c)
                out[lane * rowStride + c] = values[lane * C + c];
    }

    void horizontalBlock(int firstColumn, int lastColumn) {
        const std::int32_t* __restrict block = _block.data();
        constexpr float kUnscale = 1.0f / kScale;
        float values[kLanes];
        if (!_horizontal.active) {
            for (int x = firstColumn; x < lastColumn; ++x) {
                for (int l = 0; l < kLanes; ++l)
                    values[l] = static_cast<float>(block[x * kLanes + l]) * kUnscale;
                storeColumn(x - firstColumn, values);
            }
            return;
        }
        const int r = _horizontal.radius;
        const float full = _horizontal.fullWeight * kUnscale;
        const float edge = _horizontal.edgeWeight * kUnscale;
        std::int32_t sum[kLanes] = {};
        for (int d = -r; d <= r; ++d) {
            const std::int32_t* column = block + clampColumn(firstColumn + d) * kLanes;
            for (int l = 0; l < kLanes; ++l)
                sum[l] += column[l];
        }
        auto finish = [&](int x, const std::int32_t* before, const std::int32_t* after) {
            for (int l = 0; l < kLanes; ++l)
                values[l] =
                    static_cast<float>(sum[l]) * full + static_cast<float>(before[l] + after[l]) * edge;
            storeColumn(x - firstColumn, values);
        };
        auto slide = [&](const std::int32_t* entering, const std::int32_t* leaving) {
            for (int l = 0; l < kLanes; ++l)
                sum[l] += entering[l] - leaving[l];
        };
        auto clamped = [&](int x) { return block + clampColumn(x) * kLanes; };
        auto inside = [&](int x) { return block + x * kLanes; };

        // The first column's window is summed above; each later column slides it
        // by one. Columns whose whole window lies inside the row need no clamping.
        if (firstColumn >= lastColumn) return;
        finish(firstColumn, clamped(firstColumn - r - 1), clamped(firstColumn + r + 1));
        const int safeFirst = std::clamp(r + 1, firstColumn + 1, lastColumn);
        const int safeLast = std::clamp(_width - r - 1, safeFirst, lastColumn);
        for (int x = firstColumn + 1; x < safeFirst; ++x) {
            slide(clamped(x + r), clamped(x - r - 1));
            finish(x, clamped(x - r - 1), clamped(x + r + 1));
        }
        for (int x = safeFirst; x < safeLast; ++x) {
            slide(inside(x + r), inside(x - r - 1));
            finish(x, inside(x - r - 1), inside(x + r + 1));
        }
        for (int x = safeLast; x < lastColumn; ++x) {
            slide(clamped(x + r), clamped(x - r - 1));
            finish(x, clamped(x - r - 1), clamped(x + r + 1));
        }
    }

    int _width;
    int _height;
    BlurWindow _horizontal;
    BlurWindow _vertical;
    std::vector<std::int32_t> _columnSums;
    std::vector<std::int32_t> _block;
    std::vector<float> _out;
};

} // namespace platform::detail
