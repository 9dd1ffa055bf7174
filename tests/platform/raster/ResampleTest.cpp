#include "platform/raster/Resample.h"

#include "support/ImagingTestSupport.h"

#include <cmath>
#ifdef __linux__
#include <sched.h>
#endif

using namespace platform;
using namespace imagingtest;

namespace {

// The definition in doubles, one direction at a time: reduce by the whole factor
// k = ⌊source / target⌋ (a last block cut short by the edge averages what it
// has), then sample linearly at each target pixel's centre, clamped to the edges.
std::vector<double> referenceAxis(const std::vector<double>& in, int source, int target, int lanes) {
    // Integer division gives the whole factor, and the lower limit of 1 makes the block step a
    // plain copy when enlarging.
    const int k = std::max(1, source / target);
    // Rounds up so that leftover samples get a block of their own. From 7 to 3, k is 2 and there
    // are 4 blocks, the last holding one sample.
    const int reduced = (source + k - 1) / k;
    std::vector<double> boxed(static_cast<std::size_t>(reduced * lanes));
    for (int j = 0; j < reduced; ++j) {
        const int count = std::min(k, source - j * k);
        for (int l = 0; l < lanes; ++l) {
            double sum = 0;
            for (int t = 0; t < count; ++t)
                sum += in[static_cast<std::size_t>((j * k + t) * lanes + l)];
            // Divides by the samples present, not by k; otherwise a short last block would come
            // out too dark.
            boxed[static_cast<std::size_t>(j * lanes + l)] = sum / count;
        }
    }
    std::vector<double> out(static_cast<std::size_t>(target * lanes));
    for (int i = 0; i < target; ++i) {
        // Maps the target pixel's centre into block coordinates. From 7 to 3 the positions are
        // 0.083, 1.25 and 2.417. Starting with i + 0.5 keeps the whole product in doubles, so
        // source / target is not truncated. From 5 to 11 the first position would be −0.27 and the
        // last 4.27, and they are clamped to 0 and 4.
        const double at = std::clamp((i + 0.5) * source / target / k - 0.5, 0.0, reduced - 1.0);
        const int low = static_cast<int>(std::floor(at));
        // At the last block there is no right neighbour; the weight is 0 there, but the index must
        // still be valid.
        const int high = std::min(low + 1, reduced - 1);
        const double w = at - low;
        for (int l = 0; l < lanes; ++l)
            out[static_cast<std::size_t>(i * lanes + l)] =
                boxed[static_cast<std::size_t>(low * lanes + l)] * (1 - w) +
                boxed[static_cast<std::size_t>(high * lanes + l)] * w;
    }
    return out;
}

// Opaque pixels through the reference: columns first, then rows.
Pixels referenceResample(const Pixels& in, int width, int height, int toWidth, int toHeight) {
    // The first pass is kept in doubles. Rounding here as well could push the result beyond the
    // one level the comparison allows.
    std::vector<double> across(static_cast<std::size_t>(toWidth * height * 4));
    for (int y = 0; y < height; ++y) {
        std::vector<double> row(static_cast<std::size_t>(width * 4));
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                row[static_cast<std::size_t>(x * 4 + c)] =
                    channel(in[static_cast<std::size_t>(y * width + x)], c);
        const auto done = referenceAxis(row, width, toWidth, 4);
        std::copy(done.begin(), done.end(), across.begin() + static_cast<std::ptrdiff_t>(y) * toWidth * 4);
    }
    Pixels out(static_cast<std::size_t>(toWidth * toHeight));
    for (int x = 0; x < toWidth; ++x) {
        std::vector<double> column(static_cast<std::size_t>(height * 4));
        for (int y = 0; y < height; ++y)
            for (int c = 0; c < 4; ++c)
                column[static_cast<std::size_t>(y * 4 + c)] =
                    across[static_cast<std::size_t>((y * toWidth + x) * 4 + c)];
        const auto done = referenceAxis(column, height, toHeight, 4);
        for (int y = 0; y < toHeight; ++y) {
            int v[4];
            for (int c = 0; c < 4; ++c)
                v[c] = static_cast<int>(std::lround(done[static_cast<std::size_t>(y * 4 + c)]));
            // The lanes follow channel(), blue first and alpha last, while argb() takes alpha
            // first, hence the reversed order.
            out[static_cast<std::size_t>(y * toWidth + x)] = argb(v[3], v[2], v[1], v[0]);
        }
    }
    return out;
}

// Returns null after recording a failure, so callers must assert the pointer before using it.
BitmapPtr resampled(const Bitmap& source, QSize size) {
    auto made = resample(source, size);
    EXPECT_TRUE(made.ok()) << made.error().toStdString();
    return made.ok() ? *made : nullptr;
}

struct SizeCase {
    int width, height, toWidth, toHeight;
};

class ResampleAgainstReference : public testing::TestWithParam<SizeCase> {};

TEST_P(ResampleAgainstReference, MatchesTheDefinitionWithinOneLevel) {
    const SizeCase c = GetParam();
    const Pixels in = noise(c.width * c.height, static_cast<std::uint32_t>(c.width * 31 + c.toWidth), true);
    const Bitmap source = makeBitmap(c.width, c.height, in, false);
    const BitmapPtr out = resampled(source, {c.toWidth, c.toHeight});
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width(), c.toWidth);
    ASSERT_EQ(out->height(), c.toHeight);
    EXPECT_TRUE(visiblePixelsNear(
        pixelsOf(*out), referenceResample(in, c.width, c.height, c.toWidth, c.toHeight), c.toWidth, 1));
}

INSTANTIATE_TEST_SUITE_P(OddSizes, ResampleAgainstReference,
                         testing::Values(SizeCase{7, 5, 3, 2},            // whole factor 2, last block short
                                         SizeCase{13, 11, 5, 4},          // factor 2, then a step of 1.3
                                         SizeCase{31, 17, 10, 6},         // factor 3 across, 2 down
                                         SizeCase{9, 9, 4, 13},           // shrink across, enlarge down
                                         SizeCase{5, 3, 11, 7},           // enlarge both ways
                                         SizeCase{3, 7, 3, 2},            // one direction alone
                                         SizeCase{301, 1, 7, 1},          // a long factor on one row
                                         SizeCase{1, 1, 3, 5},            // one pixel spread out
                                         SizeCase{17, 13, 16, 12},        // a step just below one
                                         SizeCase{1301, 997, 611, 467})); // large: in bands over the cores

TEST(Resample, OnePixelStripesShrinkToTheirMeanGrey) {
    // The working copy's shrink of a 1600 × 1200 photo: 0.373. A bilinear draw
    // alone comes out in bands up to 124 levels from the mean.
    struct Pattern {
        const char* name;
        // The first letter of the name selects the pattern: c alternates both ways, v by column,
        // anything else by row.
        bool white(int x, int y) const {
            if (name[0] == 'c') return (x + y) % 2 == 0;
            return (name[0] == 'v' ? x : y) % 2 == 0;
        }
    };
    for (const Pattern pattern : {Pattern{"vertical"}, Pattern{"horizontal"}, Pattern{"checker"}}) {
        SCOPED_TRACE(pattern.name);
        auto made = Bitmap::create(1600, 1200, false, 0xFF000000u);
        ASSERT_TRUE(made.ok());
        Bitmap stripes = std::move(made).value();
        for (int y = 0; y < stripes.height(); ++y)
            for (int x = 0; x < stripes.width(); ++x)
                if (pattern.white(x, y)) stripes.setPixel32(x, y, 0xFFFFFFFFu);
        // Both directions have a whole factor of 2 (1600 / 597 = 2.68, 1200 / 448 = 2.68). Each 2
        // × 2 block holds as much white as black in all three patterns, so the block means are
        // already 127.5 before any interpolation.
        const BitmapPtr out = resampled(stripes, {597, 448});
        ASSERT_TRUE(out);
        // The distance from 127.5 is rounded away from zero at the half, so even a perfect 127 or
        // 128 counts as 1.
        int worst = 0;
        for (int y = 0; y < out->height(); ++y)
            for (int x = 0; x < out->width(); ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, static_cast<int>(std::lround(
                                                std::abs(channel(out->getPixel32(x, y), c) - 127.5))));
        EXPECT_LE(worst, 8);
    }
}

TEST(Resample, AFlatColourStaysExactlyThatColour) {
    for (const QSize to : {QSize(1, 1), QSize(3, 7), QSize(40, 40), QSize(333, 97)}) {
        const Bitmap source = filled(211, 97, 0xFF3A7FC1u, false);
        const BitmapPtr out = resampled(source, to);
        ASSERT_TRUE(out);
        EXPECT_TRUE(visiblePixelsNear(
            pixelsOf(*out), Pixels(std::size_t(to.width() * to.height()), 0xFF3A7FC1u), to.width(), 0));
    }
}

TEST(Resample, ClearPixelsLendNoColour) {
    // Opaque red beside clear green: half-covered red, not a brownish mix.
    const Bitmap source = makeBitmap(2, 1, {0xFFFF0000u, 0x0000FF00u});
    const BitmapPtr out = resampled(source, {1, 1});
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->transparent());
    EXPECT_TRUE(visiblePixelsNear(pixelsOf(*out), {0x80FF0000u}, 1, 1));
}

// The noise includes low alphas, where converting to premultiplied colour and back would lose
// bits, so an equal size has to pass the pixels through unchanged.
TEST(Resample, TheSameSizeIsAnExactCopy) {
    const Pixels in = noise(19 * 7, 5);
    const Bitmap source = makeBitmap(19, 7, in);
    const BitmapPtr out = resampled(source, {19, 7});
    ASSERT_TRUE(out);
    EXPECT_EQ(pixelsOf(*out), pixelsOf(source));
}

TEST(Resample, AShrinkBeyondTheBoxFactorStillAveragesEverything) {
    // 1000 : 1 across: one white column among black ones still shows in the mean.
    auto made = Bitmap::create(1000, 2, false, 0xFF000000u);
    ASSERT_TRUE(made.ok());
    Bitmap source = std::move(made).value();
    // The left 500 of 1000 columns are white in both rows, so the mean is 127.5. Reading one half
    // alone would give 255 or 0.
    for (int x = 0; x < 500; ++x) {
        source.setPixel32(x, 0, 0xFFFFFFFFu);
        source.setPixel32(x, 1, 0xFFFFFFFFu);
    }
    const BitmapPtr out = resampled(source, {1, 1});
    ASSERT_TRUE(out);
    EXPECT_NEAR(channel(out->getPixel32(0, 0), 1), 128, 2);
}

// The refusal comes back as a failed result, and one zero side is enough to cause it.
TEST(Resample, RefusesAnEmptySourceOrTarget) {
    EXPECT_FALSE(resample(Bitmap(), {4, 4}).ok());
    EXPECT_FALSE(resample(filled(4, 4, 0xFF000000u), {0, 4}).ok());
}

} // namespace

#ifdef __linux__
// A large picture is resampled in bands of rows over the cores; with the
// process narrowed to one core it is one band, and the bytes are the same.
TEST(Resample, BandsOverTheCoresGiveTheBytesOfOneCore) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one core: nothing to compare";
    const Bitmap source = makeBitmap(1500, 1100, noise(1500 * 1100, 77, true), false);
    const BitmapPtr banded = resampled(source, {700, 509});
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const BitmapPtr single = resampled(source, {700, 509});
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    ASSERT_TRUE(banded && single);
    EXPECT_TRUE(pixelsOf(*banded) == pixelsOf(*single));
}
#endif
