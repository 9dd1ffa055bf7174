#pragma once

#include "platform/raster/AlphaPlane.h"
#include "platform/raster/Resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

// A made photo whose one edge a test knows exactly, and a stroke laid along
// it as a finger would on a screen-sized copy: for the mask's refinement and
// the export that uses it.
namespace disc_photo {

using platform::AlphaPlane;
using platform::ConstPixelRows;

// A red disc on a brown table, the way a photo of a saucer is: the table has
// a grain of a few levels, the disc's rim is anti-aliased over one pixel. The
// two colours are about as bright as each other, so only colour tells them apart.
struct DiscPhoto {
    static constexpr int kWidth = 4000;
    static constexpr int kHeight = 3000;
    static constexpr double kCentreX = 2000;
    static constexpr double kCentreY = 1500;
    static constexpr double kRadius = 900;

    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t{kWidth} * kHeight);

    DiscPhoto() {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double distance = std::hypot(x + 0.5 - kCentreX, y + 0.5 - kCentreY);
                const double inside = std::clamp(kRadius - distance + 0.5, 0.0, 1.0);
                const auto hash =
                    static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
                const int grain = static_cast<int>((hash >> 7) % 9) - 4;
                const auto mix = [&](int disc, int table) {
                    return static_cast<std::uint32_t>(
                        std::lround(inside * disc + (1 - inside) * (table + grain)));
                };
                pixels[std::size_t{kWidth} * y + x] =
                    0xff000000u | mix(200, 135) << 16 | mix(40, 88) << 8 | mix(35, 56);
            }
    }

    ConstPixelRows rows() const { return {pixels.data(), kWidth, kHeight, kWidth}; }
};

// A stroke laid along the disc's rim on a 597 × 448 mask (a 1024 × 768
// screen): a ring whose outer edge the hand put a mask pixel (6.7 photo
// pixels) outside the rim, softened over 2.5 mask pixels as the brush's edge is.
inline AlphaPlane ringStroke(int width, int height) {
    AlphaPlane mask = AlphaPlane::create(width, height).value();
    const double scale = static_cast<double>(width) / DiscPhoto::kWidth;
    const double outer = DiscPhoto::kRadius * scale + 1.0;
    const double inner = outer - 14.0;
    const double soft = 2.5;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double distance =
                std::hypot(x + 0.5 - DiscPhoto::kCentreX * scale, y + 0.5 - DiscPhoto::kCentreY * scale);
            const auto ramp = [&](double edge) {
                return std::clamp((edge - distance) / soft + 0.5, 0.0, 1.0);
            };
            const double level = std::min(ramp(outer), 1.0 - ramp(inner));
            mask.row(y)[x] = static_cast<std::uint8_t>(std::lround(255 * level));
        }
    return mask;
}

// Where a row of levels rises through a fraction of 255 going left, from a
// point where it is full: the first crossing, linearly placed between pixels.
inline std::optional<double> crossing(const std::vector<std::uint8_t>& levels, int from, double fraction,
                                      int step) {
    const double threshold = 255 * fraction;
    for (int x = from; x + step >= 0 && x + step < static_cast<int>(levels.size()); x += step)
        if (levels[x] >= threshold && levels[x + step] < threshold)
            return x + step * (levels[x] - threshold) / (levels[x] - levels[x + step]);
    return std::nullopt;
}

struct Edge {
    double width;  // 10 % to 90 % of the rise, in photo pixels
    double centre; // where it passes half
};

inline Edge edgeAlong(const std::vector<std::uint8_t>& row, int full, int step) {
    const auto high = crossing(row, full, 0.9, step);
    const auto low = crossing(row, full, 0.1, step);
    const auto half = crossing(row, full, 0.5, step);
    EXPECT_TRUE(high && low && half);
    if (!high || !low || !half) return {1e9, 1e9};
    return {std::abs(*low - *high), *half};
}

// How much of the disc's colour a row of an export shows, 0 (grey) to 255:
// red minus green, which is 0 in any grey and 160 on the disc.
inline std::vector<std::uint8_t> colourAlong(const std::uint32_t* row, int width) {
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const int chroma = int((row[x] >> 16) & 0xFF) - int((row[x] >> 8) & 0xFF);
        levels[std::size_t(x)] = static_cast<std::uint8_t>(std::clamp(chroma * 255 / 160, 0, 255));
    }
    return levels;
}

} // namespace disc_photo
