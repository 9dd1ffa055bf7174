#pragma once

// Internal to the raster module: the steps of a resample that a shrink made
// all at once and one made as the rows arrive share, so that both give the
// same bytes.

#include <cstdint>
#include <vector>

namespace platform::detail {

// A larger whole factor would overflow the box sums' normalisation; a shrink
// beyond it runs in two steps.
inline constexpr int kMaxBoxFactor = 256;

// How one direction of the target takes the source: the whole factor of the box
// reduction, and for every target pixel the two reduced pixels it lies between
// with the weight of the second, in 1/256.
struct Axis {
    int factor = 1;
    int reduced = 1; // the reduced picture's extent: ⌈source / factor⌉
    std::vector<int> first;
    std::vector<int> second;
    std::vector<std::uint32_t> weight;
    // 256 − weight and weight, four times over for a pixel's channels, with
    // one entry beyond the last so that pixels can be taken two at a time.
    std::vector<std::uint16_t> keepLanes;
    std::vector<std::uint16_t> weightLanes;

    static Axis between(int source, int target);
    // Whether the target is the box reduction itself: the source a whole
    // multiple of the target, so every target pixel is one reduced pixel.
    bool isWhole() const;
};

// Reduced row `index` of the box reduction, in 8.8 fixed point: the mean of
// each `across.factor` × `count` block of the `count` source rows from
// `first` on, `stride` pixels apart, each `width` pixels long. `sums` holds
// `width` × 4 values.
void reduceRows(const std::uint32_t* first, std::ptrdiff_t stride, int count, int width, const Axis& across,
                std::uint16_t* sums, std::uint16_t* out);

// One target row: reduced rows `top` and `bottom` mixed by `weight` (in 1/256
// towards `bottom`), then sampled along `across` into `target.width` pixels.
// `mixed` holds across.reduced × 4 bytes, `lanes` (target width + 1) × 4
// values.
void sampleRow(const std::uint16_t* top, const std::uint16_t* bottom, std::uint32_t weight,
               const Axis& across, int targetWidth, std::uint8_t* mixed, std::uint16_t* lanes,
               std::uint32_t* out);

// What sampleRow() makes of reduced row `row` when the rows' weight is 0 and
// `across` takes every reduced pixel as it is (isWhole()): the row rounded
// to bytes, `count` values.
void narrowRow(const std::uint16_t* row, int count, std::uint8_t* out);

} // namespace platform::detail
