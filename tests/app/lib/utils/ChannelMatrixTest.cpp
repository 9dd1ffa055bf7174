/*
 * Checks a 4 by 5 colour matrix: the rows for red, green, blue and alpha hold four factors for the
 * input channels and, in the fifth column, an offset in levels of 0 to 255. A parameterised test
 * compares the matrix built by the append calls with tabulated rows. The tests after it check that
 * chaining multiplies in the right order, and that apply() turns pixels into the values the matrix
 * promises, in place or from one bitmap into another of a different size.
 */
#include "app/lib/utils/ChannelMatrix.h"

#include "support/ImagingTestSupport.h"

#include <functional>
#include <limits>

using app::ChannelMatrix;
using namespace imagingtest;

namespace {

using Row = std::array<double, 5>;

constexpr Row kRedIdentity = {1, 0, 0, 0, 0};
constexpr Row kGreenIdentity = {0, 1, 0, 0, 0};
constexpr Row kBlueIdentity = {0, 0, 1, 0, 0};
constexpr Row kAlphaIdentity = {0, 0, 0, 1, 0};

// The weights add up to 1, so grey stays grey at any saturation. Saturation s scales them by 1 - s
// and adds s on the diagonal: for 0.15 the red row starts with 0.212671 * 0.85 + 0.15 = 0.33077,
// and the green and blue rows start with 0.18077.
constexpr double wR = 0.212671, wG = 0.71516, wB = 0.072169;

// One matrix and the rows it must have. Contrast c on a channel gives the factor 1 + c and the
// offset -128 * c, so level 128 stays put: 0.5 gives 1.5 and -64, and -1 gives 0 and 128, which
// sends each input to the same middle level.
struct MatrixCase {
    const char* name;
    // A function rather than a ready matrix, so the code under test runs inside the test and not
    // while the cases are registered.
    std::function<ChannelMatrix()> make;
    std::array<Row, 4> rows;
    // 0 demands exact equality, which suits cases where no arithmetic should have touched the
    // identity.
    double tolerance;
};

std::ostream& operator<<(std::ostream& out, const MatrixCase& c) {
    return out << c.name;
}

class ChannelMatrixRows : public testing::TestWithParam<MatrixCase> {};

TEST_P(ChannelMatrixRows, MatchTheirDefinition) {
    const MatrixCase& c = GetParam();
    const ChannelMatrix m = c.make();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column)
            EXPECT_NEAR(m.at(row, column),
                        c.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)], c.tolerance)
                << "row " << row << ", column " << column;
}

// The figures quoted with six decimals are checked to that precision; the
// exact ones tightly.
INSTANTIATE_TEST_SUITE_P(
    Adjustments, ChannelMatrixRows,
    testing::Values(
        MatrixCase{"identity",
                   [] { return ChannelMatrix(); },
                   {kRedIdentity, kGreenIdentity, kBlueIdentity, kAlphaIdentity},
                   0},
        MatrixCase{"S(0.15)",
                   [] { return ChannelMatrix().appendSaturation(0.15); },
                   {Row{0.33077, 0.607886, 0.061344, 0, 0}, Row{0.18077, 0.757886, 0.061344, 0, 0},
                    Row{0.18077, 0.607886, 0.211344, 0, 0}, kAlphaIdentity},
                   1e-6},
        MatrixCase{"S(0) is the luminance",
                   [] { return ChannelMatrix().appendSaturation(0); },
                   {Row{wR, wG, wB, 0, 0}, Row{wR, wG, wB, 0, 0}, Row{wR, wG, wB, 0, 0}, kAlphaIdentity},
                   1e-12},
        MatrixCase{"S(1) is the identity",
                   [] { return ChannelMatrix().appendSaturation(1); },
                   {kRedIdentity, kGreenIdentity, kBlueIdentity, kAlphaIdentity},
                   1e-12},
        MatrixCase{"C(0.5, 0, 0)",
                   [] { return ChannelMatrix().appendContrast(0.5, 0, 0); },
                   {Row{1.5, 0, 0, 0, -64}, kGreenIdentity, kBlueIdentity, kAlphaIdentity},
                   1e-12},
        MatrixCase{"C(-1, 0.25, 1)",
                   [] { return ChannelMatrix().appendContrast(-1, 0.25, 1); },
                   {Row{0, 0, 0, 0, 128}, Row{0, 1.25, 0, 0, -32}, Row{0, 0, 2, 0, -128}, kAlphaIdentity},
                   1e-12},
        MatrixCase{"H(0)",
                   [] { return ChannelMatrix().appendHue(0); },
                   {kRedIdentity, kGreenIdentity, kBlueIdentity, kAlphaIdentity},
                   1e-12},
        MatrixCase{"H(360)",
                   [] { return ChannelMatrix().appendHue(360); },
                   {kRedIdentity, kGreenIdentity, kBlueIdentity, kAlphaIdentity},
                   1e-12},
        // At 90° the cosine vanishes, so the fixed green-row constants and the
        // sine terms stand out on their own.
        MatrixCase{"H(90)",
                   [] { return ChannelMatrix().appendHue(90); },
                   {Row{0, 0, 1, 0, 0}, Row{wR + 0.143, wG + 0.14, wB - 0.283, 0, 0},
                    Row{wR - 0.787329, 2 * wG, 2 * wB, 0, 0}, kAlphaIdentity},
                   1e-12},
        MatrixCase{"colour layer at (0.5, 0)",
                   [] { return ChannelMatrix::colorLayer(0.5, 0); },
                   {kRedIdentity, kGreenIdentity, kBlueIdentity, kAlphaIdentity},
                   1e-12},
        MatrixCase{"colour layer at (0.5, 1)",
                   [] { return ChannelMatrix::colorLayer(0.5, 1); },
                   {kRedIdentity, kGreenIdentity, kBlueIdentity, kAlphaIdentity},
                   1e-12},
        MatrixCase{"vintage, age 0.15",
                   [] { return ChannelMatrix().appendContrast(0, 0.15, 0.15).appendSaturation(0.85); },
                   {Row{0.881901, 0.123365, 0.012449, 0, -2.267508},
                    Row{0.031901, 1.100865, 0.012449, 0, -18.587508},
                    Row{0.031901, 0.123365, 0.989949, 0, -18.587508}, kAlphaIdentity},
                   1e-6},
        MatrixCase{"vintage, age 0.35",
                   [] { return ChannelMatrix().appendContrast(0, 0.35, 0.35).appendSaturation(0.65); },
                   {Row{0.724435, 0.337913, 0.0341, 0, -12.345319},
                    Row{0.074435, 1.215413, 0.0341, 0, -41.465319},
                    Row{0.074435, 0.337913, 0.9116, 0, -41.465319}, kAlphaIdentity},
                   1e-6},
        // Non-finite amounts change nothing.
        MatrixCase{"S(NaN)",
                   [] { return ChannelMatrix().appendSaturation(std::numeric_limits<double>::quiet_NaN()); },
                   {kRedIdentity, kGreenIdentity, kBlueIdentity, kAlphaIdentity},
                   0},
        MatrixCase{"C(inf, 0, 0) after C(0.5, 0, 0)",
                   [] {
                       // The infinite amount for red must leave the whole matrix as it was, so the
                       // factor 1.5 and offset -64 of the first contrast are still there.
                       return ChannelMatrix().appendContrast(0.5, 0, 0).appendContrast(
                           std::numeric_limits<double>::infinity(), 0, 0);
                   },
                   {Row{1.5, 0, 0, 0, -64}, kGreenIdentity, kBlueIdentity, kAlphaIdentity},
                   1e-12},
        MatrixCase{"H(NaN)",
                   [] { return ChannelMatrix().appendHue(std::numeric_limits<double>::quiet_NaN()); },
                   {kRedIdentity, kGreenIdentity, kBlueIdentity, kAlphaIdentity},
                   0}),
    [](const testing::TestParamInfo<MatrixCase>& info) { return "case" + std::to_string(info.index); });

TEST(ChannelMatrix, AppendsTheLaterAdjustmentOnTheLeft) {
    // Hue then saturation differs from saturation then hue: the product must be
    // next · current, element by element.
    const ChannelMatrix hue = ChannelMatrix().appendHue(40);
    const ChannelMatrix saturation = ChannelMatrix().appendSaturation(1.7);
    const ChannelMatrix chained = ChannelMatrix().appendHue(40).appendSaturation(1.7);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 5; ++j) {
            // A 4 by 5 matrix stands for a 5 by 5 one whose last row is 0, 0, 0, 0, 1. That row
            // adds the later matrix's own offset to the fifth column and nothing to the others.
            double expected = j == 4 ? saturation.at(i, 4) : 0.0;
            for (int k = 0; k < 4; ++k)
                expected += saturation.at(i, k) * hue.at(k, j);
            EXPECT_NEAR(chained.at(i, j), expected, 1e-12) << i << ", " << j;
        }
    }
    // Guards against inputs that happen to commute, for which the order checked above would prove
    // nothing.
    EXPECT_NE(chained, ChannelMatrix().appendSaturation(1.7).appendHue(40));
}

TEST(ChannelMatrix, AppliesWithinOneLevelAndLeavesAlphaAlone) {
    // Alphas across the range, with colours that clamp at both ends under a
    // strong saturation and a hue turn.
    const int width = 64, height = 4;
    const Pixels input = noise(width * height, 7);
    platform::Bitmap bitmap = makeBitmap(width, height, input);
    const ChannelMatrix matrix = ChannelMatrix::colorLayer(0.9, 0.3);
    matrix.apply(bitmap);

    Pixels expected;
    // The reference takes the coefficients from the matrix itself, so this checks apply() and not
    // the values colorLayer() chose.
    for (auto p : input)
        expected.push_back(referenceMatrixPixel(p, matrix.values()));
    const Pixels actual = pixelsOf(bitmap);
    EXPECT_TRUE(pixelsNear(actual, expected, width, 1));
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(alphaOf(actual[i]), alphaOf(input[i])) << "pixel " << i;
}

TEST(ChannelMatrix, ReadsTheSourceOverTheTargetRectangle) {
    // Red becomes 255 - red, while green, blue and alpha pass through. The results are whole
    // numbers, so the comparisons below use a tolerance of 0.
    const ChannelMatrix invertRed =
        ChannelMatrix::fromRows({-1, 0, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
    const Pixels sourcePixels = {rgb(10, 1, 2), rgb(20, 3, 4), rgb(30, 5, 6), rgb(40, 7, 8)};
    const platform::Bitmap source = makeBitmap(2, 2, sourcePixels);

    // A target larger than the source: the part beyond the source keeps its pixels.
    platform::Bitmap larger = filled(3, 3, rgb(9, 9, 9));
    // The source covers the upper left 2 by 2 pixels; the third column and the third row keep 9,
    // 9, 9.
    invertRed.apply(source, larger);
    EXPECT_TRUE(pixelsNear(pixelsOf(larger),
                           {rgb(245, 1, 2), rgb(235, 3, 4), rgb(9, 9, 9), rgb(225, 5, 6), rgb(215, 7, 8),
                            rgb(9, 9, 9), rgb(9, 9, 9), rgb(9, 9, 9), rgb(9, 9, 9)},
                           3, 0));

    // A target smaller than the source: its rectangle of the source, from the
    // top-left corner.
    platform::Bitmap smaller = filled(1, 2, 0);
    // The target is one pixel wide, so it takes the left column, red 10 and 30, which become 245
    // and 225.
    invertRed.apply(source, smaller);
    EXPECT_TRUE(pixelsNear(pixelsOf(smaller), {rgb(245, 1, 2), rgb(225, 5, 6)}, 1, 0));

    // Empty bitmaps on either side: nothing happens, nothing breaks.
    platform::Bitmap empty;
    platform::Bitmap untouched = filled(2, 1, rgb(1, 2, 3));
    invertRed.apply(empty, untouched);
    EXPECT_TRUE(pixelsNear(pixelsOf(untouched), {rgb(1, 2, 3), rgb(1, 2, 3)}, 2, 0));
    invertRed.apply(source, empty);
    // The empty target is not resized to fit the source.
    EXPECT_TRUE(empty.isEmpty());
}

} // namespace
