#pragma once

#include "platform/raster/Bitmap.h"

#include <QPointF>

#include <cmath>
#include <cstdint>
#include <memory>

namespace support {

// A red disc on a green-grey field: two flat colours some 90 ΔE apart, with
// a sharp edge, at the size of a 1024 × 768 window's working copy.
struct TwoColourFixture {
    static constexpr int kWidth = 597;
    static constexpr int kHeight = 448;
    static constexpr std::uint32_t kDisc = 0xFFD22828u;
    static constexpr std::uint32_t kField = 0xFF788778u;
    static constexpr double kCentreX = 300;
    static constexpr double kCentreY = 224;
    static constexpr double kRadius = 110;

    // Whether a photo pixel's centre lies in the disc.
    static bool inDisc(double x, double y) {
        return std::hypot(x + 0.5 - kCentreX, y + 0.5 - kCentreY) <= kRadius;
    }
    // How far a photo point lies from the disc's edge, in photo pixels.
    static double fromEdge(double x, double y) {
        return std::abs(std::hypot(x - kCentreX, y - kCentreY) - kRadius);
    }

    static std::shared_ptr<platform::Bitmap> make() {
        auto picture = platform::Bitmap::createShared(kWidth, kHeight, true, kField).value();
        for (int y = 0; y < kHeight; ++y) {
            std::uint32_t* row = picture->scanLine(y);
            for (int x = 0; x < kWidth; ++x)
                if (inDisc(x, y)) row[x] = kDisc;
        }
        return picture;
    }
};

} // namespace support
