#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <cstdint>
#include <memory>

namespace platform {

// A colour in CIELAB (D65 white, 2° observer): L from 0 (black) to 100
// (white), a from green (−) to red (+), b from blue (−) to yellow (+).
struct LabColour {
    float L = 0;
    float a = 0;
    float b = 0;
};

// The sRGB colour of an 0xAARRGGBB pixel in CIELAB; alpha is ignored.
LabColour toLab(std::uint32_t argb);

// The CIE 1976 colour difference ΔE*ab: the straight distance in Lab.
float deltaE76(const LabColour& first, const LabColour& second);

// A bitmap's colours in CIELAB, one plane per component, rows of width()
// values without padding. Alpha plays no part: a transparent pixel gives the
// Lab value of its colour channels.
class LabImage {
public:
    // Fails only when the planes cannot be had.
    static Result<LabImage> fromBitmap(const Bitmap& bitmap);

    LabImage() = default;

    int width() const { return _width; }
    int height() const { return _height; }
    bool isEmpty() const { return _width == 0 || _height == 0; }
    const float* L() const { return _lightness.get(); }
    const float* a() const { return _a.get(); }
    const float* b() const { return _b.get(); }
    LabColour at(int x, int y) const;

private:
    int _width = 0;
    int _height = 0;
    // Made without zeroing: every value is written before it is read.
    std::unique_ptr<float[]> _lightness;
    std::unique_ptr<float[]> _a;
    std::unique_ptr<float[]> _b;
};

} // namespace platform
