/*
 * Checks a plane of 8-bit alpha levels, and the blur, merge and copy functions around it, mostly
 * by computing the same result in a second way. Blurs are held against a floating-point reference
 * and the bitmap blur, merges against drawing bitmaps, and area limits against marker levels that
 * must survive. The helpers build the planes, and the random ones come from fixed seeds so that a
 * failure can be repeated.
 */
#include "platform/raster/AlphaPlane.h"

#include "platform/raster/BitmapDraw.h"
#include "platform/raster/BoxBlur.h"
#include "platform/raster/CompositeMode.h"

#include "support/ImagingTestSupport.h"

#include <cmath>
#include <random>

using namespace platform;
using namespace imagingtest;

namespace {

// Callers must pass a size that create() accepts: a failed EXPECT only records the failure and the
// value is taken all the same. ASSERT cannot be used in a function that returns a value.
AlphaPlane planeOf(int width, int height, std::uint8_t level = 0) {
    auto made = AlphaPlane::create(width, height, level);
    EXPECT_TRUE(made.ok()) << made.error().toStdString();
    return std::move(made).value();
}

// Seeded levels: mostly runs of 0 and 255 (as painted masks are) with soft
// and random stretches between.
AlphaPlane randomPlane(int width, int height, std::mt19937& random) {
    AlphaPlane plane = planeOf(width, height);
    // Kinds 2 and 3 both mean random levels, so about half the stretches are random. The
    // distributions, unlike the engine, may give other numbers with another standard library, so
    // no test should rely on particular levels.
    std::uniform_int_distribution<int> kind(0, 3), level(0, 255);
    for (int y = 0; y < height; ++y) {
        int current = kind(random);
        for (int x = 0; x < width; ++x) {
            // 24 of 256 values, about 9 in 100 pixels, draw the kind anew, so a stretch lasts some
            // 11 pixels on average, or longer when the same kind comes up again.
            if (level(random) < 24) current = kind(random);
            plane.row(y)[x] = static_cast<std::uint8_t>(current == 0   ? 0
                                                        : current == 1 ? 255
                                                                       : level(random));
        }
    }
    return plane;
}

// The blur in doubles with the exact window weights and clamped edges.
std::vector<double> referenceBlur(const AlphaPlane& in, double blurX, double blurY) {
    const int width = in.width(), height = in.height();
    // Set by boxWeights() to how far the window extends to each side; the weight for offset d is
    // at d + reach, so -reach is entry 0.
    int reachX = 0, reachY = 0;
    const auto wx = boxWeights(blurX, width, reachX);
    const auto wy = boxWeights(blurY, height, reachY);
    // Columns are blurred into pass and rows from pass into out. Keeping doubles between the two
    // means that the reference itself rounds nothing to a whole level.
    std::vector<double> pass(static_cast<std::size_t>(width) * height), out(pass.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 0;
            for (int d = -reachY; d <= reachY; ++d)
                v += wy[std::size_t(d + reachY)] * in.row(std::clamp(y + d, 0, height - 1))[x];
            pass[std::size_t(y) * width + x] = v;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 0;
            // Offsets past an edge read the edge pixel again: in a width of 7, x = 5 with d = 4 is
            // clamped from 9 to 6. Without the clamp the read would leave the row.
            for (int d = -reachX; d <= reachX; ++d)
                v += wx[std::size_t(d + reachX)] *
                     pass[std::size_t(y) * width + std::clamp(x + d, 0, width - 1)];
            out[std::size_t(y) * width + x] = v;
        }
    return out;
}

// The plane as the alpha of a bitmap in the mask's colour.
Bitmap bitmapOf(const AlphaPlane& plane) {
    Bitmap bitmap = filled(plane.width(), plane.height(), 0);
    writeCoverage(plane, plane.rect(), bitmap, 0xFF1E1Eu);
    return bitmap;
}

TEST(AlphaPlaneTest, SweepMatchesTheReferenceAndTheBitmapBlursAlpha) {
    std::mt19937 random(20261225);
    // Single rows, columns and pixels are included because there even small windows reach past
    // both edges.
    const int sizes[][2] = {{1, 1}, {1, 9}, {13, 1}, {7, 5}, {31, 17}, {64, 3}, {97, 61}, {129, 70}};
    for (const auto& size : sizes) {
        const AlphaPlane in = randomPlane(size[0], size[1], random);
        const Bitmap asBitmap = bitmapOf(in);
        // Every step up to 12, then 19, 26 and so on to 61: small windows are tried closely and
        // large ones sampled.
        for (int hardness = 0; hardness <= 64; hardness += (hardness < 12 ? 1 : 7)) {
            for (const float fraction : {0.0f, 0.37f}) {
                const float amount = static_cast<float>(hardness) + fraction;
                AlphaPlane out = planeOf(size[0], size[1]);
                ASSERT_TRUE(blurPlane(in, out, in.rect(), amount, amount).ok());
                const auto reference = referenceBlur(in, amount, amount);
                Bitmap blurred = filled(size[0], size[1], 0);
                ASSERT_TRUE(
                    applyBoxBlur(asBitmap, asBitmap.rect(), blurred, QPoint(0, 0), amount, amount).ok());
                for (int y = 0; y < size[1]; ++y)
                    for (int x = 0; x < size[0]; ++x) {
                        const int ours = out.level(x, y);
                        // One level of difference is allowed, since the plane holds whole levels
                        // and the reference does not.
                        ASSERT_LE(std::abs(ours - reference[std::size_t(y) * size[0] + x]), 1.0)
                            << size[0] << " x " << size[1] << ", amount " << amount << ", at " << x << ", "
                            << y;
                        ASSERT_LE(std::abs(ours - static_cast<int>(blurred.getPixel32(x, y) >> 24)), 1)
                            << "the bitmap blur's alpha, " << size[0] << " x " << size[1] << ", amount "
                            << amount << ", at " << x << ", " << y;
                    }
            }
        }
    }
}

TEST(AlphaPlaneTest, AnAreaGetsExactlyWhatTheWholeGivesAndNothingElseIsWritten) {
    std::mt19937 random(7);
    const AlphaPlane in = randomPlane(90, 60, random);
    // Runs from no blur at all to an amount larger than the whole 90 x 60 plane.
    for (const float amount : {0.0f, 1.0f, 2.5f, 9.0f, 30.0f, 200.0f}) {
        AlphaPlane whole = planeOf(90, 60);
        ASSERT_TRUE(blurPlane(in, whole, in.rect(), amount, amount).ok());
        // The last two areas stick out of the plane and must be cut to it: 80, 50 with 30 x 30
        // leaves 10 x 10 pixels, and the one starting at -3 leaves the whole of row 57.
        for (const QRect area :
             {QRect(0, 0, 5, 60), QRect(40, 20, 11, 7), QRect(80, 50, 30, 30), QRect(-3, 57, 200, 1)}) {
            // Filled with 77 so that a write outside the area shows up.
            AlphaPlane part = planeOf(90, 60, 77);
            ASSERT_TRUE(blurPlane(in, part, area, amount, amount).ok());
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 90; ++x)
                    ASSERT_EQ(part.level(x, y), area.contains(x, y) ? whole.level(x, y) : 77)
                        << "amount " << amount << ", at " << x << ", " << y;
        }
    }
}

TEST(AlphaPlaneTest, BlurKeepsAUniformPlaneAndCopiesWithoutAmounts) {
    AlphaPlane grey = planeOf(37, 23, 131);
    AlphaPlane out = planeOf(37, 23);
    // Averaging equal levels gives that level again, also at the edges, where the edge pixel is
    // repeated. The two amounts differ to try each direction with its own window.
    ASSERT_TRUE(blurPlane(grey, out, grey.rect(), 13.3f, 5.0f).ok());
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(out.level(x, y), 131);

    std::mt19937 random(3);
    const AlphaPlane in = randomPlane(20, 9, random);
    // Amounts of 0.5 and -1 both count as no blur, so the plane is copied. The assignment inside
    // the call gives out the new size first, as source and target must match.
    ASSERT_TRUE(blurPlane(in, out = planeOf(20, 9), in.rect(), 0.5f, -1.0f).ok());
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(out.level(x, y), in.level(x, y));

    // One row more than the source, which must be refused instead of partly filled.
    AlphaPlane other = planeOf(20, 10);
    EXPECT_FALSE(blurPlane(in, other, in.rect(), 4, 4).ok()) << "a target of another size";
}

// Every pair of levels, merged as the plane merges them and composited as
// bitmaps draw: the same levels.
TEST(AlphaPlaneTest, MergesAgreeWithTheBitmapCompositeForEveryPairOfLevels) {
    Bitmap layer = filled(256, 256, 0);
    Bitmap maskBitmap = filled(256, 256, 0);
    AlphaPlane plane = planeOf(256, 256);
    // The column is the mask's level and the row the layer's, so the 256 x 256 pixels hold each
    // pair once.
    for (int s = 0; s < 256; ++s)
        for (int m = 0; m < 256; ++m) {
            // Layer and mask share one colour, so only their alphas differ, and alpha is all that
            // a plane can hold.
            layer.setPixel32(m, s, static_cast<std::uint32_t>(s) << 24 | 0xFF1E1Eu);
            maskBitmap.setPixel32(m, s, static_cast<std::uint32_t>(m) << 24 | 0xFF1E1Eu);
            plane.row(s)[m] = static_cast<std::uint8_t>(m);
        }
    for (const auto& [merge, mode] : {std::pair{AlphaMerge::Over, CompositeMode::Normal},
                                      std::pair{AlphaMerge::Erase, CompositeMode::Erase}}) {
        Bitmap drawn = maskBitmap.clone();
        DrawOptions options;
        options.mode = mode;
        EXPECT_TRUE(draw(layer, drawn, options).ok());
        // Merging writes into its target, so each mode starts from a fresh copy of the untouched
        // mask, just as drawn starts from a clone.
        AlphaPlane merged = planeOf(256, 256);
        for (int y = 0; y < 256; ++y)
            std::copy(plane.row(y), plane.row(y) + 256, merged.row(y));
        mergeAlpha(layer, merged.rect(), merged, merge);
        for (int s = 0; s < 256; ++s)
            for (int m = 0; m < 256; ++m)
                ASSERT_EQ(merged.level(m, s), drawn.getPixel32(m, s) >> 24)
                    << (merge == AlphaMerge::Over ? "over" : "erase") << ": mask " << m << ", layer " << s;
    }
}

TEST(AlphaPlaneTest, MergeTouchesOnlyTheArea) {
    const Bitmap layer = filled(10, 8, 0xFFFF1E1Eu);
    AlphaPlane plane = planeOf(10, 8, 40);
    // The rectangle covers columns 2 to 5 and rows 3 to 4. An opaque layer raises 40 to 255 there,
    // and 40 must remain elsewhere.
    mergeAlpha(layer, QRect(2, 3, 4, 2), plane, AlphaMerge::Over);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(plane.level(x, y), QRect(2, 3, 4, 2).contains(x, y) ? 255 : 40) << x << ", " << y;
}

TEST(AlphaPlaneTest, AlphaGoesInAndComesOutInTheGivenColour) {
    const Bitmap source =
        makeBitmap(3, 2, {0x80123456u, 0x00FFFFFFu, 0xFF000000u, 0x01ABCDEFu, 0x7F000000u, 0u});
    // Larger than the 3 x 2 source and filled with 9, so the extra column and row show that
    // readAlpha() clears what the source does not cover.
    AlphaPlane plane = planeOf(4, 3, 9);
    readAlpha(source, plane);
    const std::uint8_t expected[3][4] = {{0x80, 0, 0xFF, 0}, {0x01, 0x7F, 0, 0}, {0, 0, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(plane.level(x, y), expected[y][x])
                << "beyond the source the plane is 0, at " << x << ", " << y;

    Bitmap out = filled(4, 3, 0xDEADBEEFu);
    // Taken after the fill, so that changedSince() reports only what writeCoverage() marks.
    const std::uint64_t before = out.version();
    writeCoverage(plane, QRect(0, 0, 2, 2), out, 0xFF1E1Eu);
    EXPECT_EQ(out.changedSince(before), QRect(0, 0, 2, 2)) << "only the written area is marked";
    // The alpha comes from the plane and the colour from the argument: level 0x80 with 0xFF1E1E
    // gives 0x80FF1E1E, and nothing of the source's 0x123456 is left.
    EXPECT_EQ(out.getPixel32(0, 0), 0x80FF1E1Eu);
    EXPECT_EQ(out.getPixel32(1, 0), 0u) << "no coverage: transparent black";
    EXPECT_EQ(out.getPixel32(0, 1), 0x01FF1E1Eu);
    EXPECT_EQ(out.getPixel32(2, 0), 0xDEADBEEFu) << "outside the area";
}

TEST(AlphaPlaneTest, RefusesSizesNoPlaneCanHave) {
    EXPECT_FALSE(AlphaPlane::create(0, 5).ok());
    EXPECT_FALSE(AlphaPlane::create(5, -1).ok());
    // One past the longest side a bitmap may have, so planes keep to the same limit.
    EXPECT_FALSE(AlphaPlane::create(Bitmap::kMaxSide + 1, 1).ok());
    const AlphaPlane empty;
    EXPECT_TRUE(empty.isEmpty());
    // A plane without pixels answers 0 for a position instead of reading memory it does not have.
    EXPECT_EQ(empty.level(0, 0), 0);
}

} // namespace
