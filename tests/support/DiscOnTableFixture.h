#pragma once

#include "platform/raster/Bitmap.h"
#include "support/TwoColourFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace support {

// A made photo of a red disc (a saucer seen from above, lit from the top
// left) on a brown wooden table with a grain, both with a little noise, at the
// size of a 1024 × 768 window's working copy. The disc's place and size are
// those of TwoColourFixture.
struct DiscOnTableFixture {
    // The disc lies where the two-colour fixture has its own.
    using Disc = TwoColourFixture;
    static constexpr int kWidth = Disc::kWidth;
    static constexpr int kHeight = Disc::kHeight;
    static constexpr double kCentreX = Disc::kCentreX;
    static constexpr double kCentreY = Disc::kCentreY;
    static constexpr double kRadius = Disc::kRadius;

    static bool inDisc(double x, double y) { return Disc::inDisc(x, y); }
    static double fromEdge(double x, double y) { return Disc::fromEdge(x, y); }

    static std::uint32_t pixel(int x, int y) {
        // A fixed noise of ±5 per pixel.
        const std::uint32_t hash =
            (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u);
        const double noise = static_cast<double>(hash % 11u) - 5;
        double r, g, b;
        if (inDisc(x, y)) {
            // Lighter towards the top left, darker towards the bottom right.
            const double light = 1 + 0.08 * ((kCentreX - x) + (kCentreY - y)) / kRadius;
            r = 200 * light;
            g = 38 * light;
            b = 42 * light;
        } else {
            const double grain = 10 * std::sin(y * 0.21 + 2.5 * std::sin(x * 0.013));
            r = 142 + grain;
            g = 92 + grain * 0.7;
            b = 56 + grain * 0.4;
        }
        const auto channel = [noise](double value) {
            return static_cast<std::uint32_t>(std::clamp(std::lround(value + noise), 0L, 255L));
        };
        return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
    }

    static std::shared_ptr<platform::Bitmap> make() {
        auto picture = platform::Bitmap::createShared(kWidth, kHeight, true, 0).value();
        for (int y = 0; y < kHeight; ++y) {
            std::uint32_t* row = picture->scanLine(y);
            for (int x = 0; x < kWidth; ++x)
                row[x] = pixel(x, y);
        }
        return picture;
    }
};

} // namespace support
