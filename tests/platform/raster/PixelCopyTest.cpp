/*
 * Checks copying whole pixels, filling rectangles and copying single channels between bitmaps.
 * Each test fills small bitmaps with noise or one colour, runs one operation and works out the
 * expected pixels from the original values. Three rules recur: rectangles are clipped to the
 * bitmaps, values are replaced and not blended, and a bitmap without transparency keeps alpha at
 * 255.
 */
#include "platform/raster/PixelCopy.h"

#include "support/ImagingTestSupport.h"

using namespace platform;
using namespace imagingtest;

namespace {

TEST(CopyPixels, CopiesAlphaAndColourWithoutBlending) {
    const Pixels in = noise(5 * 4, 1);
    const Bitmap source = makeBitmap(5, 4, in);
    // Opaque white would show through wherever a translucent source pixel was blended instead of
    // copied.
    Bitmap target = filled(5, 4, 0xFFFFFFFFu);
    copyPixels(source, source.rect(), target, QPoint(0, 0));
    EXPECT_EQ(pixelsOf(target), in);
}

TEST(CopyPixels, ClipsLikeEveryOtherOperation) {
    const Pixels in = noise(4 * 4, 2);
    const Bitmap source = makeBitmap(4, 4, in);
    Bitmap target = filled(3, 3, 0u);
    copyPixels(source, QRect(-1, 1, 4, 4), target, QPoint(1, -1));
    // Source rect cut to (0, 1)–(2, 3); it lands at (2, 0) and only column 2, rows 0..1 fit.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            // Source row 1 is aimed at target row -1, so target row y takes source row y + 2.
            // Pixel (2, 1) takes source (0, 3), which is index 12 of the noise.
            const bool written = x == 2 && y <= 1;
            EXPECT_EQ(target.getPixel32(x, y), written ? in[static_cast<std::size_t>((y + 2) * 4 + 0)] : 0u)
                << x << "," << y;
        }
}

TEST(CopyPixels, OverlappingCopyWithinOneBitmapActsAsIfReadFirst) {
    // Right, down, up-left and down-right: no single order of walking the pixels suits all four,
    // as some would read pixels already overwritten.
    for (QPoint to : {QPoint(1, 0), QPoint(0, 1), QPoint(-1, -1), QPoint(2, 1)}) {
        const Pixels in = noise(6 * 5, 3);
        Bitmap bitmap = makeBitmap(6, 5, in);
        copyPixels(bitmap, QRect(0, 0, 6, 5), bitmap, to);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const int sx = x - to.x(), sy = y - to.y();
                // Pixels the shifted picture does not reach keep their old value. With a shift of
                // (1, 0), pixel (3, 2) takes index 14 of the noise, while column 0 is unchanged.
                const bool written = sx >= 0 && sy >= 0 && sx < 6 && sy < 5;
                ASSERT_EQ(bitmap.getPixel32(x, y),
                          in[static_cast<std::size_t>(written ? sy * 6 + sx : y * 6 + x)]);
            }
    }
}

TEST(CopyPixels, OpaqueTargetKeepsFullAlpha) {
    const Bitmap source = filled(2, 2, 0x40123456u);
    Bitmap target = filled(2, 2, 0xFF000000u, false);
    copyPixels(source, source.rect(), target, QPoint(0, 0));
    // Only alpha is forced to 255; the colour is stored as it is, not scaled by the source's alpha
    // of 0x40.
    EXPECT_EQ(target.getPixel32(1, 1), 0xFF123456u);
}

TEST(FillRect, FillsOnlyTheClippedRectangle) {
    // The rectangle spans columns 2 to 6 and rows -1 to 1, of which columns 2 and 3 in rows 0 and
    // 1 lie inside the bitmap.
    Bitmap bitmap = filled(4, 3, 0u);
    fillRect(bitmap, QRect(2, -1, 5, 3), 0x80FF0000u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bitmap.getPixel32(x, y), x >= 2 && y <= 1 ? 0x80FF0000u : 0u) << x << "," << y;
    Bitmap opaque = filled(2, 2, 0xFF000000u, false);
    fillRect(opaque, opaque.rect(), 0x00336699u);
    EXPECT_EQ(opaque.getPixel32(0, 0), 0xFF336699u);
    // A rectangle of zero width fills nothing, whatever its height, so the earlier colour stays.
    fillRect(opaque, QRect(0, 0, 0, 5), 0xFFFFFFFFu);
    EXPECT_EQ(opaque.getPixel32(0, 0), 0xFF336699u);
}

// One row of the channel table: both bitmaps are filled with a single colour, and every target
// pixel must end up as expected. The name also becomes the test's suffix, so it has to be unique
// and made of letters and digits.
struct ChannelCase {
    const char* name;
    Channel from, to;
    bool sourceOpaque, targetOpaque;
    std::uint32_t source, target, expected;
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const ChannelCase& c, std::ostream* out) {
    *out << c.name;
}

class CopyChannelCases : public testing::TestWithParam<ChannelCase> {};

TEST_P(CopyChannelCases, MovesOneChannelAndKeepsTheOthers) {
    const auto& c = GetParam();
    // The flag is inverted because filled() takes whether the bitmap has transparency, while the
    // table says whether it is opaque.
    const Bitmap source = filled(3, 2, c.source, !c.sourceOpaque);
    Bitmap target = filled(3, 2, c.target, !c.targetOpaque);
    copyChannel(source, source.rect(), target, QPoint(0, 0), c.from, c.to);
    for (auto p : pixelsOf(target))
        EXPECT_EQ(p, c.expected) << hex(p);
}

// The other three channels are never rescaled, even when alpha changes: alphaToAlpha lowers alpha
// to 0x7F and leaves 112233 alone. An opaque source reads as alpha 255 despite the stored 0, and a
// value that names no channel leaves the target untouched.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyChannelCases,
    testing::Values(ChannelCase{"alphaToAlpha", Channel::Alpha, Channel::Alpha, false, false, 0x7F000000u,
                                0xFF112233u, 0x7F112233u},
                    ChannelCase{"redToAlpha", Channel::Red, Channel::Alpha, false, false, 0xFFC80000u,
                                0x00112233u, 0xC8112233u},
                    ChannelCase{"alphaToBlue", Channel::Alpha, Channel::Blue, false, false, 0x40FFFFFFu,
                                0xFF112233u, 0xFF112240u},
                    ChannelCase{"greenToRed", Channel::Green, Channel::Red, false, false, 0xFF00AB00u,
                                0x10203040u, 0x10AB3040u},
                    ChannelCase{"opaqueSourceReadsFullAlpha", Channel::Alpha, Channel::Green, true, false,
                                0x00000000u, 0x80000000u, 0x8000FF00u},
                    ChannelCase{"opaqueTargetIgnoresAlphaWrites", Channel::Red, Channel::Alpha, false, true,
                                0xFF000000u, 0xFF112233u, 0xFF112233u},
                    ChannelCase{"notAChannel", static_cast<Channel>(3), Channel::Alpha, false, false,
                                0xFF000000u, 0x10112233u, 0x10112233u}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CopyChannel, ClipsAndOffsets) {
    const Pixels in = noise(4 * 4, 6);
    const Bitmap source = makeBitmap(4, 4, in);
    Bitmap target = filled(4, 4, 0xFF000000u);
    copyChannel(source, QRect(0, 0, 4, 4), target, QPoint(2, 3), Channel::Blue, Channel::Red);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The offset leaves room for row 3, columns 2 and 3 only. Pixel (3, 3) takes the blue
            // of noise index 1 and holds it as red.
            const bool written = x >= 2 && y >= 3;
            const std::uint32_t blue =
                written ? in[static_cast<std::size_t>((y - 3) * 4 + (x - 2))] & 0xFF : 0;
            EXPECT_EQ(target.getPixel32(x, y), 0xFF000000u | (blue << 16)) << x << "," << y;
        }
}

} // namespace
