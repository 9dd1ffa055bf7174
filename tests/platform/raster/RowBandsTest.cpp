#include "platform/raster/BitmapDraw.h"
#include "platform/raster/ColorMatrix.h"
#include "platform/raster/GradientFill.h"
#include "platform/raster/PixelCopy.h"

#include "support/ImagingTestSupport.h"

#include <array>

using namespace platform;
using namespace imagingtest;

namespace {

constexpr int kWidth = 1503, kHeight = 1401; // just over 2 megapixels: drawn in bands

// A large draw or gradient splits its rows over the cores; drawn as two clipped
// halves (each small enough for one thread) it must give the same bytes, band
// seams included, onto opaque and translucent pictures.
TEST(RowBands, LargeDrawsEqualTheirHalvesDrawnOnOneThread) {
    const Bitmap grain = makeBitmap(61, 53, noise(61 * 53, 40));
    for (bool opaque : {true, false}) {
        const Pixels picture = noise(kWidth * kHeight, opaque ? 41 : 42, opaque);
        for (bool smoothing : {false, true}) {
            DrawOptions options;
            options.transform = QTransform(24.7, 0.0, 0.0, 26.5, -3.0, 2.0);
            options.mode = CompositeMode::Overlay;
            options.colorTransform = ChannelTransform::opacity(0.6);
            options.smoothing = smoothing;
            Bitmap whole = makeBitmap(kWidth, kHeight, picture);
            EXPECT_TRUE(draw(grain, whole, options).ok());
            Bitmap halves = makeBitmap(kWidth, kHeight, picture);
            for (const QRect& half : {QRect(0, 0, kWidth, 700), QRect(0, 700, kWidth, kHeight - 700)}) {
                options.clip = half;
                EXPECT_TRUE(draw(grain, halves, options).ok());
            }
            ASSERT_EQ(pixelsOf(whole), pixelsOf(halves)) << opaque << " " << smoothing;
        }
        const RadialGradient vignette =
            RadialGradient::circle({751.5, 700.5}, 819.2, {{0x102030, 0, 92}, {0x000000, 0.25, 135}});
        Bitmap whole = makeBitmap(kWidth, kHeight, picture);
        drawRadialGradient(whole, whole.rect(), vignette);
        Bitmap halves = makeBitmap(kWidth, kHeight, picture);
        drawRadialGradient(halves, QRect(0, 0, kWidth, 700), vignette);
        drawRadialGradient(halves, QRect(0, 700, kWidth, kHeight - 700), vignette);
        ASSERT_EQ(pixelsOf(whole), pixelsOf(halves)) << opaque;
    }
}

// The colour matrix and plain copies split their rows over the cores above a
// megapixel; done in three parts of under a megapixel each (one thread each),
// into another bitmap and in place, they must give the same bytes.
TEST(RowBands, LargeColourMatricesAndCopiesEqualTheirPartsDoneOnOneThread) {
    constexpr ColorMatrixValues kMatrix = {1.3f,  -0.2f, 0.1f, 0, 4,  //
                                           0.2f,  0.7f,  0.3f, 0, -9, //
                                           -0.1f, 0.4f,  1.1f, 0, 0,  //
                                           0,     0,     0,    1, 0};
    const std::array<QRect, 3> parts = {QRect(0, 0, kWidth, 467), QRect(0, 467, kWidth, 467),
                                        QRect(0, 934, kWidth, kHeight - 934)};
    for (bool opaque : {true, false}) {
        const Pixels picture = noise(kWidth * kHeight, opaque ? 43 : 44, opaque);
        const Bitmap source = makeBitmap(kWidth, kHeight, picture);
        Bitmap whole = makeBitmap(kWidth, kHeight, noise(kWidth * kHeight, 45));
        applyColorMatrix(source, source.rect(), whole, QPoint(0, 0), kMatrix);
        Bitmap inPlace = makeBitmap(kWidth, kHeight, picture);
        applyColorMatrix(inPlace, kMatrix);
        Bitmap byParts = makeBitmap(kWidth, kHeight, noise(kWidth * kHeight, 45));
        for (const QRect& part : parts)
            applyColorMatrix(source, part, byParts, part.topLeft(), kMatrix);
        ASSERT_EQ(pixelsOf(whole), pixelsOf(byParts)) << opaque;
        ASSERT_EQ(pixelsOf(inPlace), pixelsOf(byParts)) << opaque;

        Bitmap copied = makeBitmap(kWidth, kHeight, noise(kWidth * kHeight, 46));
        copyPixels(source, source.rect(), copied, QPoint(0, 0));
        ASSERT_EQ(pixelsOf(copied), picture) << opaque;
    }
}

} // namespace
