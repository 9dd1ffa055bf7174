#pragma once

// Helpers for the renderer's pixel tests: small trees, rendering them to an
// image, and reading unpremultiplied pixels back.

#include "platform/display/BitmapView.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/display/render/Renderer.h"
#include "platform/raster/Bitmap.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace rendertest {

inline int alphaOf(std::uint32_t argb) {
    return static_cast<int>(argb >> 24);
}
inline int redOf(std::uint32_t argb) {
    return static_cast<int>((argb >> 16) & 0xFF);
}
inline int greenOf(std::uint32_t argb) {
    return static_cast<int>((argb >> 8) & 0xFF);
}
inline int blueOf(std::uint32_t argb) {
    return static_cast<int>(argb & 0xFF);
}

// Every channel within `tolerance` of the expected one.
inline ::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance = 1) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not within "
                                                 << std::dec << tolerance << " of 0x" << std::hex << expected;
    }
    return ::testing::AssertionSuccess();
}

// A picture of `width` × `height` pixels, each `argb`.
inline platform::BitmapPtr solidBitmap(int width, int height, std::uint32_t argb) {
    auto made = platform::Bitmap::createShared(width, height, true, argb);
    EXPECT_TRUE(made.ok());
    return made.ok() ? made.value() : nullptr;
}

// A picture from a row-major list of pixels.
inline platform::BitmapPtr bitmapOf(int width, int height, const std::vector<std::uint32_t>& pixels) {
    auto bitmap = solidBitmap(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->setPixel32(x, y, pixels[static_cast<std::size_t>(y * width + x)]);
    return bitmap;
}

inline std::shared_ptr<platform::Shape> filledRect(double x, double y, double width, double height,
                                                   std::uint32_t rgb, double alpha = 1) {
    auto shape = std::make_shared<platform::Shape>();
    shape->graphics().beginFill(rgb, alpha);
    shape->graphics().drawRect(x, y, width, height);
    shape->graphics().endFill();
    return shape;
}

// An image to render into and read from: premultiplied inside, as the
// renderer draws, read back unpremultiplied.
class Canvas {
public:
    Canvas(int width, int height, std::uint32_t backgroundArgb = 0)
        : _image(width, height, QImage::Format_ARGB32_Premultiplied) {
        _image.fill(QColor::fromRgba(backgroundArgb));
    }

    void render(platform::Renderer& renderer, platform::DisplayObject& root,
                const platform::RenderOptions& options = {}) {
        QPainter painter(&_image);
        renderer.render(root, painter, options);
    }
    void render(platform::DisplayObject& root, const platform::RenderOptions& options = {}) {
        platform::Renderer renderer;
        render(renderer, root, options);
    }

    std::uint32_t at(int x, int y) const { return _image.pixelColor(x, y).rgba(); }
    // As stored: premultiplied, where nearly transparent pixels keep their precision.
    std::uint32_t premultipliedAt(int x, int y) const {
        return reinterpret_cast<const std::uint32_t*>(_image.constScanLine(y))[x];
    }
    QImage& image() { return _image; }

private:
    QImage _image;
};

} // namespace rendertest
