#pragma once

// Helpers shared by the raster and imaging tests: bitmaps from pixel lists,
// seeded noise, channel access, comparisons that name the first pixel that
// differs, and the reference definitions of a colour matrix and a box window.

#include "platform/raster/Bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace imagingtest {

using Pixels = std::vector<std::uint32_t>;

inline std::uint32_t argb(int a, int r, int g, int b) {
    // Clamping comes before the cast because a negative or oversized value would spill into the
    // neighbouring channels: argb(255, 300, -5, 0) gives 0xFFFF0000.
    auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}
inline std::uint32_t rgb(int r, int g, int b) {
    return argb(255, r, g, b);
}
inline std::uint32_t grey(int y) {
    return rgb(y, y, y);
}

inline int alphaOf(std::uint32_t p) {
    return static_cast<int>(p >> 24);
}
inline int redOf(std::uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
inline int greenOf(std::uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
inline int blueOf(std::uint32_t p) {
    return static_cast<int>(p & 0xFF);
}
// 0 blue, 1 green, 2 red, 3 alpha.
inline int channel(std::uint32_t argb, int index) {
    return static_cast<int>((argb >> (8 * index)) & 0xFF);
}

inline std::string hex(std::uint32_t v) {
    std::ostringstream s;
    // Leading zeros are not printed, so a pixel with zero alpha shows fewer than eight digits.
    s << "0x" << std::hex << v;
    return s.str();
}

// `pixels` must hold at least width * height entries, as the index is not checked; at width 3,
// pixel (1, 2) comes from entry 7.
inline platform::Bitmap makeBitmap(int width, int height, const Pixels& pixels, bool transparent = true) {
    auto made = platform::Bitmap::create(width, height, transparent, 0);
    EXPECT_TRUE(made.ok()) << made.error().toStdString();
    platform::Bitmap bitmap = std::move(made).value();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.setPixel32(x, y, pixels[static_cast<std::size_t>(y * width + x)]);
    return bitmap;
}

inline platform::Bitmap filled(int width, int height, std::uint32_t pixel, bool transparent = true) {
    auto made = platform::Bitmap::create(width, height, transparent, pixel);
    EXPECT_TRUE(made.ok()) << made.error().toStdString();
    return std::move(made).value();
}

inline Pixels pixelsOf(const platform::Bitmap& bitmap) {
    Pixels out;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            out.push_back(bitmap.getPixel32(x, y));
    return out;
}

// Deterministic pixels with every channel spread over 0..255; opaque ones
// keep the other three channels of the same sequence.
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

// Fully transparent pixels carry no colour: drawing over them may clear it.
inline Pixels withoutHiddenColour(Pixels pixels) {
    for (auto& p : pixels)
        if (alphaOf(p) == 0) p = 0;
    return pixels;
}

// Every channel within `tolerance`.
inline testing::AssertionResult pixelNear(std::uint32_t actual, std::uint32_t expected, int tolerance = 1) {
    const int shifts[] = {24, 16, 8, 0};
    for (int shift : shifts) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return testing::AssertionFailure()
                   << hex(actual) << " is not within " << tolerance << " of " << hex(expected);
    }
    return testing::AssertionSuccess();
}

inline testing::AssertionResult pixelsNear(const Pixels& actual, const Pixels& expected, int width,
                                           int tolerance = 1) {
    // Equal sizes keep expected[i] in range below; two empty lists match.
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << "size " << actual.size() << " vs " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (auto near = pixelNear(actual[i], expected[i], tolerance); !near)
            return testing::AssertionFailure()
                   << "pixel (" << i % static_cast<std::size_t>(width) << ", "
                   << i / static_cast<std::size_t>(width) << "): " << near.message();
    }
    return testing::AssertionSuccess();
}

// As pixelsNear, except that pixels transparent in both (alpha 0) match
// whatever colour they carry.
inline testing::AssertionResult visiblePixelsNear(const Pixels& actual, const Pixels& expected, int width,
                                                  int tolerance) {
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << "size " << actual.size() << " vs " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (alphaOf(actual[i]) == 0 && alphaOf(expected[i]) == 0) continue;
        if (auto near = pixelNear(actual[i], expected[i], tolerance); !near)
            return testing::AssertionFailure()
                   << "pixel (" << i % static_cast<std::size_t>(width) << ", "
                   << i / static_cast<std::size_t>(width) << "): " << near.message();
    }
    return testing::AssertionSuccess();
}

// A matrix on one pixel, in doubles: the definition the kernels must meet
// within ±1 (rounded to nearest, clamped).
inline std::uint32_t referenceMatrixPixel(std::uint32_t p, const std::array<double, 20>& m) {
    const double in[4] = {double(redOf(p)), double(greenOf(p)), double(blueOf(p)), double(alphaOf(p))};
    int out[4];
    for (int row = 0; row < 4; ++row) {
        // The fifth entry of each row is an offset in 0..255 units, added unscaled: green uses
        // m[5] to m[8] and offset m[9].
        double v = m[static_cast<std::size_t>(row * 5 + 4)];
        for (int column = 0; column < 4; ++column)
            v += m[static_cast<std::size_t>(row * 5 + column)] * in[column];
        // Clamped only after the whole sum, so intermediate values may leave the range; 254.5
        // rounds to 255.
        out[row] = static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0)));
    }
    // Rows are in red, green, blue, alpha order, whereas argb takes alpha first.
    return argb(out[3], out[0], out[1], out[2]);
}

// The definition of the box window: input pixel d covers [d − ½, d + ½], the
// window [−a/2, a/2]; a pixel weighs its overlap with the window, over a.
// Amounts below 1 are the identity and amounts beyond the picture are cut to
// its size.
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

} // namespace imagingtest
