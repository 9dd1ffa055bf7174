/*
 * Renders small display trees into an in-memory image and checks chosen pixels against values
 * worked out beforehand or drawn by a second route. The usual path is a root Sprite, children with
 * a mask, blend mode, filter or transform, a Canvas that draws the root, and pixel reads from it.
 * Rendering adds to what a Canvas already holds, so a tree that is changed and drawn again gets a
 * new Canvas. Parameterised fixtures run one body over a table of cases. The tests that watch for
 * Qt warnings share one global list, filled through a message handler installed around the render.
 */
#include "RenderTestSupport.h"

#include "platform/display/Clip.h"
#include "platform/display/TextField.h"

#include <QStringList>

#include <functional>

#include <algorithm>
#include <cmath>

using namespace platform;
using namespace rendertest;

namespace {

// ---- Masks ----------------------------------------------------------------------

struct MaskAlphaCase {
    // Ranges over 0 to 255: it is shifted into the top byte of a 32-bit pixel, so a larger value
    // would lose its high bits.
    int maskAlpha;
};

class MaskByAlpha : public ::testing::TestWithParam<MaskAlphaCase> {};

// The content is opaque, so the result's alpha is the mask's own: 255 × 128 / 255 = 128. The
// tolerance of 1 allows for rounding.
TEST_P(MaskByAlpha, MultipliesTheContentsAlphaByTheMasks) {
    const int maskAlpha = GetParam().maskAlpha;
    Sprite root;
    auto content = std::make_shared<BitmapView>(solidBitmap(8, 8, 0xFFFF0000u));
    // The mask's colour does not matter, only its alpha.
    auto mask =
        std::make_shared<BitmapView>(solidBitmap(8, 8, (std::uint32_t(maskAlpha) << 24) | 0x00336699u));
    root.addChild(content);
    root.addChild(mask);
    // The mask stays a child of root and lies over the content, so a renderer that also drew it as
    // an ordinary child would show its blue-grey here.
    content->setMask(mask);

    Canvas canvas(8, 8);
    canvas.render(root);
    const std::uint32_t pixel = canvas.at(4, 4);
    EXPECT_NEAR(alphaOf(pixel), maskAlpha, 1);
    // A nearly clear pixel keeps too few colour levels in premultiplied storage to compare, and at
    // mask alpha 0 it has no colour at all. Setting the top byte to 0xFF takes alpha out of the
    // comparison.
    if (maskAlpha > 8) {
        EXPECT_TRUE(near(pixel | 0xFF000000u, 0xFFFF0000u, 2)) << "the mask is not drawn itself";
    }
}

// The two ends, where the content is kept whole or vanishes, and two values between them that need
// a real multiplication.
INSTANTIATE_TEST_SUITE_P(Alphas, MaskByAlpha,
                         ::testing::Values(MaskAlphaCase{255}, MaskAlphaCase{128}, MaskAlphaCase{64},
                                           MaskAlphaCase{0}));

TEST(Mask, HidesTheContentWhereTheMaskDrawsNothing) {
    Sprite root;
    auto content = filledRect(0, 0, 20, 10, 0x00FF00);
    // Covers x 0 to 10 of the content's 0 to 20, so pixel 5 lies under the mask and pixel 15
    // beside it.
    auto mask = filledRect(0, 0, 10, 10, 0x000000);
    root.addChild(content);
    root.addChild(mask);
    content->setMask(mask);

    Canvas canvas(20, 10, 0xFF0000FFu);
    canvas.render(root);
    EXPECT_TRUE(near(canvas.at(5, 5), 0xFF00FF00u));
    EXPECT_TRUE(near(canvas.at(15, 5), 0xFF0000FFu)) << "outside the mask the backdrop shows";
}

// The opaque backdrop keeps the result's alpha at 255, so here the mask's effect has to be read
// from the colour channels instead of from alpha.
TEST(Mask, HalfAlphaMaskHalvesTheContentOverABackdrop) {
    Sprite root;
    auto content = std::make_shared<BitmapView>(solidBitmap(4, 4, 0xFFFFFFFFu));
    auto mask = std::make_shared<BitmapView>(solidBitmap(4, 4, 0x80000000u));
    root.addChild(content);
    root.addChild(mask);
    content->setMask(mask);

    Canvas canvas(4, 4, 0xFF000000u);
    canvas.render(root);
    // White at alpha 128/255 over black.
    EXPECT_TRUE(near(canvas.at(1, 1), 0xFF808080u));
}

TEST(Mask, StretchedWithoutSmoothingKeepsItsPixelsAsBlocks) {
    for (const bool smoothing : {false, true}) {
        SCOPED_TRACE(smoothing ? "smoothed mask" : "mask without smoothing");
        Sprite root;
        auto content = std::make_shared<BitmapView>(solidBitmap(16, 4, 0xFFFF0000u));
        // Two mask pixels, opaque then clear, stretched over the 16 pixels.
        auto mask = std::make_shared<BitmapView>(bitmapOf(2, 1, {0xFF000000u, 0x00000000u}), smoothing);
        // Two pixels times 8 fill the 16 columns: the opaque one covers x 0 to 7, the clear one x
        // 8 to 15. The vertical factor of 4 makes one row fill the height.
        mask->setScaleX(8);
        mask->setScaleY(4);
        root.addChild(content);
        root.addChild(mask);
        content->setMask(mask);

        Canvas canvas(16, 4);
        canvas.render(root);
        std::vector<int> alphas;
        for (int x = 0; x < 16; ++x)
            alphas.push_back(alphaOf(canvas.at(x, 2)));
        // Without smoothing the step must be exact: alpha 255 up to x 7 and 0 from x 8, with no
        // value between.
        if (!smoothing) {
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(alphas[static_cast<std::size_t>(x)], x < 8 ? 255 : 0) << "at x " << x;
        } else {
            // One alpha well inside the range is enough. The margins of 20 at both ends keep
            // values that are merely close to clear or opaque from passing as a blend.
            const bool blended =
                std::any_of(alphas.begin(), alphas.end(), [](int a) { return a > 20 && a < 235; });
            EXPECT_TRUE(blended) << "a smoothed mask blends across the step";
        }
    }
}

TEST(Mask, FollowsTheMasksOwnPlacementInTheTree) {
    // The mask sits in another container, moved; the content is masked where
    // the mask lies on the screen.
    Sprite root;
    auto holder = std::make_shared<Sprite>();
    // Moves the mask's x 0 to 5 to 10 to 15 on the canvas. If the holder's offset were ignored,
    // the mask would cover 0 to 5 and pixel 12 below would come out clear.
    holder->setPosition(10, 0);
    auto content = filledRect(0, 0, 20, 10, 0xFFFFFF);
    auto mask = filledRect(0, 0, 5, 10, 0);
    holder->addChild(mask);
    root.addChild(content);
    root.addChild(holder);
    content->setMask(mask);

    Canvas canvas(20, 10);
    canvas.render(root);
    EXPECT_EQ(alphaOf(canvas.at(5, 5)), 0);
    EXPECT_EQ(alphaOf(canvas.at(12, 5)), 255);
    EXPECT_EQ(alphaOf(canvas.at(17, 5)), 0);
}

struct MaskOpacityCase {
    const char* name;
    // A factory instead of a finished object, because the test changes the mask's alpha and puts
    // it into a tree; each run gets a mask of its own.
    std::function<DisplayObjectPtr()> makeMask; // an opaque 8 × 8 mask
};

class MaskOpacity : public ::testing::TestWithParam<MaskOpacityCase> {};

// Both the mask's pixels and its own opacity count: 255 × 0.5 is 127.5, which the tolerance of 1
// around 128 accepts rounded either way.
TEST_P(MaskOpacity, ScalesTheMasksAlpha) {
    Sprite root;
    auto content = std::make_shared<BitmapView>(solidBitmap(8, 8, 0xFFFFFFFFu));
    auto mask = GetParam().makeMask();
    mask->setAlpha(0.5);
    root.addChild(content);
    root.addChild(mask);
    content->setMask(mask);
    Canvas canvas(8, 8);
    canvas.render(root);
    EXPECT_NEAR(alphaOf(canvas.at(4, 4)), 128, 1);
}

// The same result is required of a plain bitmap, a smoothed one and a vector shape, so a way of
// masking that suits one kind of object but ignores opacity for another fails by name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MaskOpacity,
    ::testing::Values(
        MaskOpacityCase{"Bitmap",
                        [] { return std::make_shared<BitmapView>(solidBitmap(8, 8, 0xFF000000u)); }},
        MaskOpacityCase{"SmoothedBitmap",
                        [] { return std::make_shared<BitmapView>(solidBitmap(8, 8, 0xFF000000u), true); }},
        MaskOpacityCase{"Shape", [] { return filledRect(0, 0, 8, 8, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mask, SampledAndDrawnMasksAgree) {
    // A mask stretched by an uneven factor is sampled straight from its
    // pixels; recoloured, it is drawn as a picture first. Only its alpha
    // counts, so both must give the same pixels.
    std::vector<std::uint32_t> pixels;
    // Gives 35 different alphas, since 37 is odd and so does not repeat within 256 steps: 0, 37,
    // 74 and so on, with pixel 7 wrapping from 259 to 3. Neighbours differ strongly, so sampling
    // the wrong mask pixel shows up.
    for (int i = 0; i < 7 * 5; ++i)
        pixels.push_back(static_cast<std::uint32_t>((i * 37) % 256) << 24);
    // Builds a whole new tree per call, so the two renders differ in nothing but the mask's colour
    // transform.
    auto render = [&](bool recolour) {
        Sprite root;
        auto content = std::make_shared<BitmapView>(solidBitmap(40, 30, 0xFFFF8000u));
        auto mask = std::make_shared<BitmapView>(bitmapOf(7, 5, pixels));
        // 40 / 7 is about 5.71 device pixels per mask pixel, so the mask's columns do not line up
        // with whole device pixels.
        mask->setScaleX(40.0 / 7);
        mask->setScaleY(30.0 / 5);
        // The fractional offset moves the mask's edges off the pixel grid too, where two ways of
        // rounding would be most likely to disagree.
        mask->setPosition(0.3, 0.2);
        // A tint replaces the colours and leaves alpha alone, so the mask must hide exactly as
        // much as before.
        if (recolour) mask->setColorTransform(ChannelTransform::tint(0x00FF00));
        root.addChild(content);
        root.addChild(mask);
        content->setMask(mask);
        Canvas canvas(40, 30);
        canvas.render(root);
        return canvas;
    };
    Canvas sampled = render(false);
    Canvas drawn = render(true);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_TRUE(near(sampled.at(x, y), drawn.at(x, y), 1)) << "at " << x << "," << y;
}

// ---- Blend modes -------------------------------------------------------------

constexpr std::uint32_t kBackdrop = 0xFF406080u;

// Here s is the drawn channel and d the backdrop's, and the backdrop picks the branch. Adding 127
// before dividing by 255 rounds to nearest. With s 192 and d 64 it gives (24576 + 127) / 255 = 96;
// with s 64 and d 128 it gives 255 - (48514 + 127) / 255 = 65.
int overlayChannel(int s, int d) {
    return d < 128 ? (2 * s * d + 127) / 255 : 255 - (2 * (255 - s) * (255 - d) + 127) / 255;
}

// Applies f to red, green and blue separately, with the drawn colour first. The result is opaque
// and the inputs' alpha is ignored, so it holds for opaque colours over an opaque backdrop. f must
// return 0 to 255, or a channel would spill into its neighbour.
std::uint32_t perChannel(std::uint32_t top, std::uint32_t back, int (*f)(int, int)) {
    const int r = f(redOf(top), redOf(back));
    const int g = f(greenOf(top), greenOf(back));
    const int b = f(blueOf(top), blueOf(back));
    return 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

struct BlendCase {
    const char* name;
    CompositeMode mode;
    std::uint32_t top; // the drawn colour, 0xAARRGGBB
    // The unpremultiplied pixel left after drawing top over kBackdrop.
    std::uint32_t expected;
};

// For NormalHalf, red is 255 × 128/255 + 64 × 127/255, about 160 or 0xA0. EraseHalf leaves 255 -
// 128 = 127 (0x7F) of the backdrop's alpha, while Alpha keeps the 128 itself; both leave the
// unpremultiplied colour as it was. For red, Multiply gives (192 × 64 + 127) / 255 = 48 and Screen
// 192 + 64 - 48 = 208.
std::vector<BlendCase> blendCases() {
    return {
        {"Normal", CompositeMode::Normal, 0xFFC08040u, 0xFFC08040u},
        {"NormalHalf", CompositeMode::Normal, 0x80FFFFFFu, 0xFFA0B0C0u},
        {"Erase", CompositeMode::Erase, 0xFFC08040u, 0x00000000u},
        {"EraseHalf", CompositeMode::Erase, 0x80C08040u, 0x7F406080u},
        {"Alpha", CompositeMode::Alpha, 0x80C08040u, 0x80406080u},
        {"Overlay", CompositeMode::Overlay, 0xFFC08040u, perChannel(0xFFC08040u, kBackdrop, overlayChannel)},
        {"Multiply", CompositeMode::Multiply, 0xFFC08040u,
         perChannel(0xFFC08040u, kBackdrop, [](int s, int d) { return (s * d + 127) / 255; })},
        {"Screen", CompositeMode::Screen, 0xFFC08040u,
         perChannel(0xFFC08040u, kBackdrop, [](int s, int d) { return s + d - (s * d + 127) / 255; })},
    };
}

class Blend : public ::testing::TestWithParam<BlendCase> {};

// A lone bitmap carries the blend mode and meets the canvas's own fill as its backdrop. The
// tolerance of 2 allows for rounding in the blend and in the conversion to and from premultiplied
// storage.
TEST_P(Blend, OfOnePrimitiveMatchesTheFormula) {
    const BlendCase& c = GetParam();
    Sprite root;
    auto top = std::make_shared<BitmapView>(solidBitmap(4, 4, c.top));
    top->setBlendMode(c.mode);
    root.addChild(top);

    Canvas canvas(4, 4, kBackdrop);
    canvas.render(root);
    EXPECT_TRUE(near(canvas.at(2, 2), c.expected, 2));
}

class GroupBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(GroupBlend, ActsOnTheGroupsPictureAsAWhole) {
    // The top child covers the green one inside the group; blending each
    // child on its own would let the green reach the backdrop.
    const BlendCase& c = GetParam();
    Sprite root;
    auto group = std::make_shared<Sprite>();
    group->addChild(std::make_shared<BitmapView>(solidBitmap(4, 4, 0xFF00FF00u)));
    group->addChild(std::make_shared<BitmapView>(solidBitmap(4, 4, c.top)));
    // The mode belongs to the group, not to the children, which first combine normally into one
    // picture. That picture shows just the top colour, so the expected pixel is the same as for a
    // single bitmap.
    group->setBlendMode(c.mode);
    root.addChild(group);

    Canvas canvas(4, 4, kBackdrop);
    canvas.render(root);
    EXPECT_TRUE(near(canvas.at(2, 2), c.expected, 2));
}

// Keeps the cases whose drawn colour has alpha 255. A half-transparent top would let the green
// child show through within the group, and the expected values do not account for that.
// NormalHalf, EraseHalf and Alpha drop out; five cases remain.
std::vector<BlendCase> opaqueBlendCases() {
    std::vector<BlendCase> cases;
    for (const auto& c : blendCases())
        if ((c.top >> 24) == 0xFF) cases.push_back(c);
    return cases;
}

// The last argument turns a case's name into part of the test's name, so names in the table must
// be unique and use characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Modes, Blend, ::testing::ValuesIn(blendCases()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Modes, GroupBlend, ::testing::ValuesIn(opaqueBlendCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlendLayer, KeepsAChildsEraseInsideTheGroup) {
    // Erase inside a Layer group removes the group's own pixels, not the backdrop.
    Sprite root;
    auto group = std::make_shared<Sprite>();
    // The group is composed in a picture of its own before it meets the canvas. If the erase
    // reached the canvas, pixel (2, 5) would lose its blue instead of showing it.
    group->setBlendMode(CompositeMode::Layer);
    group->addChild(filledRect(0, 0, 10, 10, 0xFF0000));
    auto hole = filledRect(0, 0, 5, 10, 0);
    hole->setBlendMode(CompositeMode::Erase);
    group->addChild(hole);
    root.addChild(group);

    Canvas canvas(10, 10, 0xFF0000FFu);
    canvas.render(root);
    EXPECT_TRUE(near(canvas.at(2, 5), 0xFF0000FFu)) << "the backdrop shows through the hole";
    EXPECT_TRUE(near(canvas.at(7, 5), 0xFFFF0000u));
}

// ---- Opacity and colour transforms ---------------------------------------------

TEST(Opacity, MultipliesDownTheTree) {
    Sprite root;
    auto outer = std::make_shared<Sprite>();
    auto inner = filledRect(0, 0, 4, 4, 0xFFFFFF);
    outer->addChild(inner);
    root.addChild(outer);
    // Set on the parent, while the fill belongs to the child: the alpha of 128 shows that opacity
    // is passed down.
    outer->setAlpha(0.5);

    Canvas half(4, 4);
    half.render(root);
    EXPECT_NEAR(alphaOf(half.at(1, 1)), 128, 1);

    // The two opacities multiply to 0.25, and 255 × 0.25 is about 64. The new canvas matters:
    // drawn over the first result, the alphas would add up.
    inner->setAlpha(0.5);
    Canvas quarter(4, 4);
    quarter.render(root);
    EXPECT_NEAR(alphaOf(quarter.at(1, 1)), 64, 1);
}

TEST(Opacity, ZeroDrawsNothing) {
    Sprite root;
    auto shape = filledRect(0, 0, 4, 4, 0xFFFFFF);
    shape->setAlpha(0);
    root.addChild(shape);
    Canvas canvas(4, 4, 0xFF102030u);
    canvas.render(root);
    // An exact comparison is right here: nothing may touch the pixel, and an opaque colour is
    // unchanged by premultiplying.
    EXPECT_EQ(canvas.at(1, 1), 0xFF102030u);
}

TEST(ColorTransformTint, ReplacesColoursAndKeepsAlphaOnBitmaps) {
    Sprite root;
    // Alphas of 255, 128 and 32 under three different colours, so that both a leftover colour and
    // a changed alpha would be seen.
    auto view = std::make_shared<BitmapView>(bitmapOf(3, 1, {0xFFFF0000u, 0x800000FFu, 0x20FFFFFFu}));
    view->setColorTransform(ChannelTransform::tint(0x00FF00));
    root.addChild(view);

    Canvas canvas(3, 1);
    canvas.render(root);
    EXPECT_TRUE(near(canvas.at(0, 0), 0xFF00FF00u));
    EXPECT_TRUE(near(canvas.at(1, 0), 0x8000FF00u));
    // At alpha 32 one step in premultiplied storage becomes 255 / 32, about 8, when read back,
    // hence the wider tolerance.
    EXPECT_TRUE(near(canvas.at(2, 0), 0x2000FF00u, 8)); // few colour levels at alpha 32
}

TEST(ColorTransformTint, PassesDownToVectorChildrenAndCombinesWithOpacity) {
    Sprite root;
    auto group = std::make_shared<Sprite>();
    // The fill's alpha of 0.5 and the group's 0.5 give 0.25, or 64 (0x40). The tint set on the
    // group must turn this red fill blue without disturbing that product.
    group->addChild(filledRect(0, 0, 4, 4, 0xFF0000, 0.5));
    group->setColorTransform(ChannelTransform::tint(0x0000FF));
    group->setAlpha(0.5);
    root.addChild(group);

    Canvas canvas(4, 4);
    canvas.render(root);
    EXPECT_TRUE(near(canvas.at(2, 2), 0x400000FFu, 2));
}

TEST(ColorTransformMultipliers, ScaleAndOffsetEachChannel) {
    Sprite root;
    auto view = std::make_shared<BitmapView>(solidBitmap(2, 2, 0xFF804020u));
    // Fields left alone keep their defaults, so alpha stays 255. Red becomes 128 × 0.5 = 64
    // (0x40), green 64 + 100 = 164 (0xA4), and blue 32 × 2 = 64 (0x40).
    ChannelTransform t;
    t.redMultiplier = 0.5;
    t.greenOffset = 100;
    t.blueMultiplier = 2;
    view->setColorTransform(t);
    root.addChild(view);

    Canvas canvas(2, 2);
    canvas.render(root);
    EXPECT_TRUE(near(canvas.at(0, 0), 0xFF40A440u));
}

// ---- Filters -------------------------------------------------------------------

struct FilterCase {
    const char* name;
    BitmapFilter filter;
    QPoint outside;   // a pixel beyond the square that the filter colours
    QPoint untouched; // a pixel beyond the square that it leaves clear
};

class Filters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filters, ChangePixelsOutsideTheShape) {
    const FilterCase& c = GetParam();
    Sprite root;
    auto square = filledRect(20, 20, 10, 10, 0xFFFFFF);
    root.addChild(square);

    Canvas plain(50, 50);
    plain.render(root);
    // Shows that the pixel is clear without the filter, so any alpha found there later must come
    // from the filter. It asserts because the later checks mean nothing otherwise.
    ASSERT_EQ(alphaOf(plain.at(c.outside.x(), c.outside.y())), 0);

    square->setFilters({c.filter});
    Canvas filtered(50, 50);
    filtered.render(root);
    EXPECT_GT(alphaOf(filtered.at(c.outside.x(), c.outside.y())), 20);
    EXPECT_EQ(alphaOf(filtered.at(c.untouched.x(), c.untouched.y())), 0);
    // In the blur case the centre stays opaque white because it lies 5 pixels from the nearest
    // edge, beyond the reach of this small blur.
    EXPECT_TRUE(near(filtered.at(25, 25), 0xFFFFFFFFu, 2)) << "the square itself stays on top";
}

// The square spans 20 to 30 both ways. The glow has distance 0 and spreads evenly, so a pixel just
// left of the square catches it. The drop shadow moves 6 units at 45 degrees, about 4.2 right and
// down, reaching (33, 33) and leaving (17, 17) on the far side clear.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Filters,
    ::testing::Values(FilterCase{"Glow",
                                 Shadow{.distance = 0,
                                        .color = 0xFF0000,
                                        .alpha = 1,
                                        .blurX = 8,
                                        .blurY = 8,
                                        .strength = 2,
                                        .quality = 1,
                                        .inner = false,
                                        .knockout = false},
                                 {17, 25},
                                 {5, 5}},
                      FilterCase{"DropShadow", Shadow{6, 45, 0x000000, 1, 4, 4, 1, 1}, {33, 33}, {17, 17}},
                      FilterCase{"Blur", BlurFilter{6, 6, 1}, {18, 25}, {5, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Filters, GlowTakesItsColour) {
    Sprite root;
    auto square = filledRect(20, 20, 10, 10, 0xFFFFFF);
    square->setFilters({Shadow{.distance = 0,
                               .color = 0x00FF00,
                               .alpha = 1,
                               .blurX = 8,
                               .blurY = 8,
                               .strength = 2,
                               .quality = 1,
                               .inner = false,
                               .knockout = false}});
    root.addChild(square);
    Canvas canvas(50, 50);
    canvas.render(root);
    // Two pixels left of the square, where there is glow alone. The colour is read
    // unpremultiplied, so it can be compared whatever the glow's alpha is there.
    const std::uint32_t glow = canvas.at(18, 25);
    EXPECT_GT(greenOf(glow), 200);
    EXPECT_LT(redOf(glow), 30);
}

TEST(Filters, InnerGlowColoursTheInsideEdgeOnly) {
    Sprite root;
    auto square = filledRect(10, 10, 20, 20, 0xFFFFFF);
    square->setFilters({Shadow{.distance = 0,
                               .color = 0xFF0000,
                               .alpha = 1,
                               .blurX = 6,
                               .blurY = 6,
                               .strength = 2,
                               .quality = 1,
                               .inner = true,
                               .knockout = false}});
    root.addChild(square);
    Canvas canvas(40, 40);
    canvas.render(root);
    // The first column inside the square. Red over white leaves red high and lowers green, so the
    // drop in green is what proves the tint.
    const std::uint32_t edge = canvas.at(10, 20);
    EXPECT_GT(redOf(edge), 200);
    EXPECT_LT(greenOf(edge), 200) << "the inner edge is tinted red";
    // Ten pixels in from the sides, out of reach of a blur of 6.
    EXPECT_TRUE(near(canvas.at(20, 20), 0xFFFFFFFFu, 2)) << "the middle is untouched";
    EXPECT_EQ(alphaOf(canvas.at(8, 20)), 0) << "nothing outside";
}

// ---- Bitmaps, vectors, text ---------------------------------------------------------

TEST(BitmapSmoothing, OffKeepsBlocksOnBlends) {
    // Black on one diagonal and white on the other. At scale 4 each pixel becomes a 4 × 4 block,
    // so the 8 × 8 canvas is filled exactly.
    const auto checker = bitmapOf(2, 2, {0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u});
    for (const bool smoothing : {false, true}) {
        SCOPED_TRACE(smoothing ? "smoothing on" : "smoothing off");
        Sprite root;
        auto view = std::make_shared<BitmapView>(checker, smoothing);
        view->setScale(4);
        root.addChild(view);
        Canvas canvas(8, 8);
        canvas.render(root);
        int between = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int v = redOf(canvas.at(x, y));
                if (v > 10 && v < 245) ++between;
                if (!smoothing) {
                    // Both comparisons agree in the top left and bottom right blocks, which are
                    // black; where they differ the block is white.
                    EXPECT_EQ(v, ((x < 4) == (y < 4)) ? 0 : 255) << x << "," << y;
                }
            }
        if (smoothing) {
            // Smoothing has to leave a band of greys along the block borders, not just a few stray
            // pixels.
            EXPECT_GT(between, 8);
        }
    }
}

TEST(BitmapSmoothing, APartlyTransparentBitmapLooksAsQPainterDrawsItWhole) {
    // Only the bitmap's non-transparent part may be drawn; the picture must not show it.
    std::vector<std::uint32_t> pixels(20 * 20, 0);
    // Opaque pixels fill x 6 to 12 and y 7 to 11, with a wide clear border around them. The
    // products reach at most 240 and 220, so they fit in a byte, and the colour changes from pixel
    // to pixel, which exposes a shifted sample.
    for (int y = 7; y < 12; ++y)
        for (int x = 6; x < 13; ++x)
            pixels[static_cast<std::size_t>(y * 20 + x)] = 0xFF000000u | (x * 20u << 16) | (y * 20u);
    const auto bitmap = bitmapOf(20, 20, pixels);
    for (const double rotation : {0.0, 10.0})
        for (const bool smoothing : {false, true}) {
            SCOPED_TRACE(testing::Message() << "rotation " << rotation << (smoothing ? ", smoothed" : ""));
            Sprite root;
            auto view = std::make_shared<BitmapView>(bitmap, smoothing);
            // Uneven scales and a fractional position put the block's edges between device pixels.
            // Unrotated, it spans x 27.1 to 50.2 and y 22.5 to 36, inside the canvas, while the
            // whole bitmap runs past the right edge at 73.3.
            view->setScaleX(3.3);
            view->setScaleY(2.7);
            view->setRotation(rotation);
            view->setPosition(7.3, 3.6);
            root.addChild(view);
            Canvas canvas(70, 70);
            canvas.render(root);

            // The reference draws the entire bitmap through QPainter with the view's matrix and
            // matching hints. Antialiasing must be on here as well, or the edge pixels would
            // differ for a reason unrelated to cropping.
            QImage reference(70, 70, QImage::Format_ARGB32_Premultiplied);
            reference.fill(Qt::transparent);
            {
                QPainter painter(&reference);
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothing);
                painter.setTransform(view->matrix());
                painter.drawImage(QPointF(0, 0), bitmap->premultiplied());
            }
            int drawn = 0;
            for (int y = 0; y < 70; ++y)
                for (int x = 0; x < 70; ++x) {
                    // Compared as stored, because unpremultiplying faint edge pixels would magnify
                    // a rounding difference of one level.
                    const std::uint32_t expected =
                        reinterpret_cast<const std::uint32_t*>(reference.constScanLine(y))[x];
                    if (alphaOf(expected) > 0) ++drawn;
                    ASSERT_TRUE(near(canvas.premultipliedAt(x, y), expected, 1)) << "at " << x << "," << y;
                }
            // Guards against two empty images agreeing: the block covers roughly 300 pixels, so
            // far more than 100 must have been drawn.
            EXPECT_GT(drawn, 100);
        }
}

TEST(BitmapSmoothing, RendererOptionCanTurnItOffEverywhere) {
    Sprite root;
    auto view = std::make_shared<BitmapView>(bitmapOf(2, 1, {0xFF000000u, 0xFFFFFFFFu}), true);
    view->setScale(4);
    root.addChild(view);
    RenderOptions options;
    // Overrides the view's own smoothing, which is on. The step between the two enlarged pixels
    // falls at x 4, so pixel 3 must be pure black and pixel 4 pure white.
    options.smoothing = false;
    Canvas canvas(8, 4);
    canvas.render(root, options);
    EXPECT_EQ(redOf(canvas.at(3, 1)), 0);
    EXPECT_EQ(redOf(canvas.at(4, 1)), 255);
}

TEST(Vectors, StayCrispWhenScaledUp) {
    Sprite root;
    auto unit = filledRect(0, 0, 1, 1, 0xFFFFFF);
    // The unit square now spans 0 to 40. Had it been turned into pixels at its own size and then
    // stretched, the edge between x 39 and 40 could be soft; both values must be exact.
    unit->setScale(40);
    root.addChild(unit);
    Canvas canvas(60, 60);
    canvas.render(root);
    EXPECT_EQ(alphaOf(canvas.at(39, 20)), 255);
    EXPECT_EQ(alphaOf(canvas.at(40, 20)), 0);
}

TEST(Vectors, DrawCirclesRoundRectsAndRadialGradients) {
    Sprite root;
    auto shape = std::make_shared<Shape>();
    GradientFill gradient;
    gradient.type = GradientFill::Type::Radial;
    // The three lists run in parallel, one entry per colour stop: red at ratio 0, the centre, and
    // blue at 255, the outer edge.
    gradient.colors = {0xFF0000, 0x0000FF};
    gradient.alphas = {1, 1};
    gradient.ratios = {0, 255};
    // A 40 × 40 box at the origin puts the gradient's centre at (20, 20), the same as the
    // circle's, so the two must be changed together.
    gradient.matrix = GradientFill::box(40, 40, 0, 0, 0);
    shape->graphics().beginGradientFill(gradient);
    shape->graphics().drawCircle(20, 20, 20);
    shape->graphics().endFill();
    shape->graphics().beginFill(0x00FF00);
    shape->graphics().drawRoundRect(50, 0, 30, 20, 10);
    shape->graphics().endFill();
    root.addChild(shape);

    Canvas canvas(80, 40);
    canvas.render(root);
    const std::uint32_t centre = canvas.at(20, 20);
    // About 17.5 from the centre of a circle of radius 20, so the colour is mostly blue but not
    // quite pure.
    const std::uint32_t rim = canvas.at(20, 2);
    EXPECT_GT(redOf(centre), 220);
    EXPECT_GT(blueOf(rim), redOf(rim)) << "towards the rim the gradient turns blue";
    EXPECT_EQ(alphaOf(canvas.at(1, 1)), 0) << "the corner is outside the circle";
    EXPECT_TRUE(near(canvas.at(65, 10), 0xFF00FF00u));
    EXPECT_LT(alphaOf(canvas.at(50, 0)), 128) << "the rounded corner is cut";
}

TEST(Text, IsDrawnInsideItsBoxInItsColour) {
    Sprite root;
    auto field = std::make_shared<TextField>();
    TextFormat format;
    format.size = 20;
    format.color = 0xFF0000;
    field->setTextFormat(format);
    field->setText(QStringLiteral("HH"));
    field->setWidth(60);
    field->setHeight(30);
    field->setPosition(5, 5);
    root.addChild(field);

    Canvas canvas(80, 40, 0xFFFFFFFFu);
    canvas.render(root);
    int inked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            const std::uint32_t p = canvas.at(x, y);
            // On white, red ink lowers green and leaves red high, so green tells ink from
            // background. Pixels with less than about half ink are skipped, and the red check
            // still holds for blended edges.
            if (greenOf(p) > 128) continue;
            ++inked;
            EXPECT_GT(redOf(p), 200) << "text pixels are red";
            EXPECT_TRUE(x >= 5 && x < 65 && y >= 5 && y < 35) << "ink outside the box at " << x << "," << y;
        }
    // Without a minimum of ink the checks in the loop would also pass for a field that draws
    // nothing.
    EXPECT_GT(inked, 40);
}

TEST(Text, IsClippedToItsBox) {
    Sprite root;
    auto field = std::make_shared<TextField>();
    TextFormat format;
    format.size = 20;
    field->setTextFormat(format);
    // Ten letters at size 20 are much wider than the 30 pixel box, so the line has to be cut. The
    // scan below starts at x 30, the first column past the box.
    field->setText(QStringLiteral("HHHHHHHHHH"));
    field->setWidth(30);
    field->setHeight(30);
    root.addChild(field);
    Canvas canvas(120, 30, 0xFFFFFFFFu);
    canvas.render(root);
    for (int y = 0; y < 30; ++y)
        for (int x = 30; x < 120; ++x)
            ASSERT_EQ(canvas.at(x, y), 0xFFFFFFFFu) << x << "," << y;
}

TEST(OpaqueBackground, FillsTheBoundsBehindTheContent) {
    Sprite root;
    auto group = std::make_shared<Sprite>();
    group->addChild(filledRect(2, 2, 4, 4, 0xFF0000));
    group->addChild(filledRect(10, 2, 2, 8, 0x00FF00));
    // The fill covers the union of the children's bounds, x 2 to 12 and y 2 to 10. Pixel (8, 8)
    // lies in it but under neither child, and (14, 14) lies outside.
    group->setOpaqueBackground(0x0000FF);
    root.addChild(group);
    Canvas canvas(16, 16);
    canvas.render(root);
    EXPECT_TRUE(near(canvas.at(3, 3), 0xFFFF0000u));
    EXPECT_TRUE(near(canvas.at(8, 8), 0xFF0000FFu)) << "between the children";
    EXPECT_EQ(alphaOf(canvas.at(14, 14)), 0) << "outside the bounds";
}

TEST(ScrollRect, ShowsOnlyThatRectangleAtTheOrigin) {
    Sprite root;
    auto group = std::make_shared<Sprite>();
    group->addChild(filledRect(0, 0, 10, 10, 0xFF0000));
    group->addChild(filledRect(10, 0, 10, 10, 0x00FF00));
    // The rectangle's corner moves to the group's origin, so the green at x 10 to 15 appears at 0
    // to 5. Pixel 7 is clear because the rectangle is 5 wide, although the green itself goes on.
    group->setScrollRect(QRectF(10, 0, 5, 10));
    root.addChild(group);
    Canvas canvas(20, 10);
    canvas.render(root);
    EXPECT_TRUE(near(canvas.at(2, 5), 0xFF00FF00u));
    EXPECT_EQ(alphaOf(canvas.at(7, 5)), 0);
}

TEST(ClipFrames, OnlyTheCurrentFrameIsDrawn) {
    Sprite root;
    auto clip = std::make_shared<Clip>();
    clip->addFrame(filledRect(0, 0, 4, 4, 0xFF0000));
    clip->addFrame(filledRect(0, 0, 4, 4, 0x00FF00));
    root.addChild(clip);

    Canvas first(4, 4);
    first.render(root);
    EXPECT_TRUE(near(first.at(1, 1), 0xFFFF0000u));
    // Frames count from 1, so this is the second one added. Before any call the clip stands on the
    // first.
    clip->gotoAndStop(2);
    Canvas second(4, 4);
    second.render(root);
    EXPECT_TRUE(near(second.at(1, 1), 0xFF00FF00u));
}

TEST(RootPlacement, ComesFromTheOptionsNotTheRoot) {
    Sprite root;
    root.addChild(filledRect(0, 0, 2, 2, 0xFFFFFF));
    // If this position were applied, the square would fall off the 8 × 8 canvas, and the alpha of
    // 0.1 would show in the checks for 255.
    root.setPosition(50, 50);
    root.setAlpha(0.1);
    RenderOptions options;
    // QTransform applies the later translate to points first, so p becomes 2 × (p + 1) and the
    // square's 0 to 2 lands on 2 to 6. In the other order it would land on 1 to 5.
    options.matrix = QTransform::fromScale(2, 2).translate(1, 1);
    Canvas canvas(8, 8);
    canvas.render(root, options);
    EXPECT_EQ(alphaOf(canvas.at(1, 1)), 0);
    EXPECT_EQ(alphaOf(canvas.at(2, 2)), 255);
    EXPECT_EQ(alphaOf(canvas.at(5, 5)), 255);
    EXPECT_EQ(alphaOf(canvas.at(6, 6)), 0);
}

// Global because a Qt message handler is a plain function that cannot capture anything. A test
// clears it before rendering, since it keeps what earlier tests collected.
QStringList g_warnings;

// While installed this replaces the usual output: warnings are stored and messages of other types
// are dropped.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) g_warnings.append(message);
}

TEST(DeepTrees, AreDrawnWhole) {
    Sprite root;
    // A raw pointer to the deepest sprite so far. The chain holds a shared reference to each one,
    // so the pointer stays valid while the tree grows.
    Sprite* parent = &root;
    std::vector<std::shared_ptr<Sprite>> chain;
    for (int i = 0; i < 200; ++i) {
        auto next = std::make_shared<Sprite>();
        parent->addChild(next);
        parent = next.get();
        chain.push_back(next);
    }
    parent->addChild(filledRect(0, 0, 4, 4, 0x00FF00));
    g_warnings.clear();
    // The previous handler must be put back before the test ends, or later tests would lose their
    // messages. An ASSERT between the two calls could return early and skip that.
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    Canvas canvas(4, 4);
    canvas.render(root);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.isEmpty());
    EXPECT_TRUE(near(canvas.at(2, 2), 0xFF00FF00u));
}

TEST(MaskLoop, AMaskThatHoldsWhatItMasksIsDrawnWithoutItAndWithoutWarnings) {
    Sprite holder;
    auto root = std::make_shared<Sprite>();
    auto inner = filledRect(0, 0, 4, 4, 0xFFFFFF);
    auto beside = filledRect(2, 0, 2, 4, 0x0000FF);
    holder.addChild(root);
    root->addChild(inner);
    root->addChild(beside);
    // The mask is root: inner, which it masks, does not count in it; beside
    // does, so inner shows only under beside (and beside over it).
    inner->setMask(root);
    g_warnings.clear();
    // Kept by the test instead of being made inside the canvas, so its counters can be read after
    // the render.
    Renderer renderer;
    Canvas canvas(4, 4);
#ifndef NDEBUG
    // Only a mistake builds such a tree: a debug build stops at it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The render runs in a child process that is expected to abort with this text in its error
    // output, so the canvas here stays empty. A debug build therefore checks no pixels or counters
    // in this test.
    EXPECT_DEATH(canvas.render(renderer, *root), "a mask holds the object it masks");
#else
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    canvas.render(renderer, *root);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();
    // Pixel 1 lies under inner alone. Since inner does not count in its own mask, nothing there
    // lets it show.
    EXPECT_TRUE(near(canvas.at(1, 1), 0x00000000u));
    // Beside spans x 2 to 4, so it lets inner show at pixel 3, but it is drawn later and its blue
    // covers inner's white.
    EXPECT_TRUE(near(canvas.at(3, 1), 0xFF0000FFu));
    // One picture of inner and one of its mask; nothing nested deeper.
    EXPECT_EQ(renderer.stats().maskComposites, 1);
    EXPECT_EQ(renderer.stats().layers, 2);
#endif
}

// ---- Antialiasing --------------------------------------------------------------

// A 3:2 picture fitted to a 1024 × 768 box, drawn so that the box's picture
// fills the whole device: the composed matrices leave its far edges a
// rounding error off the device's. A shape drawn first must not turn edge
// smoothing back on for what follows it.
TEST(Antialiasing, OffCoversEveryPixelOfAPictureScaledOntoTheWholeDevice) {
    // Scales the 600 wide picture to 1024, about 1.7067. Its 400 rows become about 682.67, which
    // leaves a top margin of (768 - 682.67) / 2, about 42.67.
    constexpr double fit = 1024.0 / 600;
    const double shownHeight = 400 * fit;
    const double top = (768 - shownHeight) / 2;
    Sprite root;
    root.addChild(filledRect(0, top, 1, 1, 0x00FF00));
    auto picture = std::make_shared<BitmapView>(solidBitmap(600, 400, 0xFF808080u));
    picture->setSmoothing(true);
    picture->setScale(fit);
    picture->setY(top);
    root.addChild(picture);
    // The sizes mix shrinking, enlarging and a strongly uneven stretch, so the scale factors round
    // differently from one device to the next.
    for (const QSize device : {QSize(300, 200), QSize(7, 1921), QSize(2880, 2880), QSize(1001, 667)}) {
        Canvas canvas(device.width(), device.height());
        RenderOptions options;
        // Read from left to right: the margin is moved off the top first, then the 1024 × 682.67
        // area is scaled to the device. Swapping the factors would shift by unscaled units and
        // leave the picture off the device's edge.
        options.matrix = QTransform::fromTranslate(0, -top) *
                         QTransform::fromScale(device.width() / 1024.0, device.height() / shownHeight);
        options.antialiasing = false;
        canvas.render(root, options);
        // Counts pixels whose alpha is not 255. The picture is opaque, so one such pixel means an
        // edge was blended or left uncovered.
        int partial = 0;
        for (int y = 0; y < device.height(); ++y)
            for (int x = 0; x < device.width(); ++x)
                partial += alphaOf(canvas.premultipliedAt(x, y)) != 255;
        EXPECT_EQ(partial, 0) << device.width() << " x " << device.height();
    }
}

} // namespace
