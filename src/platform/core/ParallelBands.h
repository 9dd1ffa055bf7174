#pragma once

#include <algorithm>
#ifdef __linux__
#include <sched.h>
#endif
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace platform {

// Cuts work of `size` units into at most `maxBands` bands of at least
// `minUnits` units each (one band when the work is small), and runs
// fn(band, first, last) for each on its own thread, the calling thread taking
// the first band. Returns once every band is done. Bands are as even as the
// units allow and always in order: band b covers [first, last) with
// first = size·b / bands.
//
// `maxBands` of 0 means one band per core. Threads are started per call: the
// work this is meant for (a few milliseconds and up) dwarfs their start-up.
// An exception thrown by a band is rethrown here once all bands have ended
// (the first band's when several throw).
class ParallelBands {
public:
    // The cores this process may run on (taskset and cgroups narrow them).
    static int cores() {
#ifdef __linux__
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
        return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    }

    static int bandCount(std::int64_t size, std::int64_t minUnits, int maxBands) {
        const int most = std::clamp(maxBands > 0 ? maxBands : cores(), 1, 64);
        return static_cast<int>(
            std::clamp<std::int64_t>(size / std::max<std::int64_t>(minUnits, 1), 1, most));
    }

    static std::int64_t bandStart(std::int64_t size, int band, int bands) {
        return size * band / bands;
    }

    template <typename Fn>
    static void run(int bands, std::int64_t size, Fn&& fn) {
        if (bands <= 1) {
            fn(0, std::int64_t{0}, size);
            return;
        }
        std::vector<std::exception_ptr> errors(static_cast<std::size_t>(bands));
        {
            std::vector<std::jthread> workers;
            workers.reserve(static_cast<std::size_t>(bands - 1));
            for (int b = 1; b < bands; ++b)
                workers.emplace_back([&fn, &errors, b, bands, size] {
                    try {
                        fn(b, bandStart(size, b, bands), bandStart(size, b + 1, bands));
                    } catch (...) {
                        errors[static_cast<std::size_t>(b)] = std::current_exception();
                    }
                });
            try {
                fn(0, std::int64_t{0}, bandStart(size, 1, bands));
            } catch (...) {
                errors[0] = std::current_exception();
            }
        }
        for (const auto& error : errors)
            if (error) std::rethrow_exception(error);
    }
};

} // namespace platform
