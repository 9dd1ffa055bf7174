#pragma once

// Internal to the raster module: large kernels split their rows over the cores.

#include "platform/core/ParallelBands.h"

#include <cstdint>

namespace platform::detail {

// Below this many pixels a kernel runs on the calling thread alone: the
// threads' start-up would cost more than they save.
constexpr std::int64_t kParallelPixels = 1'000'000;
constexpr int kMinRowsPerBand = 64;

// Runs fn(firstRow, lastRow) over the rows [0, rows) of a picture of `pixels`
// pixels: in bands on up to `threads` threads (0: one per core) once the
// picture is large, else in one call. Each band must depend on nothing another
// band writes.
template <typename Fn>
void forRowBands(std::int64_t pixels, int rows, int threads, Fn&& fn) {
    const int bands = pixels > kParallelPixels ? ParallelBands::bandCount(rows, kMinRowsPerBand, threads) : 1;
    ParallelBands::run(bands, rows, [&](int, std::int64_t first, std::int64_t last) {
        fn(static_cast<int>(first), static_cast<int>(last));
    });
}

} // namespace platform::detail
