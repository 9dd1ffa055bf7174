#include "platform/core/ParallelBands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace platform;

namespace {

// Every unit lands in exactly one band, bands are in order and as even as the
// units allow, and the band count respects both limits.
TEST(ParallelBands, BandsCoverTheWorkOnceInOrder) {
    struct Case {
        std::int64_t size, minUnits;
        int maxBands, expectedBands;
    };
    for (const Case& c : {Case{0, 1, 4, 1}, Case{10, 1, 4, 4}, Case{10, 4, 8, 2}, Case{1000, 64, 3, 3},
                          Case{7, 100, 8, 1}, Case{65, 1, 200, 64}}) {
        const int bands = ParallelBands::bandCount(c.size, c.minUnits, c.maxBands);
        EXPECT_EQ(bands, c.expectedBands) << c.size << " " << c.minUnits << " " << c.maxBands;
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(c.size));
        std::vector<std::pair<std::int64_t, std::int64_t>> ranges(static_cast<std::size_t>(bands));
        ParallelBands::run(bands, c.size, [&](int band, std::int64_t first, std::int64_t last) {
            ranges[static_cast<std::size_t>(band)] = {first, last};
            for (std::int64_t i = first; i < last; ++i)
                ++hits[static_cast<std::size_t>(i)];
        });
        for (const auto& hit : hits)
            ASSERT_EQ(hit.load(), 1);
        for (int b = 0; b < bands; ++b) {
            EXPECT_EQ(ranges[static_cast<std::size_t>(b)].first, c.size * b / bands);
            EXPECT_EQ(ranges[static_cast<std::size_t>(b)].second, c.size * (b + 1) / bands);
        }
    }
    EXPECT_GE(ParallelBands::cores(), 1);
}

// A band that throws (say, out of memory) is reported on the calling thread
// after all bands have ended, not by ending the process.
TEST(ParallelBands, AnExceptionInABandReachesTheCaller) {
    std::atomic<int> finished{0};
    EXPECT_THROW(ParallelBands::run(4, 400,
                                    [&](int band, std::int64_t, std::int64_t) {
                                        if (band == 2) throw std::runtime_error("band 2");
                                        ++finished;
                                    }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 3);
}

} // namespace
