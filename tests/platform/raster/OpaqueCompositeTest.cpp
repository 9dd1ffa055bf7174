#include "platform/raster/BitmapDraw.h"
#include "platform/raster/GradientFill.h"
#include "platform/raster/detail/Compositor.h"

#include "support/ImagingTestSupport.h"

using namespace platform;
using namespace imagingtest;

namespace {

// The integer form for opaque targets against the general float compositor,
// over every alpha and colour pair a seeded sweep meets, in rows of odd
// lengths (so that vector loops have ragged ends).
TEST(OpaqueComposite, MatchesTheGeneralCompositorWithinOne) {
    for (CompositeMode mode : {CompositeMode::Normal, CompositeMode::Layer, CompositeMode::Overlay}) {
        ASSERT_TRUE(detail::hasOpaqueTargetForm(mode));
        for (int count : {1, 7, 63, 65, 301}) {
            const Pixels drawn = noise(count, static_cast<std::uint32_t>(count) + 100);
            const Pixels backdrop = noise(count, static_cast<std::uint32_t>(count) + 200, true);
            Pixels fast = backdrop, general = backdrop;
            detail::compositeOntoOpaqueRow(drawn.data(), fast.data(), count, mode);
            detail::compositeRow(drawn.data(), general.data(), count, mode, 0);
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(channel(fast[i], 3), 255);
                for (int c = 0; c < 3; ++c)
                    ASSERT_LE(std::abs(channel(fast[i], c) - channel(general[i], c)), 1)
                        << "mode " << int(mode) << ", drawn " << hex(drawn[i]) << " over "
                        << hex(backdrop[i]);
            }
        }
    }
}

// The edges of the formulas: transparent drawn pixels leave the backdrop
// exactly; opaque ones in source over replace it exactly; overlay at full
// opacity of black, white and mid grey over the levels either side of the
// dark/light switch.
TEST(OpaqueComposite, EdgesAreExact) {
    const Pixels backdrop = {0xFF000000u, 0xFF7F7F7Fu, 0xFF808080u, 0xFFFFFFFFu, 0xFF123456u};
    for (CompositeMode mode : {CompositeMode::Normal, CompositeMode::Overlay}) {
        Pixels target = backdrop;
        const Pixels clear(backdrop.size(), 0x00FFFFFFu);
        detail::compositeOntoOpaqueRow(clear.data(), target.data(), 5, mode);
        EXPECT_EQ(target, backdrop);
    }
    Pixels replaced = backdrop;
    const Pixels red(backdrop.size(), 0xFFFF0000u);
    detail::compositeOntoOpaqueRow(red.data(), replaced.data(), 5, CompositeMode::Normal);
    EXPECT_EQ(replaced, red);

    const Pixels blacks(backdrop.size(), 0xFF000000u), whites(backdrop.size(), 0xFFFFFFFFu);
    Pixels overBlack = backdrop, overWhite = backdrop;
    detail::compositeOntoOpaqueRow(blacks.data(), overBlack.data(), 5, CompositeMode::Overlay);
    detail::compositeOntoOpaqueRow(whites.data(), overWhite.data(), 5, CompositeMode::Overlay);
    // Black: 0 in the dark half, 2·b − 255 in the light half; white: 2·b, then 255.
    EXPECT_EQ(overBlack, (Pixels{0xFF000000u, 0xFF000000u, 0xFF010101u, 0xFFFFFFFFu, 0xFF000000u}));
    EXPECT_EQ(overWhite, (Pixels{0xFF000000u, 0xFFFEFEFEu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF2468ACu}));
}

// Through the public calls: an opaque picture in a bitmap with transparency
// takes the same results as one without (which always takes the integer form),
// for the overlaid grain and for the gradient, and a translucent backdrop still
// takes the general path (its alpha grows).
TEST(OpaqueComposite, DrawAndGradientTakeItOnlyOntoOpaquePixels) {
    constexpr int kWidth = 37, kHeight = 23;
    const Pixels picture = noise(kWidth * kHeight, 31, true);
    const Bitmap grain = makeBitmap(5, 4, noise(20, 32, true));
    DrawOptions overlay;
    overlay.transform = QTransform::fromScale(7.5, 6.1);
    overlay.mode = CompositeMode::Overlay;
    overlay.colorTransform = ChannelTransform::opacity(0.45);
    const RadialGradient vignette = RadialGradient::circle({18.5, 11.5}, 30, {{0, 0, 60}, {0, 0.8, 200}});
    for (bool transparentFormat : {true, false}) {
        Bitmap drawnOnto = makeBitmap(kWidth, kHeight, picture, transparentFormat);
        EXPECT_TRUE(draw(grain, drawnOnto, overlay).ok());
        drawRadialGradient(drawnOnto, drawnOnto.rect(), vignette);
        Bitmap reference = makeBitmap(kWidth, kHeight, picture, true);
        reference.setPixel32(0, 0, 0xFE000000u | (picture[0] & 0xFFFFFFu)); // forces the general path
        EXPECT_TRUE(draw(grain, reference, overlay).ok());
        drawRadialGradient(reference, reference.rect(), vignette);
        Pixels expected = pixelsOf(reference), actual = pixelsOf(drawnOnto);
        expected.erase(expected.begin());
        actual.erase(actual.begin());
        for (std::size_t i = 0; i < actual.size(); ++i)
            for (int c = 0; c < 4; ++c)
                ASSERT_LE(std::abs(channel(actual[i], c) - channel(expected[i], c)), 1) << i;
    }
    Bitmap translucent = filled(9, 9, 0x80402010u);
    EXPECT_TRUE(draw(grain, translucent, overlay).ok());
    EXPECT_GT(channel(translucent.getPixel32(4, 4), 3), 0x80);
    EXPECT_LT(channel(translucent.getPixel32(4, 4), 3), 0xFF);
}

} // namespace
