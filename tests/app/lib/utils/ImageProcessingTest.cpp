/*
 * Checks picture effects by comparing their pixels with figures worked out by hand or with slow
 * reference sums done in doubles. Short table rows run the matrix effects on bitmaps of a single
 * colour, and one loop then compares each two-bitmap operation in place, into a separate target
 * and into a larger one. The vignette tests rebuild the darkening from a pixel's distance to the
 * centre. The vintage tests reuse that distance, add a grain overlay on top of a matrix pass, and
 * compare every pixel within a tolerance of 1. Input noise comes from fixed seeds, so the figures
 * repeat from run to run.
 */
#include "app/lib/utils/ImageProcessing.h"
#include "platform/core/AssetFolder.h"

#include "app/lib/utils/ChannelMatrix.h"

#include "support/ImagingTestSupport.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <limits>

using app::ChannelMatrix;
using app::ImageProcessing;
using namespace imagingtest;

namespace {

using TwoBitmapOperation = void (*)(platform::Bitmap&, const platform::Bitmap&);

// ---------------------------------------------------------------------------
// Matrix operations, pixel by pixel.

struct PixelCase {
    // Holds spaces and commas, which googletest does not accept in a test name, so it is only
    // printed, and the test's own suffix is built from the row's index.
    const char* name;
    std::function<void(platform::Bitmap&)> run; // in place
    std::uint32_t input;
    // Written as the exact clamped result; the comparison allows a difference of 1 per channel for
    // rounding.
    std::uint32_t expected;
};

// googletest finds this operator when it prints a parameter. Without it a failing row would be
// shown as raw bytes, which say nothing about the case.
std::ostream& operator<<(std::ostream& out, const PixelCase& c) {
    return out << c.name;
}

class MatrixOperations : public testing::TestWithParam<PixelCase> {};

// Fills all six pixels of a 3 × 2 bitmap with the row's input, so an effect that skips a row or a
// column fails as well as one that computes a wrong value.
TEST_P(MatrixOperations, GiveTheirFigures) {
    const PixelCase& c = GetParam();
    platform::Bitmap bitmap = filled(3, 2, c.input);
    c.run(bitmap);
    EXPECT_TRUE(pixelsNear(pixelsOf(bitmap), Pixels(6, c.expected), 3, 1));
}

// Passes one bitmap as target and source, which makes the rows short. The rows fit out = in + (in
// − 128) · amount, clamped to 0..255: with amount 1, 200 gives 272 and so 255, 50 gives −28 and so
// 0, and 100 gives 72.
void contrast(platform::Bitmap& b, double amount) {
    ImageProcessing::adjustContrast(b, b, amount);
}

// Each row isolates one rule. The three greyscale rows give one channel's weight each, 54 + 182 +
// 18 being 255 less rounding, and rows with an alpha below 0xFF show that alpha passes through
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Figures, MatrixOperations,
    testing::Values(PixelCase{"contrast 0 changes nothing", [](auto& b) { contrast(b, 0); },
                              argb(0x80, 200, 50, 3), argb(0x80, 200, 50, 3)},
                    PixelCase{"contrast -1 makes every channel 128", [](auto& b) { contrast(b, -1); },
                              argb(0x40, 200, 50, 3), argb(0x40, 128, 128, 128)},
                    PixelCase{"contrast 1 clamps 200 to 255 and 50 to 0", [](auto& b) { contrast(b, 1); },
                              argb(0xC0, 200, 50, 100), argb(0xC0, 255, 0, 72)},
                    PixelCase{"greyscale of red", [](auto& b) { ImageProcessing::blackAndWhite(b, b); },
                              rgb(255, 0, 0), grey(54)},
                    PixelCase{"greyscale of green", [](auto& b) { ImageProcessing::blackAndWhite(b, b); },
                              rgb(0, 255, 0), grey(182)},
                    PixelCase{"greyscale of blue", [](auto& b) { ImageProcessing::blackAndWhite(b, b); },
                              rgb(0, 0, 255), grey(18)},
                    PixelCase{"greyscale keeps alpha", [](auto& b) { ImageProcessing::blackAndWhite(b, b); },
                              argb(0x11, 255, 255, 255), argb(0x11, 255, 255, 255)},
                    PixelCase{"low saturation of red", [](auto& b) { ImageProcessing::lowSaturation(b, b); },
                              rgb(255, 0, 0), rgb(84, 46, 46)},
                    // The pops lift only their own channels: out = 1.5·in − 64.
                    PixelCase{"pop red", [](auto& b) { ImageProcessing::popRed(b, b); }, rgb(200, 40, 100),
                              rgb(236, 40, 100)},
                    PixelCase{"pop green", [](auto& b) { ImageProcessing::popGreen(b, b); },
                              rgb(200, 40, 100), rgb(200, 0, 100)},
                    PixelCase{"pop blue", [](auto& b) { ImageProcessing::popBlue(b, b); }, rgb(200, 40, 100),
                              rgb(200, 40, 86)},
                    PixelCase{"pop yellow", [](auto& b) { ImageProcessing::popYellow(b, b); },
                              rgb(200, 40, 100), rgb(236, 0, 100)},
                    PixelCase{"pop purple", [](auto& b) { ImageProcessing::popPurple(b, b); },
                              rgb(200, 40, 100), rgb(200, 0, 86)},
                    PixelCase{"pops keep mid grey", [](auto& b) { ImageProcessing::popPurple(b, b); },
                              grey(128), grey(128)},
                    PixelCase{"sepia of grey 100, tone 30", [](auto& b) { ImageProcessing::sepia(b, 30); },
                              grey(100), rgb(130, 120, 100)},
                    PixelCase{"sepia keeps white white", [](auto& b) { ImageProcessing::sepia(b, 30); },
                              grey(255), grey(255)},
                    // 0.51·10 + 0.5·20 + 0.5·30 + 30 = 60.1; 0.5·10 + 0.51·20 + 0.5·30 + 5 = 35.2; 0.5·10 +
                    // 0.5·20 + 0.51·30.
                    PixelCase{"sepia with its own contrast and offset",
                              [](auto& b) { ImageProcessing::sepia(b, 30, 0.5, 5); }, argb(0x90, 10, 20, 30),
                              argb(0x90, 60, 35, 30)}),
    [](const testing::TestParamInfo<PixelCase>& info) { return "case" + std::to_string(info.index); });

// The in-place result serves as the reference for the two other targets, so this test proves that
// the ways of calling agree, while the table above proves the figures themselves.
TEST(ImageProcessing, TwoBitmapOperationsReadTheSourceIntoTheTarget) {
    // A lambda without captures converts to a plain function pointer, which lets adjustContrast,
    // with its extra amount, share the table with the operations that take just two bitmaps.
    const TwoBitmapOperation operations[] = {
        [](platform::Bitmap& t, const platform::Bitmap& s) { ImageProcessing::adjustContrast(t, s, 0.7); },
        ImageProcessing::blackAndWhite,
        ImageProcessing::lowSaturation,
        ImageProcessing::popRed,
        ImageProcessing::popGreen,
        ImageProcessing::popBlue,
        ImageProcessing::popYellow,
        ImageProcessing::popPurple,
    };
    // Noise rather than one flat colour, so that a pixel read from the wrong place shows up as a
    // difference.
    const Pixels sourcePixels = noise(16, 3);
    for (const auto operation : operations) {
        // All bitmaps are made anew for each operation; otherwise the second operation would start
        // from pixels the first one had already changed.
        const platform::Bitmap source = makeBitmap(4, 4, sourcePixels);
        platform::Bitmap inPlace = makeBitmap(4, 4, sourcePixels);
        operation(inPlace, inPlace);

        // Into a separate target of the same size: the same result, the source untouched.
        platform::Bitmap separate = filled(4, 4, 0);
        // The target starts at 0 everywhere, so any pixel the operation failed to write would
        // differ from the in-place result.
        operation(separate, source);
        EXPECT_EQ(pixelsOf(separate), pixelsOf(inPlace));
        EXPECT_EQ(pixelsOf(source), sourcePixels);

        // A larger target: the part beyond the source stays as it was.
        platform::Bitmap larger = filled(5, 5, rgb(1, 2, 3));
        // The overlap is the 4 × 4 top-left corner. Column 4 and row 4 must keep rgb(1, 2, 3),
        // which catches a loop that runs to the target's size and reads past the source.
        operation(larger, source);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(larger.getPixel32(x, y), x < 4 && y < 4 ? inPlace.getPixel32(x, y) : rgb(1, 2, 3));

        // Empty bitmaps do nothing.
        platform::Bitmap empty;
        operation(empty, source);
        // The empty bitmap is tried on both sides, since the overlap is empty in either case and
        // no pixel may be read or written.
        operation(larger, empty);
        EXPECT_TRUE(empty.isEmpty());
    }
}

// Extreme amounts must end in defined channel values. A huge gain leaves the range of an integer,
// so the result has to be clamped before it is converted, and an amount that is not a number must
// leave the picture as it is.
TEST(ImageProcessing, ContrastOutsideItsRangeIsDefined) {
    const Pixels input = {argb(0x80, 200, 50, 129), argb(0xFF, 255, 0, 127)};

    platform::Bitmap huge = makeBitmap(2, 1, input);
    ImageProcessing::adjustContrast(huge, huge, 1e12);
    // The inputs 129 and 127 sit one step on either side of the pivot 128, so they show that it
    // stays fixed: 129 goes to 255 and 127 to 0, while both alphas are kept.
    EXPECT_EQ(pixelsOf(huge), (Pixels{argb(0x80, 255, 0, 255), argb(0xFF, 255, 0, 0)}));

    platform::Bitmap notANumber = makeBitmap(2, 1, input);
    ImageProcessing::adjustContrast(notANumber, notANumber, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(pixelsOf(notANumber), input);
}

// ---------------------------------------------------------------------------
// Vignette.

// The darkening the default stops give at distance d: 0 up to ratio 50,
// linear to 0.5 at ratio 255 and 0.5 beyond.
double defaultVignetteAlpha(double d) {
    // Turns a distance in pixels into a ratio on the 0..255 scale of the stops. Ratio 50 is
    // reached at 50 · 819.2 / 255 = 160.6 px, and ratio 255 at 819.2 px, whatever the picture's
    // size.
    const double ratio = 255 * d / 819.2;
    // The clamp gives the flat parts before the first stop and after the last one. At 750 px the
    // ratio is 233.5, so the result is 183.5 / 205 · 0.5 = 0.447.
    return std::clamp((ratio - 50) / (255 - 50), 0.0, 1.0) * 0.5;
}

// Measures from the middle of the pixel, hence the 0.5. In a picture of even width no pixel lies
// exactly on the centre: in 1200 × 900, pixel (600, 450) is 0.7 px away from it.
double distanceFromCentre(const platform::Bitmap& b, int x, int y) {
    return std::hypot(x + 0.5 - b.width() / 2.0, y + 0.5 - b.height() / 2.0);
}

TEST(ImageProcessing, VignetteLeavesAThumbnailAlone) {
    // Half-diagonal of 140 × 110 is 89 px, well inside the clear 160.6 px.
    // Semi-transparent pixels keep their values exactly.
    const Pixels input = noise(140 * 110, 11);
    platform::Bitmap thumbnail = makeBitmap(140, 110, input);
    ImageProcessing::vignette(thumbnail);
    // The expected side goes through withoutHiddenColour, so whatever that helper drops from the
    // input is not required to survive the pass; everything else must match exactly, with no
    // tolerance.
    EXPECT_EQ(pixelsOf(thumbnail), withoutHiddenColour(input));
}

// White is used because the remaining level is then simply 255 · (1 − alpha), which gives the
// widest range for checking the gradient.
TEST(ImageProcessing, VignetteDarkensByDistanceFromTheCentre) {
    platform::Bitmap picture = filled(1200, 900, grey(255));
    ImageProcessing::vignette(picture);

    // No change within 160.6 px: the centre and a pixel 159.5 px right of it.
    EXPECT_EQ(picture.getPixel32(600, 450), grey(255));
    EXPECT_EQ(picture.getPixel32(759, 450), grey(255));
    // The corners, 750 px out, are darkened by about 45 %.
    EXPECT_NEAR(defaultVignetteAlpha(750), 0.45, 0.005);
    // All four corners are tested to show that the gradient is centred: each corner pixel is 749.3
    // px out, so an offset of the centre would make them differ.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{1199, 0}, std::pair{0, 899}, std::pair{1199, 899}}) {
        const int expected = static_cast<int>(
            std::lround(255 * (1 - defaultVignetteAlpha(distanceFromCentre(picture, x, y)))));
        EXPECT_TRUE(pixelNear(picture.getPixel32(x, y), grey(expected))) << x << ", " << y;
        // A second check with a written-out figure, 255 · 0.55 = 140, so that a mistake in the
        // helper formula cannot hide by agreeing with itself.
        EXPECT_NEAR(redOf(picture.getPixel32(x, y)), 255 * 0.55, 2);
    }
    // Along the diagonal the darkening grows linearly.
    for (int step = 0; step <= 40; ++step) {
        // Walks from the centre at step 0 to pixel (0, 10) at step 40, passing through the clear
        // circle and into the sloping part.
        const int x = 600 - step * 15, y = 450 - step * 11;
        const int expected = static_cast<int>(
            std::lround(255 * (1 - defaultVignetteAlpha(distanceFromCentre(picture, x, y)))));
        EXPECT_TRUE(pixelNear(picture.getPixel32(x, y), grey(expected))) << x << ", " << y;
    }
}

TEST(ImageProcessing, VignetteIsACircleAndReachesBlackWithTheStrongStops) {
    // A long bitmap: the gradient does not stretch with it. Stops [0, 1] at
    // ratios [50, 120]: black from 385.5 px on.
    platform::Bitmap strip = filled(2000, 2, grey(200));
    // The lists are colours, alphas and ratios, read by position: the first stop is clear at ratio
    // 50 and the second is opaque black at ratio 120.
    ImageProcessing::vignette(strip, {0, 0}, {0, 1}, {50, 120});
    EXPECT_EQ(strip.getPixel32(1000, 0), grey(200));
    // Pixel 1400 is 400.5 px from the centre, just past the 385.5 px where black begins. A
    // gradient stretched to the strip's half-width of 1000 px would still be lighter here.
    EXPECT_TRUE(pixelNear(strip.getPixel32(1000 + 400, 0), grey(0)));
    EXPECT_TRUE(pixelNear(strip.getPixel32(0, 1), grey(0)));
    const double d = distanceFromCentre(strip, 1300, 0); // 300.5 px
    // The 70 is the gap between the ratios 120 and 50. At 300.5 px the ratio is 93.5, so alpha is
    // 0.622 and grey 200 becomes 76.
    const double alpha = (255 * d / 819.2 - 50) / 70;
    EXPECT_TRUE(pixelNear(strip.getPixel32(1300, 0), grey(static_cast<int>(std::lround(200 * (1 - alpha))))));
}

TEST(ImageProcessing, VignetteMixesColouredStopsAndTakesTheShortestList) {
    // An opaque red first stop covers everything inside its ratio.
    platform::Bitmap picture = filled(20, 20, grey(100));
    ImageProcessing::vignette(picture, {0xFF0000, 0x0000FF}, {1, 1}, {200, 255});
    // The pixel is 0.7 px from the centre, far inside ratio 200, so it takes the first stop's
    // colour unmixed with the blue of the second.
    EXPECT_TRUE(pixelNear(picture.getPixel32(10, 10), rgb(255, 0, 0)));

    // Two colours and ratios but one alpha: a single stop, everywhere.
    platform::Bitmap single = filled(4, 4, grey(200));
    ImageProcessing::vignette(single, {0x000000, 0xFFFFFF}, {0.5}, {0, 255});
    // Black at alpha 0.5 halves 200 to 100. The second colour and ratio have no alpha to pair
    // with, so they must have no effect; otherwise white would brighten the picture.
    EXPECT_TRUE(pixelsNear(pixelsOf(single), Pixels(16, grey(100)), 4, 1));

    // No stops, no change; an empty bitmap is left alone.
    platform::Bitmap unchanged = filled(4, 4, grey(200));
    ImageProcessing::vignette(unchanged, {}, {}, {});
    EXPECT_EQ(pixelsOf(unchanged), Pixels(16, grey(200)));
    platform::Bitmap empty;
    ImageProcessing::vignette(empty);
    EXPECT_TRUE(empty.isEmpty());
}

// ---------------------------------------------------------------------------
// Vintage.

// Overlay of grain level s over picture level b (0..255), mixed at `opacity`.
double overlay(double b, double s, double opacity) {
    b /= 255;
    s /= 255;
    const double blended = b < 0.5 ? 2 * s * b : 1 - 2 * (1 - s) * (1 - b);
    return 255 * (b + (blended - b) * opacity);
}

// The grain and vignette steps of `vintage` on one pixel, in doubles, from the
// pixel as the matrix step left it (that step is checked on its own) and the
// grain pixel `s` drawn over it.
std::uint32_t referenceGrainAndVignette(const platform::Bitmap& picture, int x, int y,
                                        std::uint32_t afterMatrix, std::uint32_t s, double vignette,
                                        double noise) {
    // The same distance scale as for the plain vignette, with other stops: ratio 92 is 295.6 px
    // and ratio 135 is 433.7 px from the centre. A 200 × 90 picture, with a half-diagonal of 110
    // px, is therefore not darkened at all.
    const double ratio = 255 * distanceFromCentre(picture, x, y) / 819.2;
    // The amount is halved, so the full vignette of 1.0 takes away at most half of the light.
    const double darkening = std::clamp((ratio - 92) / (135 - 92), 0.0, 1.0) * vignette / 2;
    // Grain comes first and darkening second, with a single rounding at the end. Rounding between
    // the steps would add an error of its own to the reference.
    auto channel = [&](int b, int grainLevel) {
        return static_cast<int>(std::lround(overlay(b, grainLevel, noise) * (1 - darkening)));
    };
    return argb(alphaOf(afterMatrix), channel(redOf(afterMatrix), redOf(s)),
                channel(greenOf(afterMatrix), greenOf(s)), channel(blueOf(afterMatrix), blueOf(s)));
}

// The grain pixels that may lie under picture pixel i at scale k: the one
// under its centre, or a neighbour where the centre falls within the drawing's
// sampling precision (1/8 pixel) of a grain pixel's edge.
std::vector<int> grainIndices(int i, double k, int size) {
    // Here k is the number of picture pixels per grain pixel. With k = 0.5 and i = 3 the centre
    // falls at 7.0, so the nudges give 6 and 7; with k = 1 and i = 5 it falls at 5.5 and gives
    // just 5.
    std::vector<int> out;
    for (double nudge : {-0.125, 0.0, 0.125}) {
        // The clamp keeps a nudge at either border from producing −1 or an index equal to size.
        const int index = std::clamp(static_cast<int>(std::floor((i + 0.5) / k + nudge)), 0, size - 1);
        if (std::find(out.begin(), out.end(), index) == out.end()) out.push_back(index);
    }
    return out;
}

// These properties are what the overlay depends on: equal channels keep the grain from tinting the
// picture, and an average near mid grey keeps it from changing the overall brightness.
TEST(ImageProcessing, NoisePictureIsAnOpaqueGrainAroundMidGrey) {
    EXPECT_TRUE(QFileInfo::exists(
        platform::AssetFolder::file(QString::fromLatin1(ImageProcessing::kNoisePicturePath))));
    const platform::Bitmap& grain = ImageProcessing::noisePicture();
    ASSERT_FALSE(grain.isEmpty());
    // Compares addresses, not pixels, so a second call that returned an equal copy would fail.
    EXPECT_EQ(&grain, &ImageProcessing::noisePicture()) << "decoded once and kept";
    double sum = 0;
    int distinct = 0;
    std::array<bool, 256> seen{};
    for (int y = 0; y < grain.height(); ++y) {
        for (int x = 0; x < grain.width(); ++x) {
            const std::uint32_t p = grain.getPixel32(x, y);
            ASSERT_EQ(alphaOf(p), 255);
            ASSERT_TRUE(redOf(p) == greenOf(p) && greenOf(p) == blueOf(p));
            sum += redOf(p);
            if (!seen[static_cast<std::size_t>(redOf(p))])
                ++distinct, seen[static_cast<std::size_t>(redOf(p))] = true;
        }
    }
    EXPECT_NEAR(sum / (grain.width() * grain.height()), 127.5, 3);
    // A flat grey picture would pass the average check above, so this also demands that the levels
    // vary.
    EXPECT_GE(distinct, 16);
}

struct VintageCase {
    const char* name;
    // A width or height of 0 stands for the grain picture's own size, which is known only once it
    // has been loaded.
    int width, height;
    // Age drives both contrast and saturation, vignette the darkening at the edge, and noise the
    // opacity of the grain overlay, where 0 turns it off.
    double age, vignette, noise;
};

std::ostream& operator<<(std::ostream& out, const VintageCase& c) {
    return out << c.name;
}

class Vintage : public testing::TestWithParam<VintageCase> {};

// The grain is sampled at scale max(W / noise width, H / noise height) from the
// top-left corner, so these sizes show it at scale 1, scaled down and scaled up.
TEST_P(Vintage, MatchesTheStepByStepDefinition) {
    const VintageCase& c = GetParam();
    const platform::Bitmap& grain = ImageProcessing::noisePicture();
    ASSERT_FALSE(grain.isEmpty());
    const int width = c.width > 0 ? c.width : grain.width();
    const int height = c.height > 0 ? c.height : grain.height();
    const Pixels input = noise(width * height, 5);
    Pixels opaque;
    // The reference mixes channels without regard to the picture's alpha, which is right only for
    // opaque pixels, so full alpha is forced.
    for (auto p : input)
        opaque.push_back(p | 0xFF000000u);
    platform::Bitmap picture = makeBitmap(width, height, opaque);
    ImageProcessing::vintage(picture, c.age, c.vignette, c.noise);

    platform::Bitmap afterMatrix = makeBitmap(width, height, opaque);
    // The order matters: contrast on green and blue comes first, and saturation then mixes the
    // changed channels. Red gets contrast 0, which gives the picture its colour shift.
    ChannelMatrix()
        .appendContrast(0, c.age, c.age)
        .appendSaturation(std::max(1 - c.age, 0.3))
        .apply(afterMatrix);
    // The larger of the two ratios is used for both directions, so the grain covers the whole
    // picture without being distorted and its surplus is cut off.
    const double k = std::max(double(width) / grain.width(), double(height) / grain.height());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t actual = picture.getPixel32(x, y);
            bool matched = false;
            for (int gy : grainIndices(y, k, grain.height())) {
                for (int gx : grainIndices(x, k, grain.width())) {
                    const std::uint32_t expected =
                        referenceGrainAndVignette(picture, x, y, afterMatrix.getPixel32(x, y),
                                                  grain.getPixel32(gx, gy), c.vignette, c.noise);
                    // One fitting candidate is enough. All three channels must match the same
                    // grain pixel, since each candidate is tested as a whole.
                    matched = matched || pixelNear(actual, expected, 1);
                }
            }
            // Stops at the first bad pixel; one wrong step would otherwise print a line for nearly
            // every pixel of the picture.
            ASSERT_TRUE(matched) << "pixel (" << x << ", " << y << ") is " << hex(actual)
                                 << ", beyond 1 of every grain pixel that can lie under it";
        }
    }
}

// The last row, 700 × 700, has corners 495 px out, beyond the end of the vignette at 433.7 px, so
// it reaches the full darkening of one half without any grain to blur the comparison.
INSTANTIATE_TEST_SUITE_P(Sizes, Vintage,
                         testing::Values(VintageCase{"the noise picture's own size", 0, 0, 0.15, 0.25, 0.45},
                                         VintageCase{"smaller: noise scaled down", 200, 90, 0.15, 0.25, 0.45},
                                         VintageCase{"wider: noise scaled up", 900, 60, 0.35, 0.5, 0.75},
                                         VintageCase{"no noise, strong vignette", 700, 700, 0.35, 1.0, 0}),
                         [](const testing::TestParamInfo<VintageCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(ImageProcessing, VintageWithoutNoiseOrVignetteIsTheOneMatrixPass) {
    // The matrix step alone, on the figures of its rows: grey Y becomes
    // (1.017715·Y − 2.267508, 1.145215·Y − 18.587508, the same for blue).
    platform::Bitmap picture = filled(8, 8, grey(100));
    ImageProcessing::vintage(picture, 0.15, 0, 0);
    // For grey 100 the formulas give 99.5 for red and 95.9 for green and blue; the tolerance of 1
    // covers either way of rounding 99.5.
    EXPECT_TRUE(pixelsNear(pixelsOf(picture), Pixels(64, rgb(99, 96, 96)), 8, 1));

    platform::Bitmap strong = filled(8, 8, grey(200));
    ImageProcessing::vintage(strong, 0.35, 0, 0);
    EXPECT_TRUE(pixelsNear(pixelsOf(strong), Pixels(64, rgb(207, 223, 223)), 8, 1));

    // Saturation stops falling at 0.3: age 0.9 gives S(0.3), not S(0.1).
    platform::Bitmap old = filled(8, 8, grey(200));
    ImageProcessing::vintage(old, 0.9, 0, 0);
    // With S(0.1) red would be about 246 instead of 236. The figure also shows that contrast and
    // saturation act as one matrix: green reaches 264.8 in between, and clamping it to 255 there
    // would lower red to about 230.
    EXPECT_TRUE(pixelsNear(pixelsOf(old), Pixels(64, rgb(236, 255, 255)), 8, 1));
}

TEST(ImageProcessing, VintageOnBadInputDoesNothing) {
    platform::Bitmap empty;
    ImageProcessing::vintage(empty);
    EXPECT_TRUE(empty.isEmpty());

    // Amounts that are not numbers append no adjustment and draw nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Unlike the comparison above, this one keeps the noise's own alpha values, so it also shows
    // that a pass without adjustments does not disturb them.
    const Pixels input = noise(30 * 20, 4);
    platform::Bitmap picture = makeBitmap(30, 20, input);
    ImageProcessing::vintage(picture, nan, nan, nan);
    EXPECT_EQ(pixelsOf(picture), withoutHiddenColour(input));
}

} // namespace
