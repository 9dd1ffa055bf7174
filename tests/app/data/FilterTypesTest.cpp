/*
 * Checks that a filter name picks the right image operation and that the operation gives the
 * expected pixels. Most tests fill a bitmap with one colour, run applyFilter on it in place and
 * compare the result with values worked out by formula or by hand, allowing for rounding. The
 * vintage filters are compared with direct calls to ImageProcessing instead. Because applyFilter
 * changes its argument, a test builds a new bitmap for each independent case.
 */
#include "app/data/FilterTypes.h"

#include "app/lib/utils/ImageProcessing.h"

#include "support/ImagingTestSupport.h"

#include <functional>

using app::FilterTypes;
using app::ImageProcessing;
using namespace imagingtest;

namespace {

// The text is what applyFilter matches on, and it does not follow from the constant's name:
// RED_POP holds "Green Pop", DEEP_PURPLE holds "Deep Blue" and GREEN_TINT holds "Deep Purple".
// Changing a text changes which operation a name selects.
TEST(FilterTypes, ConstantsHoldTheDisplayNames) {
    const std::pair<const QString&, const char*> names[] = {
        {FilterTypes::NORMAL, "Normal"},
        {FilterTypes::VINTAGE, "Vintage"},
        {FilterTypes::VINTAGE_STRONG, "Vintage Strong"},
        {FilterTypes::VIGNETTE, "Vignette"},
        {FilterTypes::VIGNETTE_STRONG, "Vignette Strong"},
        {FilterTypes::SEPIA, "Sepia"},
        {FilterTypes::LOW_SATURATION, "Low Saturation"},
        {FilterTypes::RED_POP, "Green Pop"},
        {FilterTypes::DARK_POP, "Dark Pop"},
        {FilterTypes::DEEP_PURPLE, "Deep Blue"},
        {FilterTypes::GREEN_TINT, "Deep Purple"},
        {FilterTypes::BLUE_POP, "Yellow Pop"},
    };
    for (const auto& [constant, text] : names)
        EXPECT_EQ(constant.toStdString(), text);
}

// What a grey pixel of level Y becomes under each filter, before clamping.
struct GreyCase {
    const char* filter;
    // Returns red, green and blue in that order. Values may lie outside 0 to 255, and clampedRgb
    // brings them back.
    std::function<std::array<double, 3>(double)> expected;
};

// Steepens contrast around 128, which stays put: 1.5 × 128 − 64 = 128. Darker levels fall and
// lighter ones rise, so 100 becomes 86 and 170 becomes 191.
double pop(double y) {
    return 1.5 * y - 64;
}

std::uint32_t clampedRgb(const std::array<double, 3>& c) {
    // Clamps before rounding, so −34 becomes 0 and 318.5 becomes 255.
    auto level = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
    return rgb(level(c[0]), level(c[1]), level(c[2]));
}

TEST(FilterTypes, EachNameRunsItsOwnOperationOnGrey) {
    const GreyCase cases[] = {
        {"Normal",
         [](double y) {
             return std::array{y, y, y};
         }},
        {"Sepia",
         [](double y) {
             return std::array{y + 30, y + 20, y};
         }},
        {"Low Saturation",
         [](double y) {
             return std::array{y, y, y};
         }},
        {"Green Pop",
         [](double y) {
             return std::array{pop(y), y, y};
         }},
        {"Dark Pop",
         [](double y) {
             return std::array{y, pop(y), pop(y)};
         }},
        {"Yellow Pop",
         [](double y) {
             return std::array{y, y, pop(y)};
         }},
        {"Deep Blue",
         [](double y) {
             return std::array{pop(y), pop(y), y};
         }},
        {"Deep Purple",
         [](double y) {
             return std::array{y, pop(y), y};
         }},
        // A 140 × 110 thumbnail lies wholly inside the vignettes' clear centre.
        {"Vignette",
         [](double y) {
             return std::array{y, y, y};
         }},
        {"Vignette Strong",
         [](double y) {
             return std::array{y, y, y};
         }},
    };
    for (const auto& c : cases) {
        // The levels cover both ends, where the pops and the sepia tone are clamped, the fixed
        // point 128 of the pops, and values on either side of it. Level 20 gives −34 before
        // clamping.
        for (int level : {0, 20, 100, 128, 170, 255}) {
            platform::Bitmap thumbnail = filled(140, 110, grey(level));
            FilterTypes::applyFilter(QString::fromLatin1(c.filter), thumbnail);
            const std::uint32_t expected = clampedRgb(c.expected(level));
            EXPECT_TRUE(pixelsNear(pixelsOf(thumbnail), Pixels(140 * 110, expected), 140, 1))
                << c.filter << " on grey " << level;
        }
    }
}

// Pure colours show the grey weights: full red gives 54, green 182 and blue 18 out of 255. Sepia
// on green therefore starts from 182 and gives 212, 202 and 182. Low Saturation keeps red above
// the other channels, which it could not do after a conversion to grey. Names are matched exactly,
// including case.
TEST(FilterTypes, GreyComesFirstExceptForLowSaturation) {
    struct ColourCase {
        QString filter;
        std::uint32_t input;
        std::uint32_t expected;
    };
    const ColourCase cases[] = {
        {FilterTypes::LOW_SATURATION, rgb(255, 0, 0), rgb(84, 46, 46)},
        {FilterTypes::NORMAL, rgb(255, 0, 0), grey(54)},
        {FilterTypes::NORMAL, rgb(0, 255, 0), grey(182)},
        // Unknown names, in any spelling or none at all, give plain greyscale.
        {QStringLiteral("normal"), rgb(0, 0, 255), grey(18)},
        {QStringLiteral("Low saturation"), rgb(255, 0, 0), grey(54)},
        {QString(), rgb(255, 0, 0), grey(54)},
        {QStringLiteral(""), rgb(0, 255, 0), grey(182)},
        // Green Pop on the extremes: red clamped from −64 and from 318.5.
        {FilterTypes::RED_POP, rgb(0, 0, 0), rgb(0, 0, 0)},
        {FilterTypes::RED_POP, rgb(255, 255, 255), rgb(255, 255, 255)},
        // Sepia of a colour: its grey first, then the tone.
        {FilterTypes::SEPIA, rgb(0, 255, 0), rgb(212, 202, 182)},
    };
    for (const auto& c : cases) {
        platform::Bitmap bitmap = filled(4, 3, c.input);
        FilterTypes::applyFilter(c.filter, bitmap);
        EXPECT_TRUE(pixelsNear(pixelsOf(bitmap), Pixels(12, c.expected), 4, 1))
            << '"' << c.filter.toStdString() << '"';
    }
}

TEST(FilterTypes, ApplyingTwiceRunsTheOperationTwice) {
    // Grey 200 → (236, 200, 200); its grey is 207.7, which the pop lifts to 247.5.
    platform::Bitmap bitmap = filled(2, 2, grey(200));
    FilterTypes::applyFilter(FilterTypes::RED_POP, bitmap);
    EXPECT_TRUE(pixelNear(bitmap.getPixel32(0, 0), rgb(236, 200, 200)));
    // The filter works on whatever the bitmap holds now and keeps no memory of the first run. To
    // switch filters, a caller has to start again from the unfiltered picture.
    FilterTypes::applyFilter(FilterTypes::RED_POP, bitmap);
    EXPECT_TRUE(pixelNear(bitmap.getPixel32(1, 1), rgb(248, 208, 208)));
}

TEST(FilterTypes, VignettesDarkenLargePictures) {
    // 1000 × 1000: the corners are 707 px from the centre.
    platform::Bitmap soft = filled(1000, 1000, grey(200));
    FilterTypes::applyFilter(FilterTypes::VIGNETTE, soft);
    // The corner pixel's centre is 499.5 px from the middle on both axes, about 706.4 px in a
    // straight line. Scaled by 255 / 819.2 that is 219.9; less 50 and divided by 205 it is 0.829,
    // and half of that is an alpha of 0.414. Grey 200 thus darkens to 117.
    const double softAlpha = std::clamp((255 * std::hypot(499.5, 499.5) / 819.2 - 50) / 205, 0.0, 1.0) * 0.5;
    EXPECT_TRUE(pixelNear(soft.getPixel32(0, 0), grey(static_cast<int>(std::lround(200 * (1 - softAlpha))))));
    // Compared exactly: near the middle the alpha is clamped to 0, so the pixel must not change at
    // all.
    EXPECT_EQ(soft.getPixel32(500, 500), grey(200));

    platform::Bitmap strong = filled(1000, 1000, grey(200));
    FilterTypes::applyFilter(FilterTypes::VIGNETTE_STRONG, strong);
    EXPECT_TRUE(pixelNear(strong.getPixel32(0, 0), grey(0)));
    EXPECT_EQ(strong.getPixel32(500, 500), grey(200));
}

TEST(FilterTypes, VintageNamesRunTheirOwnStrengths) {
    struct VintageCase {
        QString filter;
        double age, vignette, noise;
    };
    const VintageCase cases[] = {
        {FilterTypes::VINTAGE, 0.15, 0.25, 0.45},
        {FilterTypes::VINTAGE_STRONG, 0.35, 0.5, 0.75},
    };
    const Pixels input = noise(700 * 500, 9);
    for (const auto& c : cases) {
        platform::Bitmap filtered = makeBitmap(700, 500, input, false);
        FilterTypes::applyFilter(c.filter, filtered);

        platform::Bitmap expected = makeBitmap(700, 500, input, false);
        // Grey has to come first here because applyFilter does the same before its vintage step.
        // In the other order the pixels would differ.
        ImageProcessing::blackAndWhite(expected, expected);
        ImageProcessing::vintage(expected, c.age, c.vignette, c.noise);
        // Exact equality also requires the added noise to be repeatable: two runs with the same
        // input and strengths must give the same pixels.
        EXPECT_EQ(pixelsOf(filtered), pixelsOf(expected)) << c.filter.toStdString();
    }
}

TEST(FilterTypes, EmptyBitmapIsLeftAlone) {
    platform::Bitmap empty;
    // Includes a name that matches no filter, so the greyscale fallback has to cope with a bitmap
    // without pixels as well.
    for (const QString& name : {FilterTypes::NORMAL, FilterTypes::VINTAGE, FilterTypes::VIGNETTE_STRONG,
                                FilterTypes::LOW_SATURATION, QStringLiteral("nonsense")})
        FilterTypes::applyFilter(name, empty);
    EXPECT_TRUE(empty.isEmpty());
}

} // namespace
