/*
 * Checks drawRadialGradient against colours interpolated from the stops in doubles and laid over
 * an opaque backdrop. For each pixel, the distance of its centre from the gradient's centre
 * becomes a ratio, where 255 is the full radius; referenceAt turns that ratio into a colour and
 * over() blends it. Other tests use a matrix directly in place of circle(), or cover clipping to
 * the area and gradients that must draw nothing.
 */
#include "platform/raster/GradientFill.h"

#include "support/ImagingTestSupport.h"

#include <cmath>

using namespace platform;
using namespace imagingtest;

namespace {

// The gradient's unpremultiplied colour and alpha at a ratio, from the stops.
struct Sample {
    double r, g, b, a;
};

Sample referenceAt(std::vector<GradientStop> stops, double ratio) {
    // Works on its own copy, because the caller's stops may be unsorted. The stable sort keeps
    // stops of equal ratio in the given order, which decides the two sides of a sharp step.
    std::stable_sort(stops.begin(), stops.end(), [](auto& x, auto& y) { return x.ratio < y.ratio; });
    auto of = [](const GradientStop& s) {
        return Sample{double((s.rgb >> 16) & 0xFF), double((s.rgb >> 8) & 0xFF), double(s.rgb & 0xFF),
                      s.alpha};
    };
    // Needs at least one stop. With two stops at ratio 100, a ratio of exactly 100 takes the first
    // and anything above takes the last.
    if (ratio <= stops.front().ratio) return of(stops.front());
    if (ratio >= stops.back().ratio) return of(stops.back());
    for (std::size_t i = 1; i < stops.size(); ++i)
        if (ratio < stops[i].ratio) {
            // The divisor can't be zero: the ratio is at or past the previous stop and below this
            // one. In "colourStops", ratio 64 gives t = 0.5, so red and green are 127.5 and alpha
            // is 0.75.
            const double t = (ratio - stops[i - 1].ratio) / (stops[i].ratio - stops[i - 1].ratio);
            const Sample a = of(stops[i - 1]), b = of(stops[i]);
            return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                    a.a + (b.a - a.a) * t};
        }
    return of(stops.back());
}

// Source-over of the gradient onto an opaque pixel.
std::uint32_t over(std::uint32_t backdrop, const Sample& s) {
    // The backdrop must be opaque, since its alpha is never read: grey 128 under black at alpha
    // 0.5 becomes 64.
    auto mix = [&](int index, double c) {
        return static_cast<int>(std::lround(c * s.a + channel(backdrop, index) * (1 - s.a)));
    };
    return argb(255, mix(2, s.r), mix(1, s.g), mix(0, s.b));
}

struct GradientCase {
    const char* name;
    std::vector<GradientStop> stops;
};

void PrintTo(const GradientCase& c, std::ostream* out) {
    *out << c.name;
}

class GradientCases : public testing::TestWithParam<GradientCase> {};

// A 24 × 20 opaque grey bitmap under a circle of radius 10 centred at (11, 9):
// pixel centres from distance 0 out past the last ratio.
TEST_P(GradientCases, EveryPixelTakesTheInterpolatedStopsAtItsDistance) {
    const auto& stops = GetParam().stops;
    Bitmap bitmap = filled(24, 20, 0xFF808080u);
    drawRadialGradient(bitmap, bitmap.rect(), RadialGradient::circle({11, 9}, 10, stops));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) {
            // Measured at the pixel's centre, hence the 0.5. Pixel (17, 9) is about 6.52 from the
            // centre, which gives ratio 166.
            const double ratio = 255 * std::hypot(x + 0.5 - 11, y + 0.5 - 9) / 10;
            const std::uint32_t expected = over(0xFF808080u, referenceAt(stops, ratio));
            ASSERT_TRUE(visiblePixelsNear({bitmap.getPixel32(x, y)}, {expected}, 1, 1))
                << GetParam().name << " at " << x << "," << y << " ratio " << ratio;
        }
}

// "unsortedStops" fails if the stops are used in the given order, and "singleStop" must paint one
// colour at every distance.
INSTANTIATE_TEST_SUITE_P(
    Table, GradientCases,
    testing::Values(GradientCase{"blackVignette", {{0x000000, 0, 50}, {0x000000, 0.5, 255}}},
                    GradientCase{"colourStops", {{0xFF0000, 1, 0}, {0x00FF00, 0.5, 128}, {0x0000FF, 1, 200}}},
                    GradientCase{"unsortedStops",
                                 {{0x0000FF, 1, 200}, {0xFF0000, 1, 30}, {0xFFFFFF, 0.2, 100}}},
                    GradientCase{"singleStop", {{0x336699, 0.75, 90}}},
                    GradientCase{"sharpStep", {{0x000000, 0, 100}, {0x000000, 1, 100}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The runtime's gradient space: with the matrix a plain move to the centre,
// ratio 255 lies 819.2 pixels out. Default vignette stops on 1200 × 900 darken
// the corners (about 750 px out) by about 45 %.
TEST(GradientFill, GradientSpaceReachesRatio255At819Pixels) {
    Bitmap bitmap = filled(1200, 900, 0xFF808080u, false);
    RadialGradient vignette;
    vignette.stops = {{0x000000, 0, 50}, {0x000000, 0.5, 255}};
    vignette.matrix = QTransform::fromTranslate(600, 450);
    drawRadialGradient(bitmap, bitmap.rect(), vignette);
    // Distance 749.3 gives a ratio of about 233 and a darkening of 0.447, so grey 128 drops to 71.
    // The opposite corner is equally far from the centre and has to match.
    const double ratio = 255 * std::hypot(599.5, 449.5) / 819.2;
    const double darkening = 0.5 * (ratio - 50) / 205;
    EXPECT_NEAR(darkening, 0.45, 0.01);
    const int expected = static_cast<int>(std::lround(128 * (1 - darkening)));
    EXPECT_NEAR(channel(bitmap.getPixel32(0, 0), 2), expected, 1);
    EXPECT_NEAR(channel(bitmap.getPixel32(1199, 899), 0), expected, 1);
    // Next to the centre the ratio is below the first stop at 50, where alpha is 0, so the grey
    // must be exact.
    EXPECT_EQ(bitmap.getPixel32(600, 450), 0xFF808080u);
}

TEST(GradientFill, SmallBitmapInsideTheClearCentreIsUnchanged) {
    Bitmap thumbnail = makeBitmap(140, 110, noise(140 * 110, 5, true));
    const Pixels before = pixelsOf(thumbnail);
    RadialGradient vignette;
    vignette.stops = {{0x000000, 0, 50}, {0x000000, 0.5, 255}};
    // Even the corners are only about 88 pixels out, which is ratio 27, still short of the first
    // stop at 50.
    vignette.matrix = QTransform::fromTranslate(70, 55);
    drawRadialGradient(thumbnail, thumbnail.rect(), vignette);
    EXPECT_EQ(pixelsOf(thumbnail), before);
}

TEST(GradientFill, OnlyTheAreaIsFilledAndBadInputDrawsNothing) {
    Bitmap bitmap = filled(6, 6, 0u);
    // A single stop colours every distance, so the small radius does not limit the fill. Only the
    // area does, and it is cut to the last two rows and columns.
    drawRadialGradient(bitmap, QRect(4, 4, 10, 10), RadialGradient::circle({0, 0}, 1, {{0xFFFFFF, 1, 0}}));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(bitmap.getPixel32(x, y), x >= 4 && y >= 4 ? 0xFFFFFFFFu : 0u);
    Bitmap untouched = filled(3, 3, 0u);
    drawRadialGradient(untouched, untouched.rect(), RadialGradient{});
    // A radius of 0 gives no usable distance scale, so nothing may be drawn even though there is a
    // valid stop.
    drawRadialGradient(untouched, untouched.rect(), RadialGradient::circle({1, 1}, 0, {{0xFFFFFF, 1, 0}}));
    for (auto p : pixelsOf(untouched))
        EXPECT_EQ(p, 0u);
}

} // namespace
