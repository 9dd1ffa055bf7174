/*
 * Checks applyColorMatrix against a plain double-precision version of the same sum. A table of
 * matrices covers the arithmetic within one step per channel, while integer matrices must match
 * exactly, which lets the clipping and overlap tests compare exactly too. The clipping table holds
 * hand-written target rectangles and source origins, so it does not depend on the library's own
 * clipping. The remaining tests cover NaN weights, opaque and empty bitmaps, and the version
 * change after a write.
 */
#include "platform/raster/ColorMatrix.h"

#include "support/ImagingTestSupport.h"

#include <cmath>

using namespace platform;
using namespace imagingtest;

namespace {

// The definition, in doubles: each output channel is the weighted sum of the
// unpremultiplied inputs plus the offset, rounded and clamped.
std::uint32_t referencePixel(std::uint32_t p, const ColorMatrixValues& m) {
    // Matrix rows and columns run red, green, blue, alpha, while channel() counts up from blue at
    // 0, hence the 2, 1, 0, 3.
    const double in[4] = {double(channel(p, 2)), double(channel(p, 1)), double(channel(p, 0)),
                          double(channel(p, 3))};
    int out[4];
    for (int row = 0; row < 4; ++row) {
        // The fifth entry of a row is its offset, in channel steps from 0 to 255, not as a
        // fraction.
        double v = m[row * 5 + 4];
        for (int column = 0; column < 4; ++column)
            v += m[row * 5 + column] * in[column];
        // Clamping first keeps the value in a byte's range however large the weights are.
        out[row] = static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0)));
    }
    return argb(out[3], out[0], out[1], out[2]);
}

Pixels reference(const Pixels& in, const ColorMatrixValues& m) {
    Pixels out;
    for (auto p : in)
        out.push_back(referencePixel(p, m));
    return out;
}

ColorMatrixValues saturation(double s) {
    // The three weights add up to 1, so each colour row sums to i + s = 1 and greys keep their
    // value at any s. With s = 0 the rows are equal and the result is grey; s = 1 gives the
    // identity; s = 2 gives red weights of about 1.787, -0.715 and -0.072.
    const double wr = 0.212671, wg = 0.71516, wb = 0.072169, i = 1 - s;
    return {float(i * wr + s),
            float(i * wg),
            float(i * wb),
            0,
            0, //
            float(i * wr),
            float(i * wg + s),
            float(i * wb),
            0,
            0, //
            float(i * wr),
            float(i * wg),
            float(i * wb + s),
            0,
            0, //
            0,
            0,
            0,
            1,
            0};
}

struct MatrixCase {
    const char* name;
    ColorMatrixValues matrix;
};

void PrintTo(const MatrixCase& c, std::ostream* out) {
    *out << c.name;
}

class ColorMatrixCases : public testing::TestWithParam<MatrixCase> {};

TEST_P(ColorMatrixCases, MatchesTheDefinitionWithinOne) {
    // 67 pixels: one full chunk of the kernel and a ragged tail.
    const Pixels in = noise(67 * 3, 7);
    // This overload works in place, so the expected pixels are computed from the untouched input
    // vector.
    Bitmap bitmap = makeBitmap(67, 3, in);
    applyColorMatrix(bitmap, GetParam().matrix);
    EXPECT_TRUE(visiblePixelsNear(pixelsOf(bitmap), reference(in, GetParam().matrix), 67, 1));
}

// Cases are chosen for what they stress. In "clampsHighAndLow", red 100 becomes 300 and is cut to
// 255, while green 200 becomes -145 and is cut to 0. In "largeWeights", big terms nearly cancel:
// red 100 and green 100 give 2000 - 1950 = 50, so a small error in a weight shows up many times
// larger.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorMatrixCases,
    testing::Values(
        MatrixCase{"identity", kIdentityColorMatrix},
        MatrixCase{"offsets", {1, 0, 0, 0, 40, 0, 1, 0, 0, -30.5f, 0, 0, 1, 0, 0.25f, 0, 0, 0, 1, -10}},
        MatrixCase{"clampsHighAndLow", {3, 0, 0, 0, 0, 0, -2, 0, 0, 255, 0, 0, 1.5f, 0, -64, 0, 0, 0, 1, 0}},
        MatrixCase{"greyByLuminance", saturation(0)}, MatrixCase{"doubleSaturation", saturation(2)},
        MatrixCase{"alphaFromRed", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0}},
        MatrixCase{"alphaWeighsIntoColour",
                   {0.5f, 0, 0, 0.5f, 0, 0, 1, 0, -0.25f, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.5f, 64}},
        MatrixCase{"swapRedBlue", {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        MatrixCase{"invert", {-1, 0, 0, 0, 255, 0, -1, 0, 0, 255, 0, 0, -1, 0, 255, 0, 0, 0, -1, 255}},
        MatrixCase{"largeWeights", {20, -19.5f, 0, 0, 0, 0, 11, -10, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColorMatrix, IntegerMatricesAreExact) {
    const Pixels in = noise(64, 3);
    // Red becomes green + 5, green becomes red - 5 and blue becomes 2 × blue - 100. All sums are
    // whole numbers, so there is no rounding to excuse a difference of one.
    const ColorMatrixValues m = {0, 1, 0, 0, 5, 1, 0, 0, 0, -5, 0, 0, 2, 0, -100, 0, 0, 0, 1, 0};
    Bitmap bitmap = makeBitmap(8, 8, in);
    applyColorMatrix(bitmap, m);
    EXPECT_EQ(pixelsOf(bitmap), reference(in, m));
}

TEST(ColorMatrix, NanWeightsCountAsZero) {
    Bitmap bitmap = filled(2, 1, argb(255, 100, 50, 25));
    ColorMatrixValues m = kIdentityColorMatrix;
    // Indexes 1 and 4 are red's green weight and red's offset. Counted as zero, they leave the
    // identity matrix, so red has to stay 100.
    m[1] = std::nanf("");
    m[4] = std::nanf("");
    applyColorMatrix(bitmap, m);
    EXPECT_EQ(bitmap.getPixel32(1, 0), argb(255, 100, 50, 25));
}

TEST(ColorMatrix, OpaqueBitmapsReadAndKeepFullAlpha) {
    // Alpha row says "alpha = 0"; the opaque target ignores it. Red row reads alpha (255).
    const ColorMatrixValues m = {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    // The last argument makes the bitmap opaque, without an alpha channel of its own.
    Bitmap opaque = filled(3, 2, argb(255, 10, 20, 30), false);
    applyColorMatrix(opaque, m);
    EXPECT_EQ(opaque.getPixel32(2, 1), argb(255, 255, 20, 30));
}

// One placement of the source over the target, with the outcome worked out by hand.
// expectedSourceOrigin is the source pixel that lands on the top-left corner of expectedWritten;
// it goes unused when that rectangle is empty.
struct ClipCase {
    const char* name;
    QRect sourceRect;
    QPoint targetPoint;
    QRect expectedWritten; // in the target
    QPoint expectedSourceOrigin;
};

void PrintTo(const ClipCase& c, std::ostream* out) {
    *out << c.name;
}

class ColorMatrixClipping : public testing::TestWithParam<ClipCase> {};

// A 6 × 5 source into a 4 × 4 target through "invert": every written pixel is
// the inverse of the source pixel it came from; the rest of the target stays.
TEST_P(ColorMatrixClipping, WritesOnlyTheClippedRegion) {
    const auto& c = GetParam();
    const Pixels in = noise(30, 11);
    const Bitmap source = makeBitmap(6, 5, in);
    Bitmap target = filled(4, 4, 0x12345678u);
    // Unlike the table's "invert", this one keeps alpha. The weights are whole numbers, so the
    // comparison below can be exact.
    const ColorMatrixValues invert = {-1, 0, 0, 0, 255, 0, -1, 0, 0, 255, 0, 0, -1, 0, 255, 0, 0, 0, 1, 0};
    applyColorMatrix(source, c.sourceRect, target, c.targetPoint, invert);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint32_t expected = 0x12345678u;
            if (c.expectedWritten.contains(x, y)) {
                // Walks from the written corner back to the source. In "negativeTargetPoint",
                // target (2, 1) comes from source (3, 2) + (2, 1) = (5, 3), which is index 3 × 6 +
                // 5 = 23.
                const QPoint from = c.expectedSourceOrigin + QPoint(x, y) - c.expectedWritten.topLeft();
                expected = referencePixel(in[static_cast<std::size_t>(from.y() * 6 + from.x())], invert);
            }
            EXPECT_EQ(target.getPixel32(x, y), expected) << c.name << " at " << x << ", " << y;
        }
}

// Cutting the source on the left or top also moves the target corner. In
// "sourceRectPartlyOutside", the two columns left of the source are dropped, so source (0, 3)
// lands at target (2, 0), and only two of the three remaining columns fit. "farAwayPoint" lies
// close to the limits of int, where careless sums could wrap around into the target.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorMatrixClipping,
    testing::Values(
        ClipCase{"inside", QRect(1, 1, 2, 2), QPoint(1, 0), QRect(1, 0, 2, 2), QPoint(1, 1)},
        ClipCase{"sourceLargerThanTarget", QRect(0, 0, 6, 5), QPoint(0, 0), QRect(0, 0, 4, 4), QPoint(0, 0)},
        ClipCase{"negativeTargetPoint", QRect(0, 0, 6, 5), QPoint(-3, -2), QRect(0, 0, 3, 3), QPoint(3, 2)},
        ClipCase{"sourceRectPartlyOutside", QRect(-2, 3, 5, 5), QPoint(0, 0), QRect(2, 0, 2, 2),
                 QPoint(0, 3)},
        ClipCase{"targetPointNearTheEdge", QRect(0, 0, 6, 5), QPoint(3, 3), QRect(3, 3, 1, 1), QPoint(0, 0)},
        ClipCase{"entirelyOutsideTarget", QRect(0, 0, 6, 5), QPoint(4, 0), QRect(), QPoint()},
        ClipCase{"entirelyOutsideSource", QRect(6, 0, 3, 3), QPoint(0, 0), QRect(), QPoint()},
        ClipCase{"emptyRect", QRect(1, 1, 0, 3), QPoint(0, 0), QRect(), QPoint()},
        ClipCase{"farAwayPoint", QRect(0, 0, 6, 5), QPoint(2147483000, -2147483000), QRect(), QPoint()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColorMatrix, ZeroSizeBitmapsAreLeftAlone) {
    Bitmap empty;
    Bitmap target = filled(2, 2, 0xFF00FF00u);
    // The empty bitmap is used once as the source and once as the target. Neither call may write
    // to the other bitmap.
    applyColorMatrix(empty, QRect(0, 0, 5, 5), target, QPoint(0, 0), kIdentityColorMatrix);
    applyColorMatrix(target, QRect(0, 0, 2, 2), empty, QPoint(0, 0), kIdentityColorMatrix);
    EXPECT_EQ(target.getPixel32(1, 1), 0xFF00FF00u);
    EXPECT_TRUE(empty.isEmpty());
}

// Within one bitmap the result is as if the whole source were read first.
TEST(ColorMatrix, OverlappingRegionsInOneBitmapReadTheOriginal) {
    // Adding one reveals the order of reads and writes: a pixel read after it was already written
    // would come out two higher than the original.
    const ColorMatrixValues addOne = {1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0};
    // The shifts go in every direction, because a fixed scan order would pass for some and fail
    // for others. Going left to right with shift (1, 0), each pixel would read the neighbour that
    // was just overwritten.
    for (QPoint shift :
         {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1), QPoint(2, 1), QPoint(-1, -2)}) {
        const Pixels in = noise(70 * 4, 5, true);
        Bitmap bitmap = makeBitmap(70, 4, in);
        applyColorMatrix(bitmap, bitmap.rect(), bitmap, shift, addOne);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 70; ++x) {
                const int sx = x - shift.x(), sy = y - shift.y();
                // Pixels whose source would fall outside the bitmap form the uncovered border and
                // must keep their old value.
                const bool written = sx >= 0 && sy >= 0 && sx < 70 && sy < 4;
                const std::uint32_t original = in[static_cast<std::size_t>(y * 70 + x)];
                const std::uint32_t expected =
                    written ? referencePixel(in[static_cast<std::size_t>(sy * 70 + sx)], addOne) : original;
                ASSERT_EQ(bitmap.getPixel32(x, y), expected)
                    << "shift " << shift.x() << "," << shift.y() << " at " << x << "," << y;
            }
    }
}

TEST(ColorMatrix, ChangesTheTargetVersion) {
    Bitmap bitmap = filled(2, 2, 0xFF808080u);
    const auto before = bitmap.version();
    // The identity matrix leaves the pixels as they are, yet the write still has to count as a
    // change.
    applyColorMatrix(bitmap, kIdentityColorMatrix);
    EXPECT_NE(bitmap.version(), before);
}

} // namespace
