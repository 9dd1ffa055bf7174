#include "platform/display/render/RenderMask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <vector>

using namespace platform;

// The one-bitmap mask pass against a plain per-pixel reference: seeded
// pictures and masks of odd sizes, placed at 1:1, stretched, shrunk and
// shifted (whole and fractional scales and offsets, parts of the picture
// outside the mask), translucent and opaque masks, sparse and dense ones,
// opacities, and the result written over the picture itself or into another
// picture, clear or not.

namespace {

// The picture pixel's channels × the mask alpha under its centre (after the
// opacity) / 255, rounded to nearest; cleared outside the mask.
std::uint32_t expectedPixel(const QImage& picture, const Bitmap& mask, const QTransform& maskToPicture,
                            double opacity, int x, int y) {
    const double u = std::floor((x + 0.5 - maskToPicture.dx()) / maskToPicture.m11());
    const double v = std::floor((y + 0.5 - maskToPicture.dy()) / maskToPicture.m22());
    if (u < 0 || v < 0 || u >= mask.width() || v >= mask.height()) return 0;
    const std::uint32_t maskPixel = mask.getPixel32(static_cast<int>(u), static_cast<int>(v));
    const std::uint32_t alpha = mask.transparent() ? maskPixel >> 24 : 0xFF;
    const auto level = static_cast<std::uint32_t>(std::lround(opacity * 256));
    const std::uint32_t a = alpha * level >> 8;
    const auto pixel = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y))[x];
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t channel = (pixel >> shift) & 0xFF;
        result |= static_cast<std::uint32_t>(std::lround(channel * a / 255.0)) << shift;
    }
    return result;
}

class Sweep {
public:
    explicit Sweep(unsigned seed)
        : _random(seed) {}

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(_random); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(_random) < p; }

    // Premultiplied: no channel above alpha.
    QImage picture(int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const int a = chance(0.7) ? 255 : between(0, 255);
                row[x] = static_cast<std::uint32_t>(a) << 24 |
                         static_cast<std::uint32_t>(between(0, a)) << 16 |
                         static_cast<std::uint32_t>(between(0, a)) << 8 |
                         static_cast<std::uint32_t>(between(0, a));
            }
        }
        return image;
    }

    // Sparse masks leave most pixels clear, in long runs and in lone pixels.
    Bitmap mask(int width, int height, bool transparent, bool sparse) {
        Bitmap mask = Bitmap::create(width, height, transparent, 0).value();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool clear = sparse && (x < width / 3 || chance(0.3));
                const int alpha = clear ? 0 : chance(0.2) ? 255 : between(0, 255);
                mask.setPixel32(x, y, static_cast<std::uint32_t>(alpha) << 24 | 0xFF1E1Eu);
            }
        return mask;
    }

private:
    std::mt19937 _random;
};

TEST(RenderMaskTest, SampledMaskMatchesThePlainReferenceOverASeededSweep) {
    Sweep sweep(20261225);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int width = sweep.between(1, 211);
        const int height = sweep.between(1, 37);
        const QImage picture = sweep.picture(width, height);
        const int maskWidth = sweep.between(1, 150);
        const int maskHeight = sweep.between(1, 30);
        const Bitmap mask = sweep.mask(maskWidth, maskHeight, !sweep.chance(0.1), sweep.chance(0.5));
        double scaleX = 1;
        double scaleY = 1;
        switch (sweep.between(0, 3)) {
        case 0:
            break; // 1:1
        case 1:
            scaleX = 2;
            scaleY = 2;
            break;
        case 2:
            scaleX = 1.5 + sweep.between(0, 500) / 100.0;
            scaleY = 0.5 + sweep.between(0, 300) / 100.0;
            break;
        default:
            scaleX = 0.3 + sweep.between(0, 70) / 100.0;
            scaleY = 1;
        }
        const double dx = sweep.chance(0.5) ? sweep.between(-40, 40) : sweep.between(-4000, 4000) / 100.0;
        const double dy = sweep.chance(0.5) ? sweep.between(-10, 10) : sweep.between(-1000, 1000) / 100.0;
        const QTransform maskToPicture(scaleX, 0, 0, scaleY, dx, dy);
        const double opacity = sweep.chance(0.6) ? 1.0 : sweep.between(0, 100) / 100.0;
        const bool inPlace = sweep.chance(0.5);

        QImage out = inPlace ? picture.copy() : QImage(picture.size(), QImage::Format_ARGB32_Premultiplied);
        // A target left clear by an earlier pass, or holding anything.
        if (!inPlace) out.fill(sweep.chance(0.5) ? 0u : 0x12345678u);
        const QImage& source = inPlace ? out : picture;
        ASSERT_TRUE(multiplyBySampledMask(source, mask, maskToPicture, opacity, out));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(reinterpret_cast<const std::uint32_t*>(out.constScanLine(y))[x],
                          expectedPixel(picture, mask, maskToPicture, opacity, x, y))
                    << "at " << x << ", " << y << " of " << width << " x " << height << ", mask " << maskWidth
                    << " x " << maskHeight << ", scale " << scaleX << " x " << scaleY << ", offset " << dx
                    << ", " << dy << ", opacity " << opacity << (inPlace ? ", in place" : "");
    }
}

TEST(RenderMaskTest, SampledMaskRefusesTurnsAndMirrorsAndLeavesThePictureAlone) {
    Sweep sweep(7);
    const QImage picture = sweep.picture(9, 5);
    const Bitmap mask = sweep.mask(9, 5, true, false);
    for (const QTransform& placement : {QTransform().rotate(90), QTransform::fromScale(-1, 1),
                                        QTransform::fromScale(1, -1), QTransform::fromScale(0, 1)}) {
        QImage out = picture.copy();
        EXPECT_FALSE(multiplyBySampledMask(picture, mask, placement, 1.0, out));
        EXPECT_EQ(out, picture);
    }
}

// The coverage pass against the plain per-pixel product, over seeded
// pictures of odd sizes, some large enough to be split over cores: split or
// not, in place or into another picture, the same pixels.
TEST(RenderMaskTest, CoverageMatchesThePlainReferenceOverASeededSweepOnAnyNumberOfCores) {
    Sweep sweep(1225);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        const bool large = round % 4 == 0;
        const int width = large ? sweep.between(901, 1301) : sweep.between(1, 211);
        const int height = large ? sweep.between(1001, 1201) : sweep.between(1, 37);
        const QImage picture = sweep.picture(width, height);
        const QImage coverage = sweep.picture(width, height);
        const int threads = sweep.between(1, 5);
        const bool inPlace = sweep.chance(0.5);
        QImage out = inPlace ? picture.copy() : QImage(picture.size(), QImage::Format_ARGB32_Premultiplied);
        if (!inPlace) out.fill(0x12345678u);
        const QImage& source = inPlace ? out : picture;
        multiplyByCoverage(source, coverage, out, threads);
        for (int y = 0; y < height; ++y) {
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
            const auto* alphas = reinterpret_cast<const std::uint32_t*>(coverage.constScanLine(y));
            const auto* got = reinterpret_cast<const std::uint32_t*>(out.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                std::uint32_t expected = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    expected |= static_cast<std::uint32_t>(
                                    std::lround(((pixels[x] >> shift) & 0xFF) * (alphas[x] >> 24) / 255.0))
                                << shift;
                ASSERT_EQ(got[x], expected) << "at " << x << ", " << y << " of " << width << " x " << height
                                            << " on " << threads << " cores" << (inPlace ? ", in place" : "");
            }
        }
    }
}

// A picture large enough to be split: the sampled mask gives the same
// pixels on one core as on several.
TEST(RenderMaskTest, SampledMaskSplitOverCoresMatchesOneCore) {
    Sweep sweep(31);
    const QImage picture = sweep.picture(1283, 997);
    const Bitmap mask = sweep.mask(641, 499, true, true);
    const QTransform maskToPicture(2, 0, 0, 2, 0.5, -1);
    QImage one(picture.size(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_TRUE(multiplyBySampledMask(picture, mask, maskToPicture, 0.8, one, 1));
    for (const int threads : {2, 3, 4}) {
        QImage many(picture.size(), QImage::Format_ARGB32_Premultiplied);
        ASSERT_TRUE(multiplyBySampledMask(picture, mask, maskToPicture, 0.8, many, threads));
        EXPECT_EQ(many, one) << threads << " cores";
    }
}

// Each row's shown columns run from its first pixel that is not clear to
// past its last: rows clear, one pixel, pixels at both ends, a faint pixel
// among clear runs longer and shorter than the scan's steps.
TEST(RenderMaskTest, ShownColumnsBoundWhatIsNotClear) {
    struct Row {
        std::vector<int> shown; // columns given a pixel that is not clear
        ShownColumns expected;
    };
    const int width = 53;
    const Row rows[] = {
        {{}, {width, width}},
        {{0}, {0, 1}},
        {{width - 1}, {width - 1, width}},
        {{0, width - 1}, {0, width}},
        {{17, 18, 40}, {17, 41}},
        {{15}, {15, 16}},
        {{16}, {16, 17}},
        {{36, 37}, {36, 38}},
    };
    QImage coverage(width, static_cast<int>(std::size(rows)), QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    for (int y = 0; y < coverage.height(); ++y)
        for (int x : rows[y].shown)
            coverage.setPixel(x, y, y % 2 ? 0x01000000u : 0xFF204060u);
    for (int threads : {1, 4}) {
        const std::vector<ShownColumns> shown = shownColumns(coverage, threads);
        ASSERT_EQ(shown.size(), std::size(rows));
        for (std::size_t y = 0; y < shown.size(); ++y) {
            EXPECT_EQ(shown[y].begin, rows[y].expected.begin) << "row " << y;
            EXPECT_EQ(shown[y].end, rows[y].expected.end) << "row " << y;
        }
    }
}

} // namespace
