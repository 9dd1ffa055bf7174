#pragma once

#include "platform/core/WorkerPool.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

namespace platform {

// Cuts work of `size` units into at most `maxBands` bands of at least
// `minUnits` units each (one band when the work is small), and runs
// fn(band, first, last) for each on the process's worker pool, the calling
// thread taking bands too. Returns once every band is done. Bands are as even
// as the units allow and always in order: band b covers [first, last) with
// first = size·b / bands, whichever thread runs it, so the result of work
// that depends only on its band does not depend on the thread count.
//
// `maxBands` of 0 means one band per core. A band may itself run parallel
// work: that runs on the band's own thread (see WorkerPool). An exception
// thrown by a band is rethrown here once all bands have ended (the first
// band's when several throw).
class ParallelBands {
public:
    // The cores this process may run on (taskset and cgroups narrow them).
    static int cores() { return WorkerPool::cores(); }

    static int bandCount(std::int64_t size, std::int64_t minUnits, int maxBands) {
        const int most = std::clamp(maxBands > 0 ? maxBands : cores(), 1, 64);
        return static_cast<int>(
            std::clamp<std::int64_t>(size / std::max<std::int64_t>(minUnits, 1), 1, most));
    }

    static std::int64_t bandStart(std::int64_t size, int band, int bands) { return size * band / bands; }

    template <typename Fn>
    static void run(int bands, std::int64_t size, Fn&& fn) {
        if (bands <= 1) {
            fn(0, std::int64_t{0}, size);
            return;
        }
        struct Work {
            Fn& fn;
            int bands;
            std::int64_t size;
            std::vector<std::exception_ptr> errors;
        } work{fn, bands, size, std::vector<std::exception_ptr>(static_cast<std::size_t>(bands))};
        WorkerPool::shared().run(
            bands,
            [](void* context, int band) {
                auto& w = *static_cast<Work*>(context);
                try {
                    w.fn(band, bandStart(w.size, band, w.bands), bandStart(w.size, band + 1, w.bands));
                } catch (...) {
                    w.errors[static_cast<std::size_t>(band)] = std::current_exception();
                }
            },
            &work);
        for (const auto& error : work.errors)
            if (error) std::rethrow_exception(error);
    }
};

} // namespace platform
