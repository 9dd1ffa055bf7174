/*
 * Draws small display trees into bitmaps with draw() and reads single pixels back. A test makes a
 * target, fills a Sprite with shapes or bitmap views, sets DrawOptions where the defaults won't
 * do, and asserts that the draw succeeded before it looks at pixels. Composited colours are
 * compared with near(), while pixels the draw must leave alone are compared exactly, with a clone
 * taken beforehand or with the value the target was created with.
 */
#include "RenderTestSupport.h"

#include "platform/display/render/BitmapDraw.h"

using namespace platform;
using namespace rendertest;

namespace {

// The fixed seed gives the same pixels on every run, and the unsigned arithmetic simply wraps.
// Alpha varies along with the colours, so a pixel that was rewritten, even by a lossy round trip
// through premultiplied form, is likely to differ from its copy.
Bitmap noiseBitmap(int width, int height) {
    auto made = Bitmap::create(width, height, true, 0);
    EXPECT_TRUE(made.ok());
    Bitmap bitmap = std::move(made).value();
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            bitmap.setPixel32(x, y, state);
        }
    return bitmap;
}

TEST(DrawIntoBitmap, DrawsThroughTheTransformAndLeavesTheRestExactly) {
    Bitmap target = noiseBitmap(16, 16);
    const Bitmap before = target.clone();
    Sprite source;
    source.addChild(filledRect(0, 0, 2, 2, 0x00FF00));
    DrawOptions options;
    // QTransform products apply the left factor first: the 2 × 2 square grows to 6 × 4 and then
    // moves, covering x 4 to 9 and y 5 to 8. In the other order the offset would be scaled too, to
    // 12, 10.
    options.transform = QTransform::fromScale(3, 2) * QTransform::fromTranslate(4, 5);
    ASSERT_TRUE(draw(source, target, options).ok());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 4 && x < 10 && y >= 5 && y < 9;
            if (inside)
                EXPECT_TRUE(near(target.getPixel32(x, y), 0xFF00FF00u)) << x << "," << y;
            else
                EXPECT_EQ(target.getPixel32(x, y), before.getPixel32(x, y)) << x << "," << y;
        }
}

TEST(DrawIntoBitmap, KeepsUnpremultipliedValues) {
    auto made = Bitmap::create(4, 4, true, 0);
    ASSERT_TRUE(made.ok());
    Bitmap target = std::move(made).value();
    Sprite source;
    // At alpha 0x80 a premultiplied red would read about 0x80; the value read back must still be
    // about 0xFF.
    source.addChild(std::make_shared<BitmapView>(solidBitmap(4, 4, 0x80FF8040u)));
    ASSERT_TRUE(draw(source, target).ok());
    EXPECT_TRUE(near(target.getPixel32(2, 2), 0x80FF8040u));
}

struct ModeCase {
    const char* name;
    CompositeMode mode;
    std::uint32_t drawn;
    std::uint32_t expected; // over 0xFF406080
};

class DrawModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(DrawModes, CombineTheDrawnSubtreeWithTheTarget) {
    const ModeCase& c = GetParam();
    auto made = Bitmap::create(4, 4, true, 0xFF406080u);
    ASSERT_TRUE(made.ok());
    Bitmap target = std::move(made).value();
    Sprite source;
    source.addChild(std::make_shared<BitmapView>(solidBitmap(4, 4, c.drawn)));
    DrawOptions options;
    options.mode = c.mode;
    ASSERT_TRUE(draw(source, target, options).ok());
    EXPECT_TRUE(near(target.getPixel32(1, 1), c.expected, 2));
}

// EraseHalf keeps the target's colour and takes 0x80 from its alpha: 255 - 128 = 127, or 0x7F.
// Overlay depends on the target's channel: red 0x40 is dark, so 2 × 64 × 192 / 255 = 96 (0x60);
// blue 0x80 is just in the light half, so 255 - 2 × 127 × 191 / 255 = 65 (0x41).
INSTANTIATE_TEST_SUITE_P(
    Modes, DrawModes,
    ::testing::Values(ModeCase{"Normal", CompositeMode::Normal, 0xFFC08040u, 0xFFC08040u},
                      ModeCase{"Erase", CompositeMode::Erase, 0xFFFFFFFFu, 0x00000000u},
                      ModeCase{"EraseHalf", CompositeMode::Erase, 0x80FFFFFFu, 0x7F406080u},
                      ModeCase{"Overlay", CompositeMode::Overlay, 0xFFC08040u, 0xFF606041u}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawIntoBitmap, AppliesTheColourTransformAndTheClip) {
    auto made = Bitmap::create(8, 8, true, 0);
    ASSERT_TRUE(made.ok());
    Bitmap target = std::move(made).value();
    Sprite source;
    source.addChild(filledRect(0, 0, 8, 8, 0xFF0000));
    DrawOptions options;
    options.colorTransform = ChannelTransform::tint(0x0000FF);
    // The clip covers x and y 2 to 4, so the samples at x 1 and x 5 lie just outside either edge.
    options.clip = QRect(2, 2, 3, 3);
    ASSERT_TRUE(draw(source, target, options).ok());
    EXPECT_TRUE(near(target.getPixel32(3, 3), 0xFF0000FFu));
    EXPECT_EQ(target.getPixel32(1, 3), 0u);
    EXPECT_EQ(target.getPixel32(5, 3), 0u);
}

TEST(DrawIntoBitmap, SmoothsOnlyViewsThatAskWhenTheDrawAllowsIt) {
    struct Case {
        bool viewSmoothing;
        bool drawSmoothing;
        bool blended;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                         Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "view " << c.viewSmoothing << ", draw " << c.drawSmoothing);
        auto made = Bitmap::create(8, 2, true, 0);
        ASSERT_TRUE(made.ok());
        Bitmap target = std::move(made).value();
        Sprite source;
        source.addChild(
            std::make_shared<BitmapView>(bitmapOf(2, 1, {0xFF000000u, 0xFFFFFFFFu}), c.viewSmoothing));
        DrawOptions options;
        options.transform = QTransform::fromScale(4, 2);
        options.smoothing = c.drawSmoothing;
        ASSERT_TRUE(draw(source, target, options).ok());
        bool blended = false;
        // Black and white stretched four times give reds of 0 or 255 when pixels are merely
        // repeated, so a value well between them proves interpolation.
        for (int x = 0; x < 8; ++x) {
            const int v = redOf(target.getPixel32(x, 0));
            blended = blended || (v > 10 && v < 245);
        }
        EXPECT_EQ(blended, c.blended);
    }
}

TEST(DrawIntoBitmap, TheLayerStackComposesAsOnScreen) {
    // A grey picture, the colour picture masked by a half-size mask stretched
    // over it without smoothing: drawn twice as large, the mask's pixels stay blocks.
    Sprite stack;
    auto grey = std::make_shared<BitmapView>(solidBitmap(8, 4, 0xFF808080u), true);
    auto colour = std::make_shared<BitmapView>(solidBitmap(8, 4, 0xFFFF0000u), true);
    // Just the first two mask pixels are opaque. Scaled by 2 here and by 2 again in the draw, each
    // covers 4 × 4 target pixels, so red shows at x 0 to 7, y 0 to 3. The mask is the topmost
    // child and black there, so red also proves that it is not painted itself.
    auto mask =
        std::make_shared<BitmapView>(bitmapOf(4, 2, {0xFF000000u, 0xFF000000u, 0, 0, 0, 0, 0, 0}), false);
    mask->setScale(2);
    stack.addChild(grey);
    stack.addChild(colour);
    stack.addChild(mask);
    colour->setMask(mask);
    colour->setCacheAsBitmap(true);
    mask->setCacheAsBitmap(true);

    auto made = Bitmap::create(16, 8, true, 0);
    ASSERT_TRUE(made.ok());
    Bitmap out = std::move(made).value();
    DrawOptions options;
    options.transform = QTransform::fromScale(2, 2);
    options.smoothing = true;
    ASSERT_TRUE(draw(stack, out, options).ok());
    for (int x = 0; x < 16; ++x) {
        const std::uint32_t expected = x < 8 ? 0xFFFF0000u : 0xFF808080u;
        EXPECT_TRUE(near(out.getPixel32(x, 1), expected)) << "top row at x " << x;
        EXPECT_TRUE(near(out.getPixel32(x, 6), 0xFF808080u)) << "bottom row at x " << x;
    }
}

TEST(DrawIntoBitmap, NothingHappensForASingularTransform) {
    Bitmap target = noiseBitmap(4, 4);
    const Bitmap before = target.clone();
    Sprite source;
    source.addChild(filledRect(0, 0, 4, 4, 0xFFFFFF));
    DrawOptions options;
    // A zero x scale collapses the square to no width. The draw must still report success, and the
    // noise would reveal a write to any pixel.
    options.transform = QTransform::fromScale(0, 1);
    ASSERT_TRUE(draw(source, target, options).ok());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(target.getPixel32(x, y), before.getPixel32(x, y));
}

} // namespace
