#include "RenderTestSupport.h"

#include "platform/display/BitmapView.h"
#include "platform/display/Sprite.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace platform;
using namespace rendertest;

// Seeded random trees with every look the renderer knows (masks inside and
// outside the tree, bitmap caching, opacity, tints, blend modes, filters,
// scroll rects, opaque backgrounds), many of them cut by the edge of the view:
// a tree drawn through its caches looks as it does drawn afresh, and drawing
// it again from the caches changes nothing.

namespace {

class TreeMaker {
public:
    explicit TreeMaker(unsigned seed)
        : _random(seed) {}

    std::shared_ptr<Sprite> tree(int depth) {
        auto sprite = std::make_shared<Sprite>();
        place(*sprite);
        if (chance(0.5)) drawShape(*sprite);
        const int children = depth > 0 ? between(1, 3) : 0;
        for (int i = 0; i < children; ++i) {
            if (chance(0.25))
                sprite->addChild(bitmapView());
            else
                sprite->addChild(tree(depth - 1));
        }
        dressUp(*sprite);
        if (chance(0.25)) {
            auto mask = std::make_shared<Sprite>();
            drawShape(*mask);
            place(*mask);
            if (chance(0.5)) mask->setAlpha(0.5);
            if (chance(0.5)) sprite->addChild(mask); // in the tree, else kept outside it
            sprite->setMask(mask);
            _masks.push_back(mask);
        }
        return sprite;
    }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(_random) < p; }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(_random); }
    double real(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(_random);
    }
    std::uint32_t colour() { return static_cast<std::uint32_t>(between(0, 0xFFFFFF)); }

    void place(DisplayObject& object) {
        // Whole-pixel positions: a cached picture is put down on whole pixels,
        // which only then is where the fresh drawing lands too. (Turned
        // objects get no scroll rect: Qt draws a turned clip that the view's
        // edge cuts a little differently from one inside a picture.)
        object.setPosition(between(-10, 40), between(-10, 40));
        if (chance(0.3)) object.setScale(real(0.5, 2));
        if (chance(0.2)) object.setRotation(real(-180, 180));
    }

    void drawShape(Sprite& sprite) {
        auto& g = sprite.graphics();
        g.beginFill(colour(), chance(0.7) ? 1.0 : real(0.2, 1));
        if (chance(0.5))
            g.drawRect(real(-5, 20), real(-5, 20), real(2, 40), real(2, 40));
        else
            g.drawCircle(real(0, 30), real(0, 30), real(2, 20));
        g.endFill();
    }

    std::shared_ptr<BitmapView> bitmapView() {
        const int width = between(2, 12), height = between(2, 12);
        auto made = Bitmap::createShared(width, height, true, 0);
        EXPECT_TRUE(made.ok());
        BitmapPtr bitmap = made.value();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap->setPixel32(x, y, (static_cast<std::uint32_t>(between(0, 255)) << 24) | colour());
        auto view = std::make_shared<BitmapView>(bitmap, chance(0.5));
        place(*view);
        if (chance(0.3)) view->setAlpha(real(0.2, 1));
        return view;
    }

    // Blend modes other than Layer, and the opacity of containers, are left
    // out: a cached container is one picture, so (by design) its children
    // then neither show through each other nor blend with what lies under it.
    void dressUp(Sprite& sprite) {
        if (chance(0.15)) sprite.setColorTransform(ChannelTransform::tint(colour()));
        if (chance(0.15)) sprite.setBlendMode(CompositeMode::Layer);
        if (chance(0.15)) {
            Shadow glow = Shadow::glow();
            glow.color = colour();
            glow.blurX = glow.blurY = real(1, 8);
            glow.inner = chance(0.5);
            sprite.setFilters({glow});
        } else if (chance(0.1)) {
            sprite.setFilters({BlurFilter{real(1, 6), real(1, 6), between(1, 3)}});
        } else if (chance(0.1)) {
            Shadow shadow;
            shadow.distance = real(1, 6);
            shadow.angle = real(0, 360);
            sprite.setFilters({shadow});
        }
        if (chance(0.1) && sprite.rotation() == 0)
            sprite.setScrollRect(QRectF(between(0, 10), between(0, 10), 30, 30));
        if (chance(0.1)) sprite.setOpaqueBackground(colour());
        if (chance(0.4)) sprite.setCacheAsBitmap(true);
    }

    std::mt19937 _random;
    // Masks kept outside the tree live as long as the tree.
    std::vector<std::shared_ptr<Sprite>> _masks;
};

// The largest difference of any channel between two pictures.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(largest, std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                                     static_cast<int>((q >> shift) & 0xFF)));
        }
    return largest;
}

} // namespace

TEST(RenderSweep, CachedTreesLookAsTheyDoDrawnAfresh) {
    constexpr unsigned kSeeds = 300;
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE(seed);
        TreeMaker maker(seed);
        Sprite root;
        root.addChild(maker.tree(3));

        Canvas fresh(64, 64, 0xFF204060u);
        RenderOptions noCaches;
        noCaches.useCaches = false;
        fresh.render(root, noCaches);

        Renderer renderer;
        Canvas cached(64, 64, 0xFF204060u);
        cached.render(renderer, root);
        Canvas again(64, 64, 0xFF204060u);
        renderer.resetStats();
        again.render(renderer, root);

        // Pictures are composited in premultiplied 8-bit steps, in another
        // order when cached, and turned edges are anti-aliased within other
        // bounds: a little rounding apart, no more.
        EXPECT_LE(largestDifference(fresh.image(), cached.image()), 6);
        EXPECT_EQ(largestDifference(cached.image(), again.image()), 0);
        EXPECT_EQ(renderer.stats().cacheRenders, 0) << "nothing changed between the two paints";
    }
}
