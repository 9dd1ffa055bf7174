#pragma once

// Small helpers shared by the raster tests: tiny bitmaps from pixel lists,
// seeded noise, and comparisons that name the first pixel that differs.

#include "platform/raster/Bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace rastertest {

using Pixels = std::vector<std::uint32_t>;

inline platform::Bitmap makeBitmap(int width, int height, const Pixels& pixels, bool transparent = true) {
    auto made = platform::Bitmap::create(width, height, transparent, 0);
    EXPECT_TRUE(made.ok()) << made.error().toStdString();
    platform::Bitmap bitmap = std::move(made).value();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.setPixel32(x, y, pixels[static_cast<std::size_t>(y * width + x)]);
    return bitmap;
}

inline platform::Bitmap filled(int width, int height, std::uint32_t argb, bool transparent = true) {
    return makeBitmap(width, height, Pixels(static_cast<std::size_t>(width * height), argb), transparent);
}

inline Pixels pixelsOf(const platform::Bitmap& bitmap) {
    Pixels out;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            out.push_back(bitmap.getPixel32(x, y));
    return out;
}

// Deterministic pixels: every channel spread over 0..255.
inline Pixels noise(int count, std::uint32_t seed, bool opaque = false) {
    Pixels out(static_cast<std::size_t>(count));
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (auto& p : out) {
        state = state * 1664525u + 1013904223u;
        p = state ^ (state >> 13);
        if (opaque) p |= 0xFF000000u;
    }
    return out;
}

inline int channel(std::uint32_t argb, int index) { // 0 blue, 1 green, 2 red, 3 alpha
    return static_cast<int>((argb >> (8 * index)) & 0xFF);
}

inline std::uint32_t argb(int a, int r, int g, int b) {
    auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

inline std::string hex(std::uint32_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

// Every pixel within `tolerance` per channel; transparent pixels (alpha 0 in
// both) match whatever their colour.
inline testing::AssertionResult pixelsNear(const Pixels& actual, const Pixels& expected, int width,
                                           int tolerance) {
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << "size " << actual.size() << " vs " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (channel(actual[i], 3) == 0 && channel(expected[i], 3) == 0) continue;
        for (int c = 0; c < 4; ++c) {
            if (std::abs(channel(actual[i], c) - channel(expected[i], c)) > tolerance)
                return testing::AssertionFailure()
                       << "pixel (" << i % static_cast<std::size_t>(width) << ", "
                       << i / static_cast<std::size_t>(width) << ") is " << hex(actual[i]) << ", expected "
                       << hex(expected[i]) << " within " << tolerance;
        }
    }
    return testing::AssertionSuccess();
}

// The definition: input pixel d covers [d − ½, d + ½], the window [−a/2, a/2];
// a pixel weighs its overlap with the window, over a. Amounts below 1 are the
// identity and amounts beyond the picture are cut to its size.
inline std::vector<double> boxWeights(double amount, int extent, int& reach) {
    if (!(amount >= 1)) {
        reach = 0;
        return {1.0};
    }
    const double a = std::min(amount, double(extent));
    reach = static_cast<int>(std::ceil(a / 2 + 0.5));
    std::vector<double> w;
    for (int d = -reach; d <= reach; ++d) {
        const double overlap = std::min(d + 0.5, a / 2) - std::max(d - 0.5, -a / 2);
        w.push_back(std::max(overlap, 0.0) / a);
    }
    return w;
}

} // namespace rastertest
