/*
 * Compares draw() with a slow per-pixel reference, then pins single properties with hand-computed
 * pixels. For a target pixel the reference maps the centre back through the inverse transform,
 * samples the source there, scales alpha by the opacity, composites in unpremultiplied doubles and
 * packs the result to 8 bits. The parameterised test runs that over a table of transforms and
 * modes on seeded noise. The reference reads the target's old pixels as its backdrop, so it has to
 * run before draw() changes them.
 */
#include "platform/raster/BitmapDraw.h"

#include "support/ImagingTestSupport.h"

#include <array>
#include <cmath>

using namespace platform;
using namespace imagingtest;

namespace {

using Rgba = std::array<double, 4>; // r, g, b, a, unpremultiplied, 0..1

Rgba unit(std::uint32_t p) {
    return {channel(p, 2) / 255.0, channel(p, 1) / 255.0, channel(p, 0) / 255.0, channel(p, 3) / 255.0};
}

// Alpha under half a step becomes plain 0, so a pixel that rounds to transparent carries no
// leftover colour. At exactly half a step lround gives 1, which agrees with that threshold.
std::uint32_t pack(const Rgba& c) {
    auto b = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return c[3] * 255 < 0.5 ? 0u : argb(b(c[3]), b(c[0]), b(c[1]), b(c[2]));
}

// The source under a point, unpremultiplied: nearest, or the bilinear mix of
// premultiplied values with the edge pixels repeating.
Rgba sample(const Bitmap& s, double u, double v, bool smooth) {
    // referenceDraw has already rejected points outside the source, so the floored position is a
    // valid pixel.
    if (!smooth) return unit(s.getPixel32(int(std::floor(u)), int(std::floor(v))));
    // Pixel centres lie at halves, so shifting by 0.5 makes a whole number mean one pixel alone: u
    // = 2.5 becomes 2.0, giving x0 = 2 and fx = 0.
    u -= 0.5;
    v -= 0.5;
    // Floor, not truncation, because the shift can go below zero: u = 0.2 becomes -0.3, so x0 = -1
    // and fx = 0.7. Clamping then puts both weights on pixel 0, which is how the edge repeats.
    const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    Rgba pre{};
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const double w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            const Rgba p = unit(
                s.getPixel32(std::clamp(x0 + dx, 0, s.width() - 1), std::clamp(y0 + dy, 0, s.height() - 1)));
            // Colour is weighted by alpha as well, so a transparent neighbour adds nothing of its
            // hidden colour.
            for (int c = 0; c < 3; ++c)
                pre[c] += w * p[c] * p[3];
            pre[3] += w * p[3];
        }
    // With no coverage there is no colour to recover, and the division would be 0/0.
    if (pre[3] == 0) return {};
    return {pre[0] / pre[3], pre[1] / pre[3], pre[2] / pre[3], pre[3]};
}

// Unpremultiplied compositing, written out per mode.
Rgba composite(const Rgba& s, const Rgba& d, CompositeMode mode) {
    // Erase and Alpha scale the backdrop's alpha and leave its colour alone, so they return before
    // the separable formula. With da = 0.8 and sa = 0.25, Erase leaves 0.6 and Alpha 0.2.
    const double sa = s[3], da = d[3];
    switch (mode) {
    case CompositeMode::Erase:
        return {d[0], d[1], d[2], da * (1 - sa)};
    case CompositeMode::Alpha:
        return {d[0], d[1], d[2], da * sa};
    default:
        break;
    }
    // A separable mode B(cs, cd), mixed as in the compositing model:
    // co = (1 − da)·sa·cs + (1 − sa)·da·cd + sa·da·B, over ao.
    auto mixed = [&](auto B) {
        const double ao = sa + da - sa * da;
        Rgba out{0, 0, 0, ao};
        if (ao <= 0) return out;
        for (int c = 0; c < 3; ++c)
            out[c] = ((1 - da) * sa * s[c] + (1 - sa) * da * d[c] + sa * da * B(s[c], d[c])) / ao;
        return out;
    };
    switch (mode) {
    case CompositeMode::Normal:
        return mixed([](double cs, double) { return cs; });
    case CompositeMode::Multiply:
        return mixed([](double cs, double cd) { return cs * cd; });
    case CompositeMode::Screen:
        return mixed([](double cs, double cd) { return cs + cd - cs * cd; });
    case CompositeMode::Overlay:
        // The branch depends on the backdrop, not the source. Both halves give cs at cd = 0.5, so
        // the curve has no jump there.
        return mixed(
            [](double cs, double cd) { return cd < 0.5 ? 2 * cs * cd : 1 - 2 * (1 - cs) * (1 - cd); });
    case CompositeMode::Darken:
        return mixed([](double cs, double cd) { return std::min(cs, cd); });
    case CompositeMode::Lighten:
        return mixed([](double cs, double cd) { return std::max(cs, cd); });
    default:
        // A mode added to the table without a formula here fails loudly instead of being compared
        // with a transparent pixel.
        ADD_FAILURE() << "no reference for this mode";
        return {};
    }
}

// Of the colour transform it honours the alpha multiplier alone, so cases that tint need their own
// expected values. The transform must be invertible, since Qt's inverted() returns the identity
// for a singular matrix.
Pixels referenceDraw(const Bitmap& source, const Bitmap& target, const DrawOptions& o) {
    Pixels out = pixelsOf(target);
    const QTransform inverse = o.transform.inverted();
    const double opacity = o.colorTransform.alphaMultiplier;
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            if (o.clip && !o.clip->contains(x, y)) continue;
            // For scaledNearest, target column 3 maps to (3.5 - 1.3) / 2.5 = 0.88, source column
            // 0, and column 4 maps to 1.28, source column 1. Column 0 maps to -0.32 and is
            // skipped.
            const QPointF p = inverse.map(QPointF(x + 0.5, y + 0.5));
            // The negated form also rejects NaN coordinates, which fail every comparison.
            if (!(p.x() >= 0 && p.y() >= 0 && p.x() < source.width() && p.y() < source.height())) continue;
            Rgba s = sample(source, p.x(), p.y(), o.smoothing);
            s[3] *= opacity;
            const std::size_t i = static_cast<std::size_t>(y * target.width() + x);
            out[i] = pack(composite(s, unit(out[i]), o.mode));
            if (!target.transparent()) out[i] |= 0xFF000000u;
        }
    return out;
}

struct DrawCase {
    const char* name;
    QTransform transform;
    CompositeMode mode;
    bool smoothing;
    bool opaqueTarget;
    double opacity;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const DrawCase& c, std::ostream* out) {
    *out << c.name;
}

class DrawCases : public testing::TestWithParam<DrawCase> {};

TEST_P(DrawCases, MatchesTheReferenceWithinOne) {
    const auto& c = GetParam();
    const Bitmap source = makeBitmap(7, 5, noise(35, 31));
    // The two flags have opposite senses: noise takes "opaque", makeBitmap takes "transparent
    // format".
    Pixels back = noise(24 * 20, 32, c.opaqueTarget);
    Bitmap target = makeBitmap(24, 20, back, !c.opaqueTarget);
    DrawOptions options;
    options.transform = c.transform;
    options.mode = c.mode;
    options.smoothing = c.smoothing;
    options.colorTransform = ChannelTransform::opacity(c.opacity);
    const Pixels expected = referenceDraw(source, target, options);
    EXPECT_TRUE(draw(source, target, options).ok());
    EXPECT_TRUE(visiblePixelsNear(pixelsOf(target), expected, 24, 1));
    // Without this, a case whose transform misses the target would pass with both sides untouched.
    EXPECT_NE(pixelsOf(target), back) << "nothing was drawn";
}

// The matrices map source to target. In mirroredNearest x becomes 20 - 2x, so the 7 columns fill
// 20 down to 6, inside the 24-wide target. Qt applies the last chained call first, so
// rotatedSmooth scales, rotates, then translates. The names become test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, DrawCases,
    testing::Values(
        DrawCase{"identityNormal", QTransform(), CompositeMode::Normal, false, false, 1},
        DrawCase{"translatedNormal", QTransform::fromTranslate(5, 3), CompositeMode::Normal, false, false, 1},
        DrawCase{"scaledNearest", QTransform(2.5, 0, 0, 3, 1.3, 0.7), CompositeMode::Normal, false, false, 1},
        DrawCase{"scaledSmooth", QTransform(2.5, 0, 0, 3, 1.25, 0.5), CompositeMode::Normal, true, false, 1},
        DrawCase{"rotatedSmooth", QTransform().translate(12, 2).rotate(30).scale(2, 2), CompositeMode::Normal,
                 true, false, 1},
        DrawCase{"mirroredNearest", QTransform(-2, 0, 0, 2, 20, 1), CompositeMode::Normal, false, true, 1},
        DrawCase{"shrunkSmooth", QTransform(0.6, 0, 0, 0.7, 2, 2), CompositeMode::Normal, true, true, 1},
        DrawCase{"eraseNearest", QTransform(3, 0, 0, 3, 0, 0), CompositeMode::Erase, false, false, 1},
        DrawCase{"eraseSmoothHalf", QTransform(3, 0, 0, 3, 1, 1), CompositeMode::Erase, true, false, 0.5},
        DrawCase{"alphaMode", QTransform(3, 0, 0, 3, 1, 1), CompositeMode::Alpha, false, false, 1},
        DrawCase{"overlayOnOpaque", QTransform(3, 0, 0, 3, 0, 0), CompositeMode::Overlay, false, true, 0.45},
        DrawCase{"overlayOnTransparent", QTransform(3, 0, 0, 3, 0, 0), CompositeMode::Overlay, true, false,
                 1},
        DrawCase{"multiply", QTransform(3, 0, 0, 3, 2, 0), CompositeMode::Multiply, false, false, 1},
        DrawCase{"screen", QTransform(3, 0, 0, 3, 2, 0), CompositeMode::Screen, false, true, 0.7},
        DrawCase{"darken", QTransform(3, 0, 0, 3, 2, 0), CompositeMode::Darken, false, false, 1},
        DrawCase{"lighten", QTransform(3, 0, 0, 3, 2, 0), CompositeMode::Lighten, false, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The vintage noise: overlay at an opacity onto an opaque picture, per channel
// b + (B(s, b) − b)·opacity with B the overlay of the noise value s.
TEST(Draw, OverlayMixesTheOverlayOverTheBackdropByOpacity) {
    const Bitmap noiseBitmap = makeBitmap(2, 1, {0xFF000000u, 0xFFFFFFFFu});
    Bitmap picture = makeBitmap(2, 1, {0xFF406080u, 0xFF406080u}, false);
    DrawOptions o;
    o.mode = CompositeMode::Overlay;
    o.colorTransform = ChannelTransform::opacity(0.45);
    EXPECT_TRUE(draw(noiseBitmap, picture, o).ok());
    // For b8 = 0x40, black noise gives 64 · 0.55 = 35.2, so 35, and white gives 64 · 1.45 = 92.8,
    // so 93. The channel 0x80 is just above one half and exercises the other overlay branch.
    auto expected = [](double s, int b8) {
        const double b = b8 / 255.0, B = b < 0.5 ? 2 * s * b : 1 - 2 * (1 - s) * (1 - b);
        return static_cast<int>(std::lround((b + (B - b) * 0.45) * 255));
    };
    for (int x = 0; x < 2; ++x)
        EXPECT_TRUE(visiblePixelsNear({picture.getPixel32(x, 0)},
                                      {argb(255, expected(x, 0x40), expected(x, 0x60), expected(x, 0x80))}, 1,
                                      1));
}

// Column 2 has its centre at source x = 0.2, so 30% of its bilinear weight falls beyond the left
// edge. Unless the edge pixel repeats there, the black target would show through as a grey rim.
TEST(Draw, SmoothScaleUpOfAnOpaquePictureHasNoRim) {
    const Bitmap white = filled(4, 3, 0xFFFFFFFFu);
    Bitmap target = filled(20, 20, 0xFF000000u);
    DrawOptions o;
    o.transform = QTransform(2.5, 0, 0, 2.5, 2, 3);
    o.smoothing = true;
    EXPECT_TRUE(draw(white, target, o).ok());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool covered = x >= 2 && x < 12 && y >= 3 && y < 10; // 4·2.5 = 10 wide, 3·2.5 = 7.5 high
            const bool edgeRow = y == 10;                              // centre 10.5 maps to 3.0: outside
            ASSERT_EQ(target.getPixel32(x, y), covered && !edgeRow ? 0xFFFFFFFFu : 0xFF000000u)
                << x << "," << y;
        }
}

TEST(Draw, ClipRectLimitsTheDrawnPixels) {
    const Bitmap red = filled(10, 10, 0xFFFF0000u);
    Bitmap target = filled(10, 10, 0u);
    DrawOptions o;
    // Covers columns 2 to 5 and rows 3 to 4, eight pixels of the hundred.
    o.clip = QRect(2, 3, 4, 2);
    EXPECT_TRUE(draw(red, target, o).ok());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(target.getPixel32(x, y), o.clip->contains(x, y) ? 0xFFFF0000u : 0u);
}

TEST(Draw, ColourTransformIsAppliedToTheSource) {
    const Bitmap source = makeBitmap(2, 1, {0x80102030u, 0xFF808080u});
    Bitmap target = filled(2, 1, 0u);
    DrawOptions o;
    // Two different source colours must come out as the same green while each keeps its own alpha.
    // The target starts clear, so no backdrop mixes in.
    o.colorTransform = ChannelTransform::tint(0x00FF00);
    EXPECT_TRUE(draw(source, target, o).ok());
    EXPECT_EQ(target.getPixel32(0, 0), 0x8000FF00u);
    EXPECT_EQ(target.getPixel32(1, 0), 0xFF00FF00u);
}

TEST(Draw, EraseOnAnOpaqueTargetChangesNothing) {
    const Bitmap stamp = filled(3, 3, 0xFF000000u);
    // The false selects a format without transparency. The stamp has full alpha, the strongest
    // erase possible, and still neither alpha nor colour may move.
    Bitmap target = filled(3, 3, 0xFF123456u, false);
    DrawOptions o;
    o.mode = CompositeMode::Erase;
    EXPECT_TRUE(draw(stamp, target, o).ok());
    for (auto p : pixelsOf(target))
        EXPECT_EQ(p, 0xFF123456u);
}

TEST(Draw, DrawingABitmapOntoItselfReadsTheOriginal) {
    const Pixels in = noise(8 * 8, 41, true);
    Bitmap bitmap = makeBitmap(8, 8, in);
    const Bitmap copy = makeBitmap(8, 8, in);
    Bitmap expected = makeBitmap(8, 8, in);
    DrawOptions o;
    // Doubling makes reads and writes overlap: target column 3 reads source column 1, which a
    // left-to-right pass has already overwritten with column 0. The separate copy supplies the
    // result without that overlap.
    o.transform = QTransform(2, 0, 0, 2, 1, 0);
    EXPECT_TRUE(draw(copy, expected, o).ok());
    EXPECT_TRUE(draw(bitmap, bitmap, o).ok());
    EXPECT_EQ(pixelsOf(bitmap), pixelsOf(expected));
}

TEST(Draw, DegenerateInputsDrawNothing) {
    const Bitmap source = filled(4, 4, 0xFFFF0000u);
    Bitmap target = filled(4, 4, 0u);
    Bitmap empty;
    // In order: zero scale; a perspective product whose first factor has an empty middle column,
    // so the product is singular; a NaN entry; and a shift past the 4-pixel target. Each has to
    // report success, not an error.
    for (const QTransform& t :
         {QTransform(0, 0, 0, 0, 1, 1),
          QTransform(1, 0, 0.001, 1, 0, 0, 0, 0, 1) * QTransform(1, 0, 1, 0, 1, 1, 0.5, 0, 1),
          QTransform(std::nan(""), 0, 0, 1, 0, 0), QTransform::fromTranslate(100, 0)}) {
        DrawOptions o;
        o.transform = t;
        EXPECT_TRUE(draw(source, target, o).ok());
    }
    EXPECT_TRUE(draw(empty, target).ok());
    EXPECT_TRUE(draw(source, empty).ok());
    DrawOptions clipped;
    // An empty rectangle is still a clip that is set, so it excludes every pixel, unlike leaving
    // the clip unset.
    clipped.clip = QRect();
    EXPECT_TRUE(draw(source, target, clipped).ok());
    // The target is shared by the calls above, so one check at the end catches a stray red pixel
    // from any of them.
    for (auto p : pixelsOf(target))
        EXPECT_EQ(p, 0u);
}

} // namespace
