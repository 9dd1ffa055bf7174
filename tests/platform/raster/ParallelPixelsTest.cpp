/*
 * Checks the pixel operations that split large pictures into bands: unpremultiplying in place,
 * testing for opacity and copying. The pictures are large enough to be split, and results are
 * compared with Qt's own conversion or with the source, so a row lost or doubled at a band seam
 * shows up.
 */
#include "platform/raster/ParallelPixels.h"

#include "support/ImagingTestSupport.h"

#include <QRgb>

#include <gtest/gtest.h>

using namespace platform;
using namespace imagingtest;

namespace {

// 1503 × 1401 is 2,105,703 pixels. Shrinking the picture could leave the banded path untested.
constexpr int kWidth = 1503, kHeight = 1401; // just over 2 megapixels: done in bands

// Every premultiplied (alpha, value) pair first, then noise, with opaque rows
// between translucent ones so that both kinds of row meet band seams.
QImage premultipliedTestPicture() {
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const Pixels values = noise(kWidth * kHeight, 71);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int i = y * kWidth + x;
            QRgb pixel = values[std::size_t(i)];
            // The first 65,536 pixels, up to partway along row 43, step through alpha and value.
            if (i < 256 * 256) {
                const int alpha = i / 256;
                // The cap keeps alpha - value from going negative. For i = 32968, alpha is 128 and
                // 200 is cut to 128, giving qRgba(128, 0, 64, 128) before premultiplying.
                const int value = std::min(i % 256, alpha);
                pixel = qRgba(value, alpha - value, value / 2, alpha);
            } else if (y % 7 < 3) {
                pixel |= 0xFF000000u;
            }
            row[x] = qPremultiply(pixel);
        }
    }
    return picture;
}

TEST(ParallelPixels, UnpremultiplyingGivesTheBytesOfQtsOwnConversion) {
    QImage picture = premultipliedTestPicture();
    // Qt converts a separate copy, as unpremultiplyInBands changes its argument.
    QImage expected = picture.copy();
    expected.convertTo(QImage::Format_ARGB32);
    ASSERT_TRUE(unpremultiplyInBands(picture));
    ASSERT_EQ(picture.format(), QImage::Format_ARGB32);
    for (int y = 0; y < kHeight; ++y)
        ASSERT_EQ(0,
                  std::memcmp(picture.constScanLine(y), expected.constScanLine(y), std::size_t(kWidth) * 4))
            << "row " << y;
}

TEST(ParallelPixels, OneTranslucentPixelAnywhereMakesABitmapNotOpaque) {
    const Pixels pixels = noise(kWidth * kHeight, 72, true);
    EXPECT_TRUE(isOpaqueInBands(makeBitmap(kWidth, kHeight, pixels)));
    EXPECT_TRUE(isOpaqueInBands(makeBitmap(kWidth, kHeight, pixels, false)));
    // First, middle and last pixel, each in a fresh bitmap, with alpha just one below full.
    for (const QPoint& at :
         {QPoint(0, 0), QPoint(kWidth / 2, kHeight / 2), QPoint(kWidth - 1, kHeight - 1)}) {
        Bitmap bitmap = makeBitmap(kWidth, kHeight, pixels);
        bitmap.setPixel32(at.x(), at.y(), 0xFE102030u);
        EXPECT_FALSE(isOpaqueInBands(bitmap)) << at.x() << "," << at.y();
    }
}

TEST(ParallelPixels, ACopyHoldsEveryPixelAndIsOpaqueOnlyWhenAsked) {
    struct Case {
        bool sourceTransparent;
        bool opaque;
        bool copyTransparent;
    };
    // The copy has transparency only if the source has it and no opaque copy was asked for. Noise
    // is opaque whenever an opaque copy is requested, so the pixels must still match exactly.
    for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        const Bitmap source =
            makeBitmap(kWidth, kHeight, noise(kWidth * kHeight, 73, c.opaque), c.sourceTransparent);
        auto copy = copyInBands(source, c.opaque);
        ASSERT_TRUE(copy.ok()) << copy.error().toStdString();
        const Bitmap& made = *copy.value();
        EXPECT_EQ(made.transparent(), c.copyTransparent);
        EXPECT_EQ(pixelsOf(made), pixelsOf(source));
    }
    // An empty bitmap is reported as an error, not copied.
    EXPECT_FALSE(copyInBands(Bitmap(), false).ok());
}

} // namespace
