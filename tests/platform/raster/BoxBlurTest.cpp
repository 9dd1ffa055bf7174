#include "platform/raster/BoxBlur.h"

#include "platform/raster/PixelCopy.h"
#include "platform/raster/Shadow.h"
#include "platform/raster/detail/BoxBlurBands.h"
#include "platform/raster/detail/SimdSupport.h"

#include "support/ImagingTestSupport.h"

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace platform;
using namespace imagingtest;

namespace {

// Blurs premultiplied doubles with clamped edges, then divides alpha out.
Pixels referenceBlur(const Pixels& in, int width, int height, double blurX, double blurY) {
    std::vector<double> plane(in.size() * 4), pass(in.size() * 4);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double a = channel(in[i], 3) / 255.0;
        for (int c = 0; c < 3; ++c)
            plane[i * 4 + c] = channel(in[i], c) * a;
        plane[i * 4 + 3] = channel(in[i], 3);
    }
    auto at = [&](const std::vector<double>& p, int x, int y, int c) {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return p[static_cast<std::size_t>((y * width + x) * 4 + c)];
    };
    int reachX = 0, reachY = 0;
    const auto wx = boxWeights(blurX, width, reachX);
    const auto wy = boxWeights(blurY, height, reachY);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) {
                double v = 0;
                for (int d = -reachY; d <= reachY; ++d)
                    v += wy[std::size_t(d + reachY)] * at(plane, x, y + d, c);
                pass[static_cast<std::size_t>((y * width + x) * 4 + c)] = v;
            }
    Pixels out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v[4] = {};
            for (int c = 0; c < 4; ++c)
                for (int d = -reachX; d <= reachX; ++d)
                    v[c] += wx[std::size_t(d + reachX)] * at(pass, x + d, y, c);
            const int a = static_cast<int>(std::lround(v[3]));
            auto colour = [&](int c) {
                return a == 0 ? 0 : static_cast<int>(std::lround(v[c] * 255.0 / v[3]));
            };
            out.push_back(a == 0 ? 0u : argb(a, colour(2), colour(1), colour(0)));
        }
    return out;
}

struct BlurCase {
    const char* name;
    int width, height;
    Pixels pixels;
    float blurX, blurY;
};

void PrintTo(const BlurCase& c, std::ostream* out) {
    *out << c.name;
}

Pixels stepEdge(int width, int height) {
    Pixels p;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.push_back(x < width / 2 ? 0xFF000000u : 0xFFFFFFFFu);
    return p;
}

Pixels singlePixel(int side, std::uint32_t background, std::uint32_t dot) {
    Pixels p(static_cast<std::size_t>(side * side), background);
    p[static_cast<std::size_t>(side / 2 * side + side / 2)] = dot;
    return p;
}

class BoxBlurCases : public testing::TestWithParam<BlurCase> {};

TEST_P(BoxBlurCases, MatchesTheReferenceWithinOne) {
    const auto& c = GetParam();
    Bitmap bitmap = makeBitmap(c.width, c.height, c.pixels);
    ASSERT_TRUE(applyBoxBlur(bitmap, c.blurX, c.blurY).ok());
    EXPECT_TRUE(visiblePixelsNear(pixelsOf(bitmap),
                                  referenceBlur(c.pixels, c.width, c.height, c.blurX, c.blurY), c.width, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoxBlurCases,
    testing::Values(BlurCase{"stepEdgeAmount2", 16, 2, stepEdge(16, 2), 2, 0},
                    BlurCase{"stepEdgeAmount3", 16, 2, stepEdge(16, 2), 3, 0},
                    BlurCase{"stepEdgeAmount4", 16, 2, stepEdge(16, 2), 4, 0},
                    BlurCase{"stepEdgeAmount5_5", 16, 2, stepEdge(16, 2), 5.5f, 0},
                    BlurCase{"stepEdgeAmount9", 16, 2, stepEdge(16, 2), 9, 0},
                    BlurCase{"pixelAmount2", 15, 15, singlePixel(15, 0xFF000000u, 0xFFFFFFFFu), 2, 2},
                    BlurCase{"pixelAmount3", 15, 15, singlePixel(15, 0xFF000000u, 0xFFFFFFFFu), 3, 3},
                    BlurCase{"pixelAmount6x1", 15, 15, singlePixel(15, 0xFF000000u, 0xFFFFFFFFu), 6, 1},
                    BlurCase{"pixelAmount1x7", 15, 15, singlePixel(15, 0xFF000000u, 0xFFFFFFFFu), 0, 7},
                    BlurCase{"pixelAmountFractional", 15, 15, singlePixel(15, 0xFF000000u, 0xFFFFFFFFu), 7.3f,
                             2.6f},
                    BlurCase{"transparentPixel", 15, 15, singlePixel(15, 0u, 0xFFFF8000u), 4, 4},
                    BlurCase{"noiseSmall", 9, 7, noise(63, 1), 2, 3},
                    BlurCase{"noiseWide", 40, 6, noise(240, 2), 11, 4.5f},
                    BlurCase{"noiseWiderThanPicture", 6, 5, noise(30, 3), 13, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// Edge clamping: on a uniform opaque picture every pixel, the border included,
// keeps its value exactly at any amount.
TEST(BoxBlur, UniformOpaquePictureStaysExactlyUniform) {
    for (float amount : {2.0f, 8.0f, 24.0f, 60.0f, 1.0e6f}) {
        for (bool transparentFormat : {true, false}) {
            Bitmap bitmap = filled(37, 23, 0xFF3C78B4u, transparentFormat);
            ASSERT_TRUE(applyBoxBlur(bitmap, amount, amount).ok());
            for (auto p : pixelsOf(bitmap))
                ASSERT_EQ(p, 0xFF3C78B4u) << "amount " << amount;
        }
    }
}

TEST(BoxBlur, UniformTranslucentPictureStaysUniform) {
    Bitmap bitmap = filled(20, 10, 0x4D6496C8u);
    ASSERT_TRUE(applyBoxBlur(bitmap, 5, 5).ok());
    for (auto p : pixelsOf(bitmap))
        ASSERT_EQ(p, 0x4D6496C8u);
}

// Premultiplied blurring: an opaque red square on transparent black spreads
// its coverage, never black into its colour.
TEST(BoxBlur, TransparentSurroundDoesNotDarkenColours) {
    Pixels in(20 * 20, 0u);
    for (int y = 6; y < 14; ++y)
        for (int x = 6; x < 14; ++x)
            in[static_cast<std::size_t>(y * 20 + x)] = 0xFFFF0000u;
    Bitmap bitmap = makeBitmap(20, 20, in);
    ASSERT_TRUE(applyBoxBlur(bitmap, 9, 9).ok());
    int partial = 0;
    for (auto p : pixelsOf(bitmap)) {
        if (channel(p, 3) == 0) continue;
        EXPECT_EQ(p & 0x00FFFFFFu, 0x00FF0000u) << hex(p);
        partial += channel(p, 3) < 255;
    }
    EXPECT_GT(partial, 100);
}

TEST(BoxBlur, AmountsBelowOneCopy) {
    const Pixels in = noise(12 * 5, 4);
    for (float amount : {0.0f, 0.99f, -5.0f, std::nanf("")}) {
        const Bitmap source = makeBitmap(12, 5, in);
        Bitmap target = filled(12, 5, 0u);
        ASSERT_TRUE(applyBoxBlur(source, source.rect(), target, QPoint(0, 0), amount, amount).ok());
        EXPECT_EQ(pixelsOf(target), in) << amount;
    }
}

TEST(BoxBlur, HugeAmountsAreCutToThePicture) {
    const Pixels in = noise(9 * 4, 8);
    Bitmap huge = makeBitmap(9, 4, in);
    Bitmap exact = makeBitmap(9, 4, in);
    ASSERT_TRUE(applyBoxBlur(huge, 1.0e9f, 1.0e9f).ok());
    ASSERT_TRUE(applyBoxBlur(exact, 9, 4).ok());
    EXPECT_EQ(pixelsOf(huge), pixelsOf(exact));
}

TEST(BoxBlur, InPlaceEqualsIntoAnotherBitmap) {
    const Pixels in = noise(30 * 20, 9);
    for (bool opaque : {true, false}) {
        Pixels pixels = in;
        if (opaque)
            for (auto& p : pixels)
                p |= 0xFF000000u;
        Bitmap inPlace = makeBitmap(30, 20, pixels);
        const Bitmap source = makeBitmap(30, 20, pixels);
        Bitmap target = filled(30, 20, 0u);
        ASSERT_TRUE(applyBoxBlur(inPlace, 6, 5).ok());
        ASSERT_TRUE(applyBoxBlur(source, source.rect(), target, QPoint(0, 0), 6, 5).ok());
        EXPECT_EQ(pixelsOf(inPlace), pixelsOf(target));
    }
}

// The source rectangle is the picture: its edges clamp like the bitmap's own,
// and the target only clips where the result lands.
TEST(BoxBlur, SourceRectIsThePictureAndTheTargetClips) {
    const Pixels in = noise(16 * 12, 10, true);
    const Bitmap source = makeBitmap(16, 12, in);
    const QRect rect(3, 2, 10, 8);
    Bitmap crop = filled(10, 8, 0u);
    copyPixels(source, rect, crop, QPoint(0, 0));
    ASSERT_TRUE(applyBoxBlur(crop, 5, 3).ok());

    // A small target, placed so that only the middle of the picture lands in it.
    Bitmap target = filled(6, 5, 0x11223344u);
    ASSERT_TRUE(applyBoxBlur(source, rect, target, QPoint(-2, -1), 5, 3).ok());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(target.getPixel32(x, y), crop.getPixel32(x + 2, y + 1)) << x << "," << y;

    // A large target: the picture lands whole, the rest is untouched.
    Bitmap large = filled(30, 30, 0x11223344u);
    ASSERT_TRUE(applyBoxBlur(source, rect, large, QPoint(15, 20), 5, 3).ok());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 15 && x < 25 && y >= 20 && y < 28;
            ASSERT_EQ(large.getPixel32(x, y), inside ? crop.getPixel32(x - 15, y - 20) : 0x11223344u);
        }
}

TEST(BoxBlur, DegenerateInputsDoNothing) {
    Bitmap empty;
    Bitmap target = filled(3, 3, 0xFF102030u);
    EXPECT_TRUE(applyBoxBlur(empty, QRect(0, 0, 4, 4), target, QPoint(0, 0), 4, 4).ok());
    EXPECT_TRUE(applyBoxBlur(target, QRect(0, 0, 3, 3), empty, QPoint(0, 0), 4, 4).ok());
    EXPECT_TRUE(applyBoxBlur(target, QRect(5, 5, 3, 3), target, QPoint(0, 0), 4, 4).ok());
    EXPECT_TRUE(applyBoxBlur(target, QRect(0, 0, 3, 3), target, QPoint(3, 0), 4, 4).ok());
    for (auto p : pixelsOf(target))
        EXPECT_EQ(p, 0xFF102030u);
    // One pixel wide or high: nothing to spread along that direction.
    Bitmap column = makeBitmap(1, 5, {0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u});
    EXPECT_TRUE(applyBoxBlur(column, 50, 0).ok());
    EXPECT_EQ(column.getPixel32(0, 2), 0xFFFFFFFFu);
}

} // namespace

namespace {

// Large pictures are blurred in bands of rows on several threads; each band
// sums its windows afresh, so every thread count gives the same bytes, at the
// band seams too, in place and into a placed, clipped target.
TEST(BoxBlur, BandsOnThreadsGiveTheSameBytesAsOneThread) {
    constexpr int kWidth = 1503, kHeight = 1401; // just over 2 megapixels
    for (bool opaque : {true, false}) {
        const Bitmap source = makeBitmap(kWidth, kHeight, noise(kWidth * kHeight, opaque ? 21 : 22, opaque));
        for (float amount : {3.0f, 17.5f}) {
            Bitmap single = filled(kWidth + 10, kHeight, 0x11223344u);
            ASSERT_TRUE(
                detail::applyBoxBlur(source, source.rect(), single, QPoint(10, -7), amount, amount, 1).ok());
            for (int threads : {2, 7, 0}) {
                Bitmap banded = filled(kWidth + 10, kHeight, 0x11223344u);
                ASSERT_TRUE(detail::applyBoxBlur(source, source.rect(), banded, QPoint(10, -7), amount,
                                                 amount, threads)
                                .ok());
                ASSERT_EQ(pixelsOf(banded), pixelsOf(single)) << opaque << " " << amount << " " << threads;
            }
            Bitmap inPlace = source.clone();
            ASSERT_TRUE(
                detail::applyBoxBlur(inPlace, inPlace.rect(), inPlace, QPoint(0, 0), amount, amount, 5).ok());
            Bitmap oneThread = filled(kWidth, kHeight, 0u);
            ASSERT_TRUE(
                detail::applyBoxBlur(source, source.rect(), oneThread, QPoint(0, 0), amount, amount, 1).ok());
            ASSERT_EQ(pixelsOf(inPlace), pixelsOf(oneThread)) << opaque << " " << amount;
        }
    }
}

// One transparent pixel in an opaque picture, wherever it lies (the first
// row, the last, the middle; in the last of several bands), takes the blur
// that weighs colour by alpha: its white never bleeds into the colour around
// it, and the alpha there drops. In place too, where the picture's rows
// must survive whatever was written before the transparent one turned up.
TEST(BoxBlur, OneTransparentPixelAnywhereWeighsColourByAlpha) {
    struct Case {
        int width, height, threads;
    };
    for (const Case c : {Case{61, 47, 1}, Case{1503, 1401, 0}}) {
        for (const QPoint hole :
             {QPoint(0, 0), QPoint(c.width - 1, c.height - 1), QPoint(c.width / 2, c.height / 2)}) {
            for (bool inPlace : {false, true}) {
                Bitmap source = filled(c.width, c.height, 0xFF204060u);
                source.setPixel32(hole.x(), hole.y(), 0x00FFFFFFu);
                Bitmap separate = filled(c.width, c.height, 0u);
                Bitmap& target = inPlace ? source : separate;
                ASSERT_TRUE(
                    detail::applyBoxBlur(source, source.rect(), target, QPoint(0, 0), 5, 5, c.threads).ok());
                const std::string where = std::to_string(c.width) + " x " + std::to_string(c.height) +
                                          ", hole at " + std::to_string(hole.x()) + "," +
                                          std::to_string(hole.y()) + (inPlace ? ", in place" : "");
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) {
                        const std::uint32_t p = target.getPixel32(x, y);
                        ASSERT_TRUE(std::abs(int((p >> 16) & 0xFF) - 0x20) <= 1 &&
                                    std::abs(int((p >> 8) & 0xFF) - 0x40) <= 1 &&
                                    std::abs(int(p & 0xFF) - 0x60) <= 1)
                            << where << ": " << std::hex << p << " at " << std::dec << x << "," << y;
                    }
                EXPECT_LT(target.getPixel32(hole.x(), hole.y()) >> 24, 255u) << where;
            }
        }
    }
}

} // namespace

namespace {

// A seeded sweep against the double-precision reference: odd and even sizes
// from 1 to 71 pixels, amounts from 0 to 64 (whole, halves and any fraction,
// each direction its own), opaque, translucent and partly transparent pictures.
TEST(BoxBlur, SeededSweepMatchesTheReferenceWithinOne) {
    std::mt19937 random(20251224);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    auto amount = [&]() -> float {
        switch (between(0, 3)) {
        case 0:
            return static_cast<float>(between(0, 64));
        case 1:
            return static_cast<float>(between(0, 128)) / 2;
        default:
            return std::uniform_real_distribution<float>(0, 64)(random);
        }
    };
    for (int round = 0; round < 150; ++round) {
        const int width = between(1, 71), height = between(1, 71);
        const int kind = between(0, 2); // opaque, translucent, holes of transparency
        Pixels pixels = noise(width * height, static_cast<std::uint32_t>(round) + 500, kind == 0);
        if (kind == 2)
            for (auto& p : pixels)
                if (between(0, 3) == 0) p &= 0x00FFFFFFu;
        const float blurX = amount(), blurY = amount();
        Bitmap bitmap = makeBitmap(width, height, pixels);
        ASSERT_TRUE(applyBoxBlur(bitmap, blurX, blurY).ok());
        ASSERT_TRUE(
            visiblePixelsNear(pixelsOf(bitmap), referenceBlur(pixels, width, height, blurX, blurY), width, 1))
            << width << " x " << height << ", amounts " << blurX << " x " << blurY << ", kind " << kind;
    }
}

} // namespace

namespace {

// Long windows leave the 16-bit sums: windows of more than 255 rows sum in 32
// bits with weights in floats (tall pictures, amounts up to the height), and
// windows of more than 127 columns are weighed in floats after a vertical pass
// that may still be the 16-bit one (wide pictures, amounts from 100 to 300).
TEST(BoxBlur, LongWindowsMatchTheReferenceWithinOne) {
    struct Shape {
        bool tall;
        std::uint32_t seed;
    };
    for (const Shape shape : {Shape{true, 20261225}, Shape{false, 20261226}}) {
        std::mt19937 random(shape.seed);
        auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        for (int round = 0; round < 12; ++round) {
            const int across = between(1, 9), along = shape.tall ? between(300, 700) : between(130, 400);
            const int width = shape.tall ? across : along, height = shape.tall ? along : across;
            const bool opaque = round % 2 == 0;
            const Pixels pixels =
                noise(width * height, static_cast<std::uint32_t>(round) + (shape.tall ? 900 : 950), opaque);
            const float shortAmount = static_cast<float>(between(0, 12));
            const float longAmount =
                shape.tall
                    ? std::uniform_real_distribution<float>(260, static_cast<float>(along) + 50)(random)
                    : std::uniform_real_distribution<float>(100, 300)(random);
            const float blurX = shape.tall ? shortAmount : longAmount;
            const float blurY = shape.tall ? longAmount : shortAmount;
            Bitmap bitmap = makeBitmap(width, height, pixels);
            ASSERT_TRUE(applyBoxBlur(bitmap, blurX, blurY).ok());
            ASSERT_TRUE(visiblePixelsNear(pixelsOf(bitmap),
                                          referenceBlur(pixels, width, height, blurX, blurY), width, 1))
                << width << " x " << height << ", amounts " << blurX << " x " << blurY << ", opaque "
                << opaque;
        }
    }
}

// Where the machine has vector forms of a blur kernel, each gives the
// portable form's bytes: opaque, translucent and single-channel (glow)
// pictures, odd sizes, narrow and tall windows, clipped targets.
TEST(BoxBlur, PortableKernelsGiveTheVectorKernelsBytes) {
    struct Case {
        int width, height;
        float blurX, blurY;
    };
    const Case cases[] = {{37, 29, 5.5f, 3.0f},   {129, 61, 17.25f, 40.0f}, {7, 401, 2.0f, 333.3f},
                          {300, 5, 64.0f, 1.5f},  {33, 17, 0.0f, 9.0f},     {64, 64, 8.0f, 0.0f},
                          {300, 20, 150.0f, 7.0f}};
    // The pixels each instruction set gives, from the portable forms up.
    auto blurEach = [](const std::function<void(Bitmap&)>& blur, const Bitmap& start) {
        std::vector<std::vector<std::uint32_t>> results;
        for (detail::VectorLevel level :
             {detail::VectorLevel::portable, detail::VectorLevel::avx2, detail::VectorLevel::avx512}) {
            detail::vectorCeiling() = level;
            Bitmap target = start.clone();
            blur(target);
            results.push_back(pixelsOf(target));
        }
        detail::vectorCeiling() = detail::VectorLevel::avx512;
        return results;
    };
    auto expectAlike = [](const std::vector<std::vector<std::uint32_t>>& results, const std::string& what) {
        EXPECT_EQ(results[1], results[0]) << what << ", AVX2";
        EXPECT_EQ(results[2], results[0]) << what << ", AVX-512";
    };
    std::uint32_t seed = 40;
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        for (bool opaque : {true, false}) {
            const Bitmap source = makeBitmap(c.width, c.height, noise(c.width * c.height, ++seed, opaque));
            // Cut on the right and at the bottom, then on the left and at the top.
            for (const QPoint placed : {QPoint(3, -2), QPoint(-5, 1)})
                expectAlike(
                    blurEach(
                        [&](Bitmap& target) {
                            ASSERT_TRUE(
                                applyBoxBlur(source, source.rect(), target, placed, c.blurX, c.blurY).ok());
                        },
                        filled(c.width, c.height, 0x80402010u)),
                    size + (opaque ? ", opaque" : ", translucent") + " at " + std::to_string(placed.x()));
        }
        const Bitmap source = makeBitmap(c.width, c.height, noise(c.width * c.height, ++seed, false));
        Shadow glow = Shadow::glow();
        glow.blurX = c.blurX;
        glow.blurY = c.blurY;
        expectAlike(blurEach(
                        [&](Bitmap& target) {
                            ASSERT_TRUE(applyShadow(source, source.rect(), target, QPoint(0, 0), glow).ok());
                        },
                        filled(c.width, c.height, 0u)),
                    "glow " + size);
    }
}

} // namespace
