/*
 * Checks the outline drawn around a brush's footprint by reading single pixels of its picture. A
 * test makes centred artwork with disc or square, hands it to setFootprint with a transform, and
 * asks pixelAt for colours at points counted from the stamp point. lineRadius builds on pixelAt to
 * find the light line along one axis. Expected positions follow from artwork size times scale,
 * counted in whole pixels.
 */
#include "app/view/BrushOutline.h"

#include "platform/display/Sprite.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using app::BrushOutline;

// Artwork centred on its origin, as brush artwork is.
std::shared_ptr<platform::Sprite> disc(double radius) {
    auto art = std::make_shared<platform::Sprite>();
    art->graphics().beginFill(0xFF1E1E);
    art->graphics().drawCircle(0, 0, radius);
    art->graphics().endFill();
    return art;
}

std::shared_ptr<platform::Sprite> square(double side) {
    auto art = std::make_shared<platform::Sprite>();
    art->graphics().beginFill(0xFF1E1E);
    art->graphics().drawRect(-side / 2, -side / 2, side, side);
    art->graphics().endFill();
    return art;
}

// The outline's pixel at a point of its own coordinates (the stamp point at 0, 0).
std::uint32_t pixelAt(const BrushOutline& outline, int x, int y) {
    const auto& picture = outline.picture();
    const auto& bitmap = picture->bitmapData();
    // The picture's position is where its bitmap's top left pixel lies in outline coordinates.
    // With the picture at -31, point 0 reads column 31.
    const int px = x - static_cast<int>(picture->x());
    const int py = y - static_cast<int>(picture->y());
    // A missing bitmap and a point beyond its edges both read as 0, like a clear pixel, so callers
    // need no bounds check.
    if (!bitmap || px < 0 || py < 0 || px >= bitmap->width() || py >= bitmap->height()) return 0;
    return bitmap->getPixel32(px, py);
}

// From the stamp point outwards along +x: where the light line lies.
int lineRadius(const BrushOutline& outline) {
    // The last match wins, and -1 means that no light pixel was met.
    int found = -1;
    for (int x = 0; x < 400; ++x)
        if (pixelAt(outline, x, 0) == BrushOutline::kLineColor) found = x;
    return found;
}

TEST(BrushOutline, ALightLineOnTheFootprintsEdgeBetweenDarkPixelsWithNothingInside) {
    BrushOutline outline;
    outline.setFootprint(disc(10), QTransform::fromScale(3, 3));
    // The footprint is a disc of radius 30: the line is its last pixel inside.
    EXPECT_EQ(lineRadius(outline), 29);
    EXPECT_EQ(pixelAt(outline, 30, 0), BrushOutline::kHaloColor);
    EXPECT_EQ(pixelAt(outline, 28, 0), BrushOutline::kHaloColor);
    EXPECT_EQ(pixelAt(outline, 31, 0), 0u);
    EXPECT_EQ(pixelAt(outline, 0, 0), 0u) << "the inside stays clear";
    EXPECT_EQ(pixelAt(outline, 15, 0), 0u);
    // Upwards, pixel -30 (its centre at -29.5) is the last inside.
    EXPECT_EQ(pixelAt(outline, 0, -30), BrushOutline::kLineColor) << "the same all round";
    EXPECT_EQ(pixelAt(outline, 0, -31), BrushOutline::kHaloColor);
}

TEST(BrushOutline, TakesTheArtworksShapeAndScale) {
    BrushOutline outline;
    outline.setFootprint(square(20), QTransform::fromScale(2, 2));
    // A 40 × 40 square: a corner is on the line, and the line runs straight.
    EXPECT_EQ(pixelAt(outline, 19, 19), BrushOutline::kLineColor);
    // Pixels -20 to 19 cover the 40 wide square, so opposite edges are 19 and -20, and 20 is the
    // first pixel outside.
    EXPECT_EQ(pixelAt(outline, 19, -20), BrushOutline::kLineColor);
    EXPECT_EQ(pixelAt(outline, -20, 5), BrushOutline::kLineColor);
    EXPECT_EQ(pixelAt(outline, 20, 19), BrushOutline::kHaloColor);

    outline.setFootprint(square(20), QTransform::fromScale(4, 4));
    // 20 × 4 / 2 = 40, so the last pixel inside is 39.
    EXPECT_EQ(pixelAt(outline, 39, 0), BrushOutline::kLineColor);
}

TEST(BrushOutline, IgnoresTheTransformsMoveAndIsRemadeOnlyWhenTheFootprintChanges) {
    BrushOutline outline;
    const auto art = disc(10);
    outline.setFootprint(art, QTransform::fromScale(2, 2));
    const auto made = outline.picture()->bitmapData();
    // The same scale of 2, now with a move of 300, 120.
    outline.setFootprint(art, QTransform(2, 0, 0, 2, 300, 120));
    EXPECT_EQ(outline.picture()->bitmapData(), made) << "a move alone keeps the picture";
    outline.setFootprint(art, QTransform::fromScale(2.5, 2.5));
    EXPECT_NE(outline.picture()->bitmapData(), made);
    // 10 × 2.5 = 25, so the last pixel inside is 24.
    EXPECT_EQ(lineRadius(outline), 24);
}

TEST(BrushOutline, NoArtworkOrASingularTransformLeavesItEmpty) {
    BrushOutline outline;
    // A scale of 0 flattens the artwork to a point, which leaves no edge to draw. The picture
    // object itself still exists; what is missing is its bitmap.
    outline.setFootprint(disc(10), QTransform::fromScale(0, 0));
    EXPECT_FALSE(outline.picture()->bitmapData());
    outline.setFootprint(nullptr, QTransform());
    EXPECT_FALSE(outline.picture()->bitmapData());
}

TEST(BrushOutline, TakesNoPointerInput) {
    auto root = std::make_shared<platform::Sprite>();
    auto outline = std::make_shared<BrushOutline>();
    outline->setFootprint(disc(10), QTransform::fromScale(3, 3));
    root->addChild(outline);
    EXPECT_FALSE(outline->mouseEnabled());
    EXPECT_FALSE(outline->mouseChildren());
}

} // namespace
