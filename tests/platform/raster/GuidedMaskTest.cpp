/*
 * Checks that a mask painted on a small averaged copy of a photo, once refined against the
 * full-size photo, takes on the photo's edges and leaves flat areas alone. The fixture's tests
 * share one photo and one coarse copy, build a GuidedMask from that copy and a mask of the same
 * size, then pass full-size rows to refineRows and examine the levels written. A plain bilinear
 * stretch of the same mask is the yardstick for edge width and position. Two tests outside the
 * fixture cover mismatched sizes and a one-pixel mask.
 */
#include "platform/raster/GuidedMask.h"

#include "support/DiscPhoto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

using disc_photo::DiscPhoto;
using disc_photo::Edge;
using disc_photo::edgeAlong;
using disc_photo::ringStroke;
using platform::AlphaPlane;
using platform::ConstPixelRows;
using platform::GuidedMask;

// The photo averaged onto a coarse grid, as the working copy a mask is painted on.
std::vector<std::uint32_t> averaged(const DiscPhoto& photo, int width, int height) {
    // Widening before the multiplication keeps the product in size_t. The last field of the row
    // views is the stride in pixels, here equal to the width because the rows are packed.
    std::vector<std::uint32_t> coarse(std::size_t(width) * height);
    platform::resample(photo.rows(), {coarse.data(), width, height, width});
    return coarse;
}

// The photo and its coarse copy are built once for the suite and only read by the tests, so no
// test may alter them.
class GuidedMaskTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The photo has to come first, since averaged() reads it to fill the coarse copy.
        photo = new DiscPhoto;
        coarse = new std::vector<std::uint32_t>(averaged(*photo, kMaskWidth, kMaskHeight));
    }
    static void TearDownTestSuite() {
        delete photo;
        delete coarse;
    }

    static constexpr int kMaskWidth = 597;
    static constexpr int kMaskHeight = 448;
    static constexpr int kRow = 1500; // through the disc's centre

    // A view, not a copy: it points into the shared vector and is valid only until
    // TearDownTestSuite deletes it.
    static ConstPixelRows coarseRows() { return {coarse->data(), kMaskWidth, kMaskHeight, kMaskWidth}; }

    // The refined row through the disc's centre.
    static std::vector<std::uint8_t> refinedRow(const GuidedMask& refined) {
        std::vector<std::uint8_t> row(DiscPhoto::kWidth);
        // The band holds a single photo row, so its pointer is already advanced to kRow.
        // refineRows is therefore told separately which row the band starts at and how large the
        // whole photo is, as it needs both to place the row on the coarse grid.
        const ConstPixelRows band{photo->pixels.data() + std::size_t{DiscPhoto::kWidth} * kRow,
                                  DiscPhoto::kWidth, 1, DiscPhoto::kWidth};
        refined.refineRows(band, kRow, {DiscPhoto::kWidth, DiscPhoto::kHeight}, row.data(),
                           DiscPhoto::kWidth);
        return row;
    }

    // The same row of the mask only stretched, as a plain bilinear upscale gives it.
    static std::vector<std::uint8_t> stretchedRow(const AlphaPlane& mask) {
        std::vector<std::uint8_t> row(DiscPhoto::kWidth);
        // Pixel centres are mapped to pixel centres, hence the half added before scaling and taken
        // off after. No clamp is needed here because kRow is well inside the photo, so y0 and y0 +
        // 1 are both mask rows.
        const double v = (kRow + 0.5) * kMaskHeight / DiscPhoto::kHeight - 0.5;
        const int y0 = static_cast<int>(v);
        const double fy = v - y0;
        for (int x = 0; x < DiscPhoto::kWidth; ++x) {
            // Photo pixels at the margins map beyond the outermost coarse centres: x = 0 gives a
            // negative u, which the clamp turns into 0, repeating the edge column.
            const double u =
                std::clamp((x + 0.5) * kMaskWidth / DiscPhoto::kWidth - 0.5, 0.0, kMaskWidth - 1.0);
            // Capped at 595 so that x0 + 1 stays within the 597 columns. At u = 596 this gives x0
            // = 595 and fx = 1, which is the last column alone.
            const int x0 = std::min(static_cast<int>(u), kMaskWidth - 2);
            const double fx = u - x0;
            const auto at = [&](int cx, int cy) { return static_cast<double>(mask.row(cy)[cx]); };
            const double level = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                                 fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
            row[x] = static_cast<std::uint8_t>(std::lround(level));
        }
        return row;
    }

    static DiscPhoto* photo;
    static std::vector<std::uint32_t>* coarse;
};

// Static members need a definition outside the class; they stay null until SetUpTestSuite runs.
DiscPhoto* GuidedMaskTest::photo = nullptr;
std::vector<std::uint32_t>* GuidedMaskTest::coarse = nullptr;

TEST_F(GuidedMaskTest, AStrokeAlongTheDiscsRimTakesTheRimsSharpnessAndPlace) {
    const AlphaPlane mask = ringStroke(kMaskWidth, kMaskHeight);
    const GuidedMask refined = GuidedMask::prepare(coarseRows(), mask).value();
    const double rim = DiscPhoto::kCentreX + DiscPhoto::kRadius; // the right-hand rim on this row
    // Thirty photo pixels left of the rim is still under the stroke, so the search for the edge
    // starts on painted levels and goes outwards.
    const int insideTheStroke = static_cast<int>(rim) - 30;

    const Edge before = edgeAlong(stretchedRow(mask), insideTheStroke, 1);
    const Edge after = edgeAlong(refinedRow(refined), insideTheStroke, 1);
    RecordProperty("stretched_width", std::to_string(before.width));
    RecordProperty("refined_width", std::to_string(after.width));
    // Stretched, the brush's edge is over ten photo pixels wide and off the rim.
    EXPECT_GT(before.width, 10.0);
    // These two checks guard the test itself: unless the stretched edge is both wide and
    // misplaced, the limits below would prove nothing about the refinement.
    EXPECT_GT(std::abs(before.centre - rim), 4.0);
    EXPECT_LE(after.width, 4.0);
    EXPECT_LE(std::abs(after.centre - rim), 3.0);
}

TEST_F(GuidedMaskTest, AnEdgeOverAFlatPartOfThePhotoStaysAsSoftAsTheBrushDrewIt) {
    // The stroke's inner edge lies on the flat red of the disc.
    const AlphaPlane mask = ringStroke(kMaskWidth, kMaskHeight);
    const GuidedMask refined = GuidedMask::prepare(coarseRows(), mask).value();
    const int insideTheStroke = static_cast<int>(DiscPhoto::kCentreX + DiscPhoto::kRadius) - 30;
    // The same starting point as in the rim test, but searched the other way, towards the disc's
    // centre.
    const Edge before = edgeAlong(stretchedRow(mask), insideTheStroke, -1);
    const Edge after = edgeAlong(refinedRow(refined), insideTheStroke, -1);
    // The bounds are relative to the stretched edge: if that were 15 pixels wide, anything between
    // 12 and 30 would pass. A filter that sharpened regardless of the photo would fall below the
    // lower one.
    EXPECT_GT(after.width, 0.8 * before.width);
    EXPECT_LT(after.width, 2.0 * before.width);
    EXPECT_NEAR(after.centre, before.centre, 4.0);
}

TEST_F(GuidedMaskTest, AMaskThatIsTheSameOverAWindowComesOutExactly) {
    // Wholly painted, not painted at all, and half painted: over a grained
    // photo, where a filter that leaked the guide would speckle the levels.
    for (const std::uint8_t level : {std::uint8_t{0}, std::uint8_t{128}, std::uint8_t{255}}) {
        SCOPED_TRACE(static_cast<int>(level));
        AlphaPlane mask = AlphaPlane::create(kMaskWidth, kMaskHeight, level).value();
        const GuidedMask refined = GuidedMask::prepare(coarseRows(), mask).value();
        const std::vector<std::uint8_t> row = refinedRow(refined);
        // One level of rounding is allowed. The subtraction is done in int, so a result below the
        // level does not wrap around.
        EXPECT_TRUE(std::all_of(row.begin(), row.end(),
                                [&](std::uint8_t got) { return std::abs(got - level) <= 1; }));
    }
}

TEST_F(GuidedMaskTest, RowsComeOutTheSameInAnyBandsAndAtTheGridsEdges) {
    const AlphaPlane mask = ringStroke(kMaskWidth, kMaskHeight);
    const GuidedMask refined = GuidedMask::prepare(coarseRows(), mask).value();
    // The rim's top: rows 590 to 610 as one band, then one row at a time.
    constexpr int kFirst = 590;
    constexpr int kRows = 20;
    const std::size_t width = DiscPhoto::kWidth;
    std::vector<std::uint8_t> whole(width * kRows), single(width * kRows);
    // Views rows of the shared photo without copying; the first row is counted from the top of the
    // photo, the same number refineRows is given.
    const auto band = [&](int first, int rows) {
        return ConstPixelRows{photo->pixels.data() + width * first, DiscPhoto::kWidth, rows,
                              DiscPhoto::kWidth};
    };
    const QSize full(DiscPhoto::kWidth, DiscPhoto::kHeight);
    refined.refineRows(band(kFirst, kRows), kFirst, full, whole.data(), DiscPhoto::kWidth);
    for (int y = 0; y < kRows; ++y)
        refined.refineRows(band(kFirst + y, 1), kFirst + y, full, single.data() + width * y,
                           DiscPhoto::kWidth);
    EXPECT_EQ(whole, single);
    // Shows that the band really crosses the painted stroke; two all-zero buffers would be equal
    // as well.
    EXPECT_GT(*std::max_element(whole.begin(), whole.end()), 200);
    // The first and last rows and columns read no coefficient outside the grid.
    std::vector<std::uint8_t> edge(width);
    refined.refineRows(band(0, 1), 0, full, edge.data(), DiscPhoto::kWidth);
    refined.refineRows(band(DiscPhoto::kHeight - 1, 1), DiscPhoto::kHeight - 1, full, edge.data(),
                       DiscPhoto::kWidth);
    EXPECT_EQ(edge.front(), 0);
    EXPECT_EQ(edge.back(), 0);
}

TEST(GuidedMask, AGuideOfAnotherSizeIsRefused) {
    // Four columns against the mask's five, with equal heights, so a difference in width alone
    // must be refused, with a message.
    const std::vector<std::uint32_t> guide(4 * 4, 0xff808080u);
    const AlphaPlane mask = AlphaPlane::create(5, 4).value();
    const auto made = GuidedMask::prepare({guide.data(), 4, 4, 4}, mask);
    EXPECT_FALSE(made.ok());
    EXPECT_FALSE(made.error().isEmpty());
}

TEST(GuidedMask, AOnePixelMaskRefinesAnyPhoto) {
    const std::vector<std::uint32_t> guide(1, 0xff336699u);
    const AlphaPlane mask = AlphaPlane::create(1, 1, 200).value();
    const GuidedMask refined = GuidedMask::prepare({guide.data(), 1, 1, 1}, mask).value();
    // The photo's colour differs from the guide's on purpose: with one coarse pixel there is
    // nothing to follow, so the mask's 200 must come out exactly at all six pixels.
    const std::vector<std::uint32_t> full(3 * 2, 0xff102030u);
    std::vector<std::uint8_t> out(3 * 2);
    refined.refineRows({full.data(), 3, 2, 3}, 0, {3, 2}, out.data(), 3);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t v) { return v == 200; }));
}

} // namespace
