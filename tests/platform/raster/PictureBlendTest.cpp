#include "platform/raster/PictureBlend.h"

#include "platform/raster/detail/SimdSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Premultiplied noise, a quarter of it clear; opaque noise when asked.
std::vector<std::uint32_t> noise(int count, std::uint32_t seed, bool opaque) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(count));
    for (auto& pixel : pixels) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t alpha = opaque ? 255 : (seed >> 24) % 4 == 0 ? 0 : (seed >> 24);
        const auto channel = [&](int shift) { return ((seed >> shift) & 0xFF) * alpha / 255; };
        pixel = alpha << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
    }
    return pixels;
}

// Noise in runs of 3 to 17 pixels that are all clear, all opaque or mixed,
// as a masked picture is: the vector forms skip and copy whole registers.
std::vector<std::uint32_t> patches(int count, std::uint32_t seed) {
    std::vector<std::uint32_t> pixels = noise(count, seed, false);
    for (int start = 0; start < count;) {
        seed = seed * 1664525u + 1013904223u;
        const int length = 3 + static_cast<int>((seed >> 8) % 15);
        const std::uint32_t kind = (seed >> 24) % 3;
        for (int i = start; i < std::min(count, start + length); ++i) {
            auto& pixel = pixels[static_cast<std::size_t>(i)];
            if (kind == 0) pixel = 0;
            if (kind == 1) pixel |= 0xFF000000u;
        }
        start += length;
    }
    return pixels;
}

// Positions from `start` by `step` (16.16), `count` of them.
std::vector<std::int32_t> steps(std::int32_t start, std::int32_t step, int count) {
    std::vector<std::int32_t> positions(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        positions[static_cast<std::size_t>(i)] = start + i * step;
    return positions;
}

// The bytes a draw gives on each instruction set, from the portable forms up.
std::vector<std::vector<std::uint32_t>> eachForm(const std::vector<std::uint32_t>& start,
                                                 const std::function<void(std::uint32_t*)>& draw) {
    std::vector<std::vector<std::uint32_t>> results;
    for (detail::VectorLevel level :
         {detail::VectorLevel::portable, detail::VectorLevel::avx2, detail::VectorLevel::avx512}) {
        detail::vectorCeiling() = level;
        std::vector<std::uint32_t> target = start;
        draw(target.data());
        results.push_back(std::move(target));
    }
    detail::vectorCeiling() = detail::VectorLevel::avx512;
    return results;
}

void expectAlike(const std::vector<std::vector<std::uint32_t>>& results, const std::string& what) {
    EXPECT_EQ(results[1], results[0]) << what << ", AVX2";
    EXPECT_EQ(results[2], results[0]) << what << ", AVX-512";
}

// Where the machine has vector forms, each gives the portable form's bytes:
// translucent and opaque pictures at every opacity kind, widths with and
// without a remainder, samples beyond every edge of the source, near and far apart.
TEST(PictureBlend, PortableKernelsGiveTheVectorKernelsBytes) {
    struct Case {
        int sourceWidth, sourceHeight, width, height;
        std::int32_t columnStart, columnStep, rowStart, rowStep;
    };
    const Case cases[] = {
        {23, 17, 61, 40, -40000, 24000, -30000, 30000}, // enlarged, from before the first pixel
        {64, 9, 37, 5, 20000, 110000, 0, 140000},       // shrunk, running past the last
        {5, 5, 8, 3, -200000, 65536, 300000, 0},        // wholly left of the source, rows below it
        {300, 2, 203, 4, 12345, 96000, -70000, 40000},  // long rows
        {1, 1, 9, 2, 0, 7000, 0, 7000},                 // one pixel
        {90, 4, 29, 3, 5000, 200000, 0, 65536},         // shrunk to a third: samples too far apart to pick
    };
    std::uint32_t seed = 11;
    for (const Case& c : cases)
        for (bool opaque : {false, true})
            for (int opacity : {255, 191, 1, 0}) {
                const auto source = noise(c.sourceWidth * c.sourceHeight, ++seed, opaque);
                const auto under = noise(c.width * c.height, ++seed, false);
                const auto columns = steps(c.columnStart, c.columnStep, c.width);
                const auto rows = steps(c.rowStart, c.rowStep, c.height);
                const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) +
                                         (opaque ? " opaque" : "") + " at " + std::to_string(opacity);
                expectAlike(eachForm(under,
                                     [&](std::uint32_t* target) {
                                         blendBilinear(
                                             {source.data(), c.sourceWidth, c.sourceHeight, c.sourceWidth},
                                             columns.data(), rows.data(),
                                             {target, c.width, c.height, c.width}, opacity, opaque);
                                     }),
                            "bilinear " + what);
                // The same positions, taken to the nearest pixel within the source.
                const auto nearest = [](std::vector<std::int32_t> positions, int size) {
                    for (auto& position : positions)
                        position = std::clamp(position >> 16, 0, size - 1);
                    return positions;
                };
                const auto pickedColumns = nearest(columns, c.sourceWidth);
                const auto pickedRows = nearest(rows, c.sourceHeight);
                if (!opaque)
                    expectAlike(eachForm(under,
                                         [&](std::uint32_t* target) {
                                             blendNearest({source.data(), c.sourceWidth, c.sourceHeight,
                                                           c.sourceWidth},
                                                          pickedColumns.data(), pickedRows.data(),
                                                          {target, c.width, c.height, c.width}, opacity);
                                         }),
                                "nearest " + what);
                for (bool patchy : {false, true}) {
                    if (patchy && opaque) continue;
                    const auto moved = patchy ? patches(c.width * c.height, ++seed)
                                              : noise(c.width * c.height, ++seed, opaque);
                    expectAlike(eachForm(under,
                                         [&](std::uint32_t* target) {
                                             blendPicture({moved.data(), c.width, c.height, c.width},
                                                          {target, c.width, c.height, c.width}, opacity,
                                                          opaque);
                                         }),
                                (patchy ? "blend in patches " : "blend ") + what);
                }
            }
}

// The arithmetic on pixels worked by hand.
TEST(PictureBlend, BlendsAndMixesAsWorkedOut) {
    struct Case {
        const char* what;
        std::uint32_t source, target;
        int opacity;
        std::uint32_t expected;
    };
    const Case blends[] = {
        {"opaque over anything", 0xFF102030u, 0xFFFFFFFFu, 255, 0xFF102030u},
        {"clear leaves the target", 0x00000000u, 0x80402010u, 255, 0x80402010u},
        // 0x80 over white: 0x80 + 255·127/255 = 0xFF; 0x40 + 127 = 0xBF.
        {"half over white", 0x80408000u, 0xFFFFFFFFu, 255, 0xFFBFFF7Fu},
        // At opacity 0x80 the source becomes 0x80 0x40 0x20 0x00 first.
        {"translucent", 0xFF804000u, 0x00000000u, 0x80, 0x80402000u},
    };
    for (const Case& c : blends) {
        std::uint32_t target = c.target;
        blendPicture({&c.source, 1, 1, 1}, {&target, 1, 1, 1}, c.opacity);
        EXPECT_EQ(target, c.expected) << c.what;
    }
    // Two columns, sampled a quarter (64/256) of the way from the first to
    // the second, then a pixel beyond the last: the edge repeats.
    const std::uint32_t source[] = {0xFF000000u, 0xFFFF8040u};
    const std::int32_t columns[] = {0x4000, 0x18000};
    const std::int32_t rows[] = {0};
    std::uint32_t target[2] = {};
    blendBilinear({source, 2, 1, 2}, columns, rows, {target, 2, 1, 2}, 255);
    EXPECT_EQ(target[0], 0xFF3F2010u); // 255·64 >> 8 = 63 (truncated), 128·64 >> 8 = 32, 64·64 >> 8 = 16
    EXPECT_EQ(target[1], 0xFFFF8040u);
    // Picked nearest: the second column, then the first, over a clear target
    // and at opacity 0x80 (the source halved first); rows picked alike.
    const std::uint32_t grid[] = {0xFF000000u, 0xFFFF8040u, 0x80402010u, 0x00000000u};
    const std::int32_t picks[] = {1, 0};
    const std::int32_t down[] = {1, 0};
    std::uint32_t picked[4] = {0x11223344u, 0x11223344u, 0, 0};
    blendNearest({grid, 2, 2, 2}, picks, down, {picked, 2, 2, 2}, 0x80);
    EXPECT_EQ(picked[0], 0x11223344u); // clear over it: left as it was
    // 0x80402010 halved is 0x40201008; the target × 191 / 255 adds 0x0D192633.
    EXPECT_EQ(picked[1], 0x4D39363Bu);
    EXPECT_EQ(picked[2], 0x80804020u);
    EXPECT_EQ(picked[3], 0x80000000u);
}

} // namespace
