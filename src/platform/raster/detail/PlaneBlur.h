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
// [firstColumn, lastColumn) as floats in T's units, for rows [firstRow, lastRow).
//
// The vertical pass runs first, over whole rows (long, vectorisable loops, no
// transpose), into one row of fixed-point intermediates; the horizontal pass then
// slides along that row. Both keep running integer sums, so the cost does not
// depend on the radius (beyond filling the first window).
template <typename T, int C>
class PlaneBlur {
public:
    PlaneBlur(int width, int height, BlurWindow horizontal, BlurWindow vertical)
        : _width(width)
        , _height(height)
        , _horizontal(horizontal)
        , _vertical(vertical)
        , _columnSums(static_cast<std::size_t>(width) * C)
        , _middle(static_cast<std::size_t>(width) * C)
        , _out(static_cast<std::size_t>(width) * C) {}

    template <typename RowIn, typename RowOut>
    void run(int firstRow, int lastRow, int firstColumn, int lastColumn, RowIn&& rowIn, RowOut&& rowOut) {
        const int n = _width * C;
        std::int32_t* __restrict sums = _columnSums.data();
        std::int32_t* __restrict middle = _middle.data();
        const int r = _vertical.radius;
        if (_vertical.active) {
            std::fill(sums, sums + n, 0);
            for (int d = -r; d <= r; ++d)
                addRow(sums, rowIn(clampRow(firstRow + d)), n);
        }
        for (int y = firstRow; y < lastRow; ++y) {
            if (_vertical.active) {
                if (y > firstRow) slideRow(sums, rowIn(clampRow(y + r)), rowIn(clampRow(y - r - 1)), n);
                verticalRow(sums, rowIn(clampRow(y - r - 1)), rowIn(clampRow(y + r + 1)), middle, n);
            } else {
                const T* __restrict in = rowIn(y);
                for (int i = 0; i < n; ++i)
                    middle[i] = static_cast<std::int32_t>(in[i]) * kScale;
            }
            horizontalRow(firstColumn, lastColumn);
            rowOut(y, static_cast<const float*>(_out.data()));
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
    static void slideRow(std::int32_t* __restrict sums, const T* __restrict entering,
                         const T* __restrict leaving, int n) {
        for (int i = 0; i < n; ++i)
            sums[i] += static_cast<std::int32_t>(entering[i]) - static_cast<std::int32_t>(leaving[i]);
    }
    void verticalRow(const std::int32_t* __restrict sums, const T* __restrict before,
                     const T* __restrict after, std::int32_t* __restrict middle, int n) const {
        const float full = _vertical.fullWeight * kScale;
        const float edge = _vertical.edgeWeight * kScale;
        for (int i = 0; i < n; ++i) {
            const float v = static_cast<float>(sums[i]) * full +
                            static_cast<float>(static_cast<std::int32_t>(before[i]) + after[i]) * edge;
            middle[i] = static_cast<std::int32_t>(v + 0.5f);
        }
    }

    void horizontalRow(int firstColumn, int lastColumn) {
        const std::int32_t* __restrict middle = _middle.data();
        float* __restrict out = _out.data();
        constexpr float kUnscale = 1.0f / kScale;
        if (!_horizontal.active) {
            for (int i = firstColumn * C; i < lastColumn * C; ++i)
                out[i - firstColumn * C] = middle[i] * kUnscale;
            return;
        }
        const int r = _horizontal.radius;
        const float full = _horizontal.fullWeight * kUnscale;
        const float edge = _horizontal.edgeWeight * kUnscale;
        std::int32_t sum[C] = {};
        for (int d = -r; d <= r; ++d)
            for (int c = 0; c < C; ++c)
                sum[c] += middle[clampColumn(firstColumn + d) * C + c];
        // Columns whose whole window lies inside the row need no clamping.
        const int safeFirst = std::clamp(r + 1, firstColumn, lastColumn);
        const int safeLast = std::clamp(_width - r - 1, safeFirst, lastColumn);
        auto step = [&](int x, int entering, int leaving, int before, int after) {
            if (x > firstColumn)
                for (int c = 0; c < C; ++c)
                    sum[c] += middle[entering * C + c] - middle[leaving * C + c];
            float* o = out + (x - firstColumn) * C;
            for (int c = 0; c < C; ++c)
                o[c] = static_cast<float>(sum[c]) * full +
                       static_cast<float>(middle[before * C + c] + middle[after * C + c]) * edge;
        };
        auto clamped = [&](int x) {
            step(x, clampColumn(x + r), clampColumn(x - r - 1), clampColumn(x - r - 1),
                 clampColumn(x + r + 1));
        };
        for (int x = firstColumn; x < safeFirst; ++x)
            clamped(x);
        for (int x = safeFirst; x < safeLast; ++x)
            step(x, x + r, x - r - 1, x - r - 1, x + r + 1);
        for (int x = safeLast; x < lastColumn; ++x)
            clamped(x);
    }

    int _width;
    int _height;
    BlurWindow _horizontal;
    BlurWindow _vertical;
    std::vector<std::int32_t> _columnSums;
    std::vector<std::int32_t> _middle;
    std::vector<float> _out;
};

} // namespace platform::detail
