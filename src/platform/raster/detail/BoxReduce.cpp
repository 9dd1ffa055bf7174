#include "platform/raster/detail/BoxReduce.h"

#include "platform/core/SimdClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::detail {
namespace {

// 2^24 / count: a box sum times it, shifted right by 16, is the mean in 8.8
// fixed point. Sums reach 255 × count, so the product stays within 32 bits.
std::uint32_t meanMultiplier(int count) {
    return static_cast<std::uint32_t>((std::uint32_t{1} << 24) / static_cast<std::uint32_t>(count));
}

// Adds the bytes of `count` rows, `bytes` each, into `sums`. At most
// kMaxBoxFactor rows, so every sum fits 16 bits.
HUVELA_VECTOR_CLONES void sumRows(const std::uint8_t* __restrict row, std::ptrdiff_t rowBytes, int count,
                                  int bytes, std::uint16_t* __restrict sums) {
    for (int i = 0; i < bytes; ++i)
        sums[i] = row[i];
    for (int r = 1; r < count; ++r) {
        const std::uint8_t* __restrict next = row + r * rowBytes;
        for (int i = 0; i < bytes; ++i)
            sums[i] = static_cast<std::uint16_t>(sums[i] + next[i]);
    }
}

// A row of bytes as 8.8 values.
HUVELA_VECTOR_CLONES void widenRow(const std::uint8_t* __restrict row, int bytes,
                                   std::uint16_t* __restrict out) {
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint16_t>(row[i] << 8);
}

// Sums `Factor` neighbouring pixels of `sums` (4 channels each) into one and
// scales the sum to its mean in 8.8 fixed point. Factor 0 takes `factor`.
template <int Factor>
HUVELA_VECTOR_CLONES void meanColumns(const std::uint16_t* __restrict sums, int blocks, int factor,
                                      std::uint32_t multiplier, std::uint16_t* __restrict out) {
    const int k = Factor > 0 ? Factor : factor;
    for (int b = 0; b < blocks; ++b) {
        const std::uint16_t* block = sums + static_cast<std::ptrdiff_t>(b) * k * 4;
        std::uint32_t total[4] = {0, 0, 0, 0};
        for (int t = 0; t < k; ++t)
            for (int c = 0; c < 4; ++c)
                total[c] += block[t * 4 + c];
        for (int c = 0; c < 4; ++c)
            out[b * 4 + c] = static_cast<std::uint16_t>((total[c] * multiplier) >> 16);
    }
}

// Mixes two rows of 8.8 values, top × (256 − w) + bottom × w, rounded to bytes:
// the step across then works on 16-bit lanes.
HUVELA_VECTOR_CLONES void mixRows(const std::uint16_t* __restrict top, const std::uint16_t* __restrict bottom,
                                  std::uint32_t w, int count, std::uint8_t* __restrict out) {
    const std::uint32_t keep = 256 - w;
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>((top[i] * keep + bottom[i] * w + 32768) >> 16);
}

// One target row from a mixed row of bytes, sampled between the two columns of
// each target pixel, two pixels at a time in 16-bit lanes; then narrowed to
// bytes in a loop of its own, which vectorises where a narrowing per pixel
// would not. `lanes` holds count + 1 pixels.
HUVELA_VECTOR_CLONES void sampleColumns(const std::uint8_t* __restrict mixed, const Axis& axis, int count,
                                        std::uint16_t* __restrict lanes, std::uint8_t* __restrict out) {
    using Bytes = std::uint8_t __attribute__((vector_size(8)));
    using Lanes = std::uint16_t __attribute__((vector_size(16)));
    const int* first = axis.first.data();
    const int* second = axis.second.data();
    for (int x = 0; x < count; x += 2) {
        Bytes a, b;
        std::memcpy(&a, mixed + first[x] * 4, 4);
        std::memcpy(reinterpret_cast<std::uint8_t*>(&a) + 4, mixed + first[x + 1] * 4, 4);
        std::memcpy(&b, mixed + second[x] * 4, 4);
        std::memcpy(reinterpret_cast<std::uint8_t*>(&b) + 4, mixed + second[x + 1] * 4, 4);
        Lanes keep, w;
        std::memcpy(&keep, axis.keepLanes.data() + x * 4, sizeof keep);
        std::memcpy(&w, axis.weightLanes.data() + x * 4, sizeof w);
        const Lanes pixels =
            (__builtin_convertvector(a, Lanes) * keep + __builtin_convertvector(b, Lanes) * w + 128) >> 8;
        std::memcpy(lanes + x * 4, &pixels, sizeof pixels);
    }
    for (int i = 0; i < count * 4; ++i)
        out[i] = static_cast<std::uint8_t>(lanes[i]);
}

HUVELA_VECTOR_CLONES void narrowValues(const std::uint16_t* __restrict row, int count,
                                       std::uint8_t* __restrict out) {
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>((row[i] + 128) >> 8);
}

} // namespace

bool Axis::isWhole() const {
    const auto target = static_cast<int>(weight.size()) - 1;
    if (target != reduced) return false;
    for (int i = 0; i < target; ++i)
        if (first[static_cast<std::size_t>(i)] != i || weight[static_cast<std::size_t>(i)] != 0) return false;
    return true;
}

void narrowRow(const std::uint16_t* row, int count, std::uint8_t* out) {
    // (v × 256 + 32768) >> 16 across the rows, then (m × 256 + 128) >> 8 along
    // them, is (v + 128) >> 8.
    narrowValues(row, count, out);
}

Axis Axis::between(int source, int target) {
    Axis axis;
    axis.factor = std::clamp(source / target, 1, kMaxBoxFactor);
    axis.reduced = (source + axis.factor - 1) / axis.factor;
    axis.first.resize(target);
    axis.second.resize(target);
    axis.weight.resize(target);
    const double step = static_cast<double>(source) / target / axis.factor;
    const double last = axis.reduced - 1;
    for (int i = 0; i < target; ++i) {
        // The target pixel's centre, in the reduced picture's pixel coordinates.
        const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, last);
        int low = static_cast<int>(at);
        auto w = static_cast<std::uint32_t>(std::lround((at - low) * 256));
        if (w == 256) {
            ++low;
            w = 0;
        }
        axis.first[i] = low;
        axis.second[i] = std::min(low + 1, axis.reduced - 1);
        axis.weight[i] = w;
    }
    axis.first.push_back(axis.first.back());
    axis.second.push_back(axis.second.back());
    axis.weight.push_back(axis.weight.back());
    for (const std::uint32_t w : axis.weight)
        for (int c = 0; c < 4; ++c) {
            axis.keepLanes.push_back(static_cast<std::uint16_t>(256 - w));
            axis.weightLanes.push_back(static_cast<std::uint16_t>(w));
        }
    return axis;
}

void reduceRows(const std::uint32_t* first, std::ptrdiff_t stride, int count, int width, const Axis& across,
                std::uint16_t* sums, std::uint16_t* out) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(first);
    const int k = across.factor;
    if (k == 1 && count == 1) { // nothing to average: the row itself, in 8.8
        widenRow(bytes, width * 4, out);
        return;
    }
    sumRows(bytes, stride * 4, count, width * 4, sums);

    const int whole = width / k;
    const std::uint32_t multiplier = meanMultiplier(k * count);
    if (k == 1)
        meanColumns<1>(sums, whole, k, multiplier, out);
    else if (k == 2)
        meanColumns<2>(sums, whole, k, multiplier, out);
    else
        meanColumns<0>(sums, whole, k, multiplier, out);
    // A last block that the source's width cuts short averages what it has.
    if (const int rest = width - whole * k; rest > 0)
        meanColumns<0>(sums + std::ptrdiff_t{whole} * k * 4, 1, rest, meanMultiplier(rest * count),
                       out + std::ptrdiff_t{whole} * 4);
}

void sampleRow(const std::uint16_t* top, const std::uint16_t* bottom, std::uint32_t weight,
               const Axis& across, int targetWidth, std::uint8_t* mixed, std::uint16_t* lanes,
               std::uint32_t* out) {
    mixRows(top, bottom, weight, across.reduced * 4, mixed);
    sampleColumns(mixed, across, targetWidth, lanes, reinterpret_cast<std::uint8_t*>(out));
}

} // namespace platform::detail
