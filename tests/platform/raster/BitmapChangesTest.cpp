/*
 * Checks how a bitmap remembers which area changed since a given version, and that its
 * premultiplied copy stays right when it is brought up to date from those areas. The tests keep a
 * version number, write, and then ask for the change since that number.
 */
#include "platform/raster/Bitmap.h"
#include "platform/raster/PixelCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

using namespace platform;

namespace {

Bitmap noise(int width, int height, std::uint32_t seed) {
    Bitmap bitmap = Bitmap::create(width, height, true, 0).value();
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.setPixel32(x, y, static_cast<std::uint32_t>(random()));
    return bitmap;
}

TEST(BitmapChanges, TellTheAreaChangedSinceAVersion) {
    Bitmap bitmap = Bitmap::create(40, 30, true, 0).value();
    const std::uint64_t start = bitmap.version();
    EXPECT_TRUE(bitmap.changedSince(start).isEmpty());
    fillRect(bitmap, QRect(2, 3, 4, 5), 0xFFFF0000u);
    const std::uint64_t afterFirst = bitmap.version();
    fillRect(bitmap, QRect(30, 20, 20, 20), 0xFF00FF00u); // cut to the bitmap
    EXPECT_EQ(bitmap.changedSince(afterFirst), QRect(30, 20, 10, 10));
    // The answer is one rectangle around both fills. The two-point form includes its corners, so
    // it spans 2 to 39 and 3 to 29.
    EXPECT_EQ(bitmap.changedSince(start), QRect(QPoint(2, 3), QPoint(39, 29)));
    bitmap.bits(); // a write anywhere
    EXPECT_EQ(bitmap.changedSince(afterFirst), bitmap.rect());
}

TEST(BitmapChanges, ForgetOldAreasAndThenTellTheWholeBitmap) {
    Bitmap bitmap = Bitmap::create(40, 30, true, 0).value();
    const std::uint64_t start = bitmap.version();
    // Forty small writes are more than the bitmap remembers, so for the oldest version it must
    // fall back to its whole area.
    for (int i = 0; i < 40; ++i)
        fillRect(bitmap, QRect(i % 10, 0, 1, 1), 0xFF000000u);
    EXPECT_EQ(bitmap.changedSince(start), bitmap.rect());
    const std::uint64_t recent = bitmap.version() - 3;
    // Each fill raises the version by one, so the last three are i = 37, 38 and 39, at x = 7, 8
    // and 9.
    EXPECT_EQ(bitmap.changedSince(recent), QRect(7, 0, 3, 1));
}

// The premultiplied pixels, converted again only where they changed, equal a
// conversion of the whole bitmap.
TEST(BitmapChanges, PremultiplyOnlyTheChangedPartWithTheSameResult) {
    // The first premultiplied call below converts everything, so the calls in the loop have an
    // earlier result to update.
    Bitmap bitmap = noise(37, 23, 1);
    (void)bitmap.premultiplied();
    Bitmap stamp = noise(9, 7, 2);
    std::mt19937 random(3);
    for (int step = 0; step < 20; ++step) {
        // Positions run from -4 to 35 and from -4 to 21, so some stamps hang over an edge and are
        // cut.
        copyPixels(stamp, stamp.rect(), bitmap, QPoint(int(random() % 40) - 4, int(random() % 26) - 4));
        if (step % 3 == 0) fillRect(bitmap, QRect(int(random() % 37), int(random() % 23), 5, 3), 0x80402010u);
        const QImage whole = bitmap.image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(bitmap.premultiplied(), whole) << "after step " << step;
    }
}

} // namespace
