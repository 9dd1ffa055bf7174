/*
 * Paints small scenes repeatedly with one Renderer and reads its counters to tell whether a cached
 * picture was drawn again, reused or masked again, then samples pixels to show that the result is
 * still right. The counters add up over the renderer's life, so an expected value covers all
 * paints so far in that test. Entries live from one paint to the next and go when a pass neither
 * uses nor keeps them, which the last test checks on RenderCache directly.
 */
#include "RenderTestSupport.h"

using namespace platform;
using namespace rendertest;

namespace {

// A root with one cached sprite holding a red square, painted by one renderer.
struct CachedSprite : ::testing::Test {
    // Shared by all paints of a test, since the cache and the counters live in it.
    Renderer renderer;
    Sprite root;
    std::shared_ptr<Sprite> cached = std::make_shared<Sprite>();
    std::shared_ptr<Shape> square = filledRect(0, 0, 4, 4, 0xFF0000);

    CachedSprite() {
        cached->addChild(square);
        cached->setCacheAsBitmap(true);
        root.addChild(cached);
    }

    // The canvas is new on each call, so anything carried over between paints comes from the
    // renderer and not from old pixels.
    Canvas paint(int width = 16, int height = 16) {
        Canvas canvas(width, height);
        canvas.render(renderer, root);
        return canvas;
    }
};

TEST_F(CachedSprite, IsDrawnOnceWhileNothingChanges) {
    Canvas first = paint();
    EXPECT_EQ(renderer.stats().cacheRenders, 1);
    Canvas second = paint();
    EXPECT_EQ(renderer.stats().cacheRenders, 1);
    EXPECT_EQ(renderer.stats().cacheReuses, 1);
    EXPECT_TRUE(near(second.at(2, 2), 0xFFFF0000u));
    EXPECT_EQ(first.image(), second.image());
}

TEST_F(CachedSprite, IsDrawnAgainWhenSomethingInsideChanges) {
    paint();
    // The new square has the same outline and differs in colour alone, so a cache compared by
    // bounds would wrongly keep the red one.
    square->graphics().clear();
    square->graphics().beginFill(0x00FF00);
    square->graphics().drawRect(0, 0, 4, 4);
    Canvas after = paint();
    EXPECT_EQ(renderer.stats().cacheRenders, 2);
    EXPECT_TRUE(near(after.at(2, 2), 0xFF00FF00u));
}

TEST_F(CachedSprite, MovingItKeepsTheCache) {
    paint();
    // The square now covers columns 8 to 11 and rows 5 to 8, so 11, 8 is its last pixel and 12, 9
    // the first clear one.
    cached->setPosition(8, 5);
    Canvas moved = paint();
    EXPECT_EQ(renderer.stats().cacheRenders, 1);
    EXPECT_EQ(alphaOf(moved.at(2, 2)), 0);
    EXPECT_TRUE(near(moved.at(9, 6), 0xFFFF0000u));
    EXPECT_TRUE(near(moved.at(11, 8), 0xFFFF0000u));
    EXPECT_EQ(alphaOf(moved.at(12, 9)), 0);
}

TEST_F(CachedSprite, ChangingItsOpacityKeepsTheCache) {
    paint();
    // Opacity is applied when the kept picture is put down: 255 * 0.5 is 127.5, hence the
    // tolerance of 1.
    cached->setAlpha(0.5);
    Canvas faded = paint();
    EXPECT_EQ(renderer.stats().cacheRenders, 1);
    EXPECT_NEAR(alphaOf(faded.at(2, 2)), 128, 1);
}

TEST_F(CachedSprite, ScalingItDrawsItAgainAtTheNewScale) {
    paint();
    // Four units become eight pixels. Pixel 7 is the last one covered, and an enlarged old picture
    // would not raise the render count.
    cached->setScale(2);
    Canvas scaled = paint();
    EXPECT_EQ(renderer.stats().cacheRenders, 2);
    EXPECT_TRUE(near(scaled.at(7, 7), 0xFFFF0000u));
    EXPECT_EQ(alphaOf(scaled.at(8, 8)), 0);
}

TEST_F(CachedSprite, ABitmapDrawnIntoIsNoticed) {
    auto pixels = solidBitmap(2, 2, 0xFF0000FFu);
    cached->addChild(std::make_shared<BitmapView>(pixels));
    paint();
    // Written straight into the bitmap, with no call on a display object, so the renderer has to
    // discover the change itself while painting.
    pixels->setPixel32(0, 0, 0xFFFFFF00u);
    Canvas after = paint();
    EXPECT_EQ(renderer.stats().cacheRenders, 2);
    EXPECT_TRUE(near(after.at(0, 0), 0xFFFFFF00u));
}

TEST_F(CachedSprite, IsForgottenWhenNoLongerDrawn) {
    paint();
    EXPECT_EQ(renderer.cache().subtreeCount(), 1u);
    // The fixture still holds the sprite, so the entry must go because the next paint does not
    // meet it, not because the object dies.
    root.removeChild(cached.get());
    paint();
    EXPECT_EQ(renderer.cache().subtreeCount(), 0u);
}

TEST_F(CachedSprite, ChangingOnlyTheMaskReappliesTheMaskWithoutDrawingTheContentAgain) {
    // The mask is filled with black, yet the masked square shows red: the mask's coverage counts,
    // not its colour. It covers columns 0 and 1, so column 3 is hidden until the mask is scaled to
    // four columns.
    auto mask = filledRect(0, 0, 2, 4, 0);
    root.addChild(mask);
    cached->setMask(mask);
    Canvas first = paint();
    EXPECT_EQ(alphaOf(first.at(3, 2)), 0);
    EXPECT_EQ(renderer.stats().cacheRenders, 1);
    EXPECT_EQ(renderer.stats().maskComposites, 1);

    paint();
    EXPECT_EQ(renderer.stats().maskComposites, 1) << "an unchanged mask is not applied again";

    mask->setScaleX(2);
    Canvas wider = paint();
    EXPECT_EQ(renderer.stats().cacheRenders, 1);
    EXPECT_EQ(renderer.stats().maskComposites, 2);
    EXPECT_TRUE(near(wider.at(3, 2), 0xFFFF0000u));
}

TEST_F(CachedSprite, MovingTheMaskedObjectWithItsMaskKeepsBoth) {
    auto group = std::make_shared<Sprite>();
    root.removeChild(cached.get());
    group->addChild(cached);
    auto mask = filledRect(0, 0, 2, 4, 0);
    // Mask and masked object share a parent, so moving the group leaves their relative placement
    // alone and the composite stays valid. At 5, 5 the square covers columns 5 to 8 and the mask
    // shows 5 and 6.
    group->addChild(mask);
    cached->setMask(mask);
    root.addChild(group);
    paint();
    group->setPosition(5, 5);
    Canvas moved = paint();
    EXPECT_EQ(renderer.stats().cacheRenders, 1);
    EXPECT_EQ(renderer.stats().maskComposites, 1);
    EXPECT_TRUE(near(moved.at(6, 6), 0xFFFF0000u));
    EXPECT_EQ(alphaOf(moved.at(8, 6)), 0);
}

TEST_F(CachedSprite, WithoutCachesItIsDrawnEveryTime) {
    RenderOptions options;
    options.useCaches = false;
    for (int i = 0; i < 2; ++i) {
        Canvas canvas(16, 16);
        canvas.render(renderer, root, options);
        EXPECT_TRUE(near(canvas.at(2, 2), 0xFFFF0000u));
    }
    // With caches off, nothing is counted as a cache render and no entry is left behind, though
    // the sprite asks for caching.
    EXPECT_EQ(renderer.stats().cacheRenders, 0);
    EXPECT_EQ(renderer.cache().subtreeCount(), 0u);
}

// ---- Transform-independent caching ------------------------------------------------

TEST(OwnMatrixCache, IsReusedUnderANewScaleAndResampled) {
    Renderer renderer;
    Sprite root;
    auto zoom = std::make_shared<Sprite>();
    auto cached = std::make_shared<Sprite>();
    cached->addChild(filledRect(0, 0, 4, 4, 0xFF0000));
    // An identity matrix fixes the picture at its own size whatever the scale of its parents,
    // unlike setCacheAsBitmap, where a new scale forces a new render.
    cached->setCacheAsBitmapMatrix(QTransform());
    zoom->addChild(cached);
    root.addChild(zoom);

    Canvas first(16, 16);
    first.render(renderer, root);
    EXPECT_EQ(renderer.stats().cacheRenders, 1);

    // The square now spans 1 to 13, as 4 * 3 + 1. The samples at 11 and 14 keep clear of that
    // resampled edge.
    zoom->setScale(3);
    zoom->setPosition(1, 1);
    Canvas zoomed(16, 16);
    zoomed.render(renderer, root);
    EXPECT_EQ(renderer.stats().cacheRenders, 1) << "the cache survives the new scale";
    EXPECT_EQ(renderer.stats().cacheReuses, 1);
    EXPECT_TRUE(near(zoomed.at(6, 6), 0xFFFF0000u)) << "the picture is drawn three times as large";
    EXPECT_TRUE(near(zoomed.at(11, 11), 0xFFFF0000u));
    EXPECT_EQ(alphaOf(zoomed.at(14, 14)), 0);
}

TEST(OwnMatrixCache, KeepsTheResolutionOfItsMatrix) {
    // Drawn once at half scale, the cache shows its coarser pixels when
    // enlarged; a fine checker turns to a uniform blend.
    Renderer renderer;
    Sprite root;
    auto cached = std::make_shared<Sprite>();
    // Column 3 is white and would read 255 at full resolution. At half scale black and white
    // columns share a cache pixel, so it reads a grey well inside the bounds.
    for (int x = 0; x < 8; ++x)
        cached->addChild(filledRect(x, 0, 1, 8, x % 2 ? 0xFFFFFF : 0x000000));
    cached->setCacheAsBitmapMatrix(QTransform::fromScale(0.5, 0.5));
    root.addChild(cached);
    Canvas canvas(8, 8, 0xFF000000u);
    canvas.render(renderer, root);
    const int centre = redOf(canvas.at(3, 4));
    EXPECT_GT(centre, 60);
    EXPECT_LT(centre, 200);
}

TEST(OwnMatrixCache, IsDrawnAgainWhenItsContentChanges) {
    Renderer renderer;
    Sprite root;
    auto cached = std::make_shared<Sprite>();
    auto square = filledRect(0, 0, 4, 4, 0xFF0000);
    cached->addChild(square);
    cached->setCacheAsBitmapMatrix(QTransform());
    root.addChild(cached);
    Canvas first(8, 8);
    first.render(renderer, root);
    // A colour transform on a child counts as changed content, though its drawing commands stay
    // the same.
    square->setColorTransform(ChannelTransform::tint(0x00FF00));
    Canvas second(8, 8);
    second.render(renderer, root);
    EXPECT_EQ(renderer.stats().cacheRenders, 2);
    EXPECT_TRUE(near(second.at(2, 2), 0xFF00FF00u));
}

TEST(OwnMatrixCache, MasksWhereTheObjectShows) {
    Renderer renderer;
    Sprite root;
    auto zoom = std::make_shared<Sprite>();
    auto cached = std::make_shared<Sprite>();
    cached->addChild(filledRect(0, 0, 4, 4, 0xFF0000));
    cached->setCacheAsBitmapMatrix(QTransform());
    zoom->addChild(cached);
    zoom->setScale(2);
    root.addChild(zoom);
    // The mask lies outside the zoom and covers columns 0 to 2 of the canvas. If it were wrongly
    // zoomed with the object it would reach column 5, which is why 5, 4 is sampled.
    auto mask = filledRect(0, 0, 3, 8, 0);
    root.addChild(mask);
    cached->setMask(mask);
    Canvas canvas(8, 8);
    canvas.render(renderer, root);
    EXPECT_TRUE(near(canvas.at(1, 4), 0xFFFF0000u));
    EXPECT_EQ(alphaOf(canvas.at(5, 4)), 0);
}

} // namespace

// Keeping stops mattering once a pass has used every entry: the renderer then
// walks no further through what it leaves out.
TEST(RenderCacheUse, EverythingIsUsedOnceEachEntryIsUsedOrKeptThisPass) {
    platform::RenderCache cache;
    auto first = filledRect(0, 0, 2, 2, 0);
    auto second = filledRect(0, 0, 2, 2, 0);
    cache.beginPass();
    // Asking for an entry creates it if needed and marks it used in this pass.
    cache.subtree(*first);
    cache.subtree(*second);
    EXPECT_TRUE(cache.allUsed());
    cache.endPass();
    cache.beginPass();
    EXPECT_FALSE(cache.allUsed());
    // Marks an entry as still wanted without drawing from it. Calling it twice must not stand in
    // for the second entry, or the renderer would stop its walk early and lose that one.
    cache.keep(*first);
    cache.keep(*first);
    EXPECT_FALSE(cache.allUsed()) << "an entry counts once";
    cache.subtree(*second);
    EXPECT_TRUE(cache.allUsed());
    cache.endPass();
    EXPECT_EQ(cache.subtreeCount(), 2u);
    // The first entry is neither used nor kept in this pass, so endPass drops it.
    cache.beginPass();
    cache.keep(*second);
    cache.endPass();
    EXPECT_EQ(cache.subtreeCount(), 1u);
}
