#pragma once

#include "app/lib/utils/Devices.h"
#include "app/view/EditView.h"
#include "platform/device/FakeDeviceServices.h"
#include "platform/raster/Bitmap.h"
#include "support/HeadlessStage.h"

#include <QColor>
#include <QImage>
#include <QPointF>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace editor_test {

// The window of the performance set-up; its working copy is 597 × 448.
inline constexpr int kStageWidth = 1024;
inline constexpr int kStageHeight = 768;
inline constexpr int kPhotoWidth = 597;
inline constexpr int kPhotoHeight = 448;

// A colourful opaque picture: red grows to the right, green downwards, blue
// stays at 40, so every pixel is far from grey.
inline platform::BitmapPtr makePhoto(int width = kPhotoWidth, int height = kPhotoHeight) {
    auto made = platform::Bitmap::createShared(width, height, true, 0xFF000000u);
    EXPECT_TRUE(made.ok());
    platform::BitmapPtr photo = std::move(made.value());
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = photo->scanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t r =
                60 + 180u * static_cast<std::uint32_t>(x) / static_cast<std::uint32_t>(width);
            const std::uint32_t g =
                30 + 120u * static_cast<std::uint32_t>(y) / static_cast<std::uint32_t>(height);
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | 40u;
        }
    }
    return photo;
}

inline platform::BitmapPtr makeBitmap(int width, int height, std::uint32_t argb) {
    auto made = platform::Bitmap::createShared(width, height, true, argb);
    EXPECT_TRUE(made.ok());
    return std::move(made.value());
}

inline int alphaAt(const platform::Bitmap& bitmap, int x, int y) {
    return static_cast<int>(bitmap.getPixel32(x, y) >> 24);
}

// How far a screen colour is from grey: the spread of its channels.
inline int greySpread(QRgb pixel) {
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return std::max({r, g, b}) - std::min({r, g, b});
}

// A canvas of the window's size on a headless stage, with fake device
// services (160 dpi, a desktop unless a test says otherwise).
class CanvasTest : public testing::Test {
protected:
    CanvasTest()
        : device(&stage.scheduler()) {
        device.makeCurrent();
        app::Devices::forgetDetectedName();
        canvas = std::make_shared<app::EditView>();
        stage.stage().addChild(canvas);
        canvas->setSize(kStageWidth, kStageHeight);
    }
    ~CanvasTest() override { app::Devices::forgetDetectedName(); }

    // A photo, then the fade's two seconds and a frame.
    void loadPhotoAndWait(platform::BitmapPtr photo = makePhoto()) {
        canvas->setBitmapData(std::move(photo));
        waitForFade();
    }
    void waitForFade() { stage.advance(2100); }

    // Press, then straight moves to each point, then release at the last.
    void stroke(std::initializer_list<QPointF> points) {
        const QPointF* last = nullptr;
        for (const QPointF& point : points) {
            if (!last)
                stage.press(point.x(), point.y());
            else
                stage.move(point.x(), point.y());
            last = &point;
        }
        if (last) stage.release(last->x(), last->y());
    }

    // The photo pixel shown at a screen point at zoom 1, by the canvas's own fit.
    QPoint photoPixelAt(QPointF screen) const {
        const auto& inner = canvas->image()->bitmap();
        const QPointF local = inner->globalToLocal(screen);
        return {static_cast<int>(local.x()), static_cast<int>(local.y())};
    }
    // The mask pixel under a screen point.
    QPoint maskPixelAt(QPointF screen) const {
        const QPointF local = canvas->maskBitmap()->globalToLocal(screen);
        return {static_cast<int>(local.x()), static_cast<int>(local.y())};
    }

    support::HeadlessStage stage;
    platform::FakeDeviceServices device;
    std::shared_ptr<app::EditView> canvas;
};

} // namespace editor_test
