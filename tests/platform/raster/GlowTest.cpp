/*
 * Checks applyShadow, for glows and for shadows, against a slow reference that follows the
 * definition pixel by pixel. Each table case draws the same blob through both and compares within
 * one step per channel. A case with no offset and a visible object is run as a glow with distance
 * 0; the others turn their offset into a distance and an angle first. Separate tests cover
 * in-place use, clipping by the target, the reported extent and extreme input.
 */
#include "platform/raster/Shadow.h"

#include "support/ImagingTestSupport.h"

#include <cmath>

using namespace platform;
using namespace imagingtest;

namespace {

// The reference takes a whole-pixel offset, while Shadow takes distance and angle. GlowCases
// converts between them.
struct Effect {
    QPoint offset;
    std::uint32_t rgb;
    double alpha, blurX, blurY, strength;
    bool inner, knockout, hideObject;
};

// The effect by its definition: coverage (alpha, inverted when inner) of the
// moved picture, with everything outside the picture uncovered, box-blurred
// without bounds, scaled by strength, cut at 1, times alpha; then composed.
Pixels referenceEffect(const Pixels& in, int width, int height, const Effect& e) {
    auto coverage = [&](int x, int y) {
        const int sx = x - e.offset.x(), sy = y - e.offset.y();
        // Both the position and the pixel it is taken from must lie in the picture. A shadow moved
        // past the border is therefore cut there before the blur, not after it.
        const bool inside =
            x >= 0 && y >= 0 && x < width && y < height && sx >= 0 && sy >= 0 && sx < width && sy < height;
        const double a = inside ? channel(in[static_cast<std::size_t>(sy * width + sx)], 3) / 255.0 : 0.0;
        // Outside the picture an inner effect sees full coverage, so it also creeps in from the
        // picture's own border where the blob touches it.
        return e.inner ? 1 - a : a;
    };
    int rx = 0, ry = 0;
    // boxWeights also sets rx and ry, the reach on each side. The weights are stored from -rx to
    // rx, hence the dx + rx index below.
    const auto wx = boxWeights(e.blurX, 1 << 20, rx);
    const auto wy = boxWeights(e.blurY, 1 << 20, ry);
    Pixels out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double blurred = 0;
            for (int dy = -ry; dy <= ry; ++dy)
                for (int dx = -rx; dx <= rx; ++dx)
                    blurred += wx[std::size_t(dx + rx)] * wy[std::size_t(dy + ry)] * coverage(x + dx, y + dy);
            // The cut at 1 comes before alpha, so strength can't push the effect past its alpha:
            // 0.6 blurred at strength 2 is 1.2, cut to 1, and alpha 0.7 then gives 0.7.
            const double g = std::min(1.0, blurred * e.strength) * e.alpha;
            const std::uint32_t p = in[static_cast<std::size_t>(y * width + x)];
            const double sa = channel(p, 3) / 255.0;
            double effectAlpha = 0, keep = 0;
            // An inner effect stays within the picture's alpha. With the object kept, g × sa + sa
            // × (1 - g) is sa again, so the outline does not change.
            if (e.inner) {
                effectAlpha = g * sa;
                keep = e.knockout || e.hideObject ? 0 : 1 - g;
            } else if (e.hideObject && !e.knockout) {
                // With the object hidden, the effect also shows where the object was. If knockout
                // is set too, knockout wins and the branch below applies.
                effectAlpha = g;
            } else {
                // The effect lies under the picture, so only the part the picture lets through is
                // seen. Knockout then drops the picture and leaves a hole in its shape.
                effectAlpha = g * (1 - sa);
                keep = e.knockout ? 0 : 1;
            }
            const double a = effectAlpha + sa * keep;
            // Sums colours weighted by their alpha, then divides by the total alpha. On the rim
            // (alpha 128, red 51) under a full red effect that is 127 + 25.6, so red is 153.
            auto colour = [&](int index, int shift) {
                const double effect = ((e.rgb >> shift) & 0xFF) * effectAlpha;
                const double object = channel(p, index) * sa * keep;
                return a > 0 ? static_cast<int>(std::lround((effect + object) / a)) : 0;
            };
            const int alpha8 = static_cast<int>(std::lround(a * 255));
            // A pixel that rounds to alpha 0 is stored as plain zero, whatever its colour came to.
            out.push_back(alpha8 == 0 ? 0u : argb(alpha8, colour(2, 16), colour(1, 8), colour(0, 0)));
        }
    return out;
}

struct GlowCase {
    const char* name;
    Effect effect;
};

void PrintTo(const GlowCase& c, std::ostream* out) {
    *out << c.name;
}

// A soft-edged blob with a translucent rim inside a 20 × 16 picture, touching
// the right border so that the border's handling shows.
Pixels blob() {
    Pixels p(20 * 16, 0u);
    for (int y = 4; y < 12; ++y)
        for (int x = 6; x < 20; ++x) {
            // The right column is left out of the rim, so the blob meets the picture's border at
            // full alpha.
            const bool rim = y == 4 || y == 11 || x == 6;
            p[static_cast<std::size_t>(y * 20 + x)] = rim ? 0x80336699u : 0xFFCC8844u;
        }
    return p;
}

class GlowCases : public testing::TestWithParam<GlowCase> {};

TEST_P(GlowCases, MatchesTheReferenceWithinOne) {
    const Effect& e = GetParam().effect;
    const Pixels in = blob();
    const Bitmap source = makeBitmap(20, 16, in);
    // The fill does not appear in the reference, so the test also shows that the result replaces
    // the target's pixels and is not blended onto them.
    Bitmap target = filled(20, 16, 0x12345678u);
    Status done;
    if (e.offset.isNull() && !e.hideObject) {
        Shadow glow{.distance = 0,
                    .color = e.rgb,
                    .alpha = e.alpha,
                    .blurX = e.blurX,
                    .blurY = e.blurY,
                    .strength = e.strength,
                    .inner = e.inner,
                    .knockout = e.knockout};
        done = applyShadow(source, source.rect(), target, QPoint(0, 0), glow);
    } else {
        Shadow shadow;
        // Turns the offset into polar form with y pointing down: (3, 3) becomes about 4.24 at 45
        // degrees, and (0, -2) becomes 2 at -90 degrees.
        shadow.distance = std::hypot(e.offset.x(), e.offset.y());
        shadow.angle = std::atan2(e.offset.y(), e.offset.x()) * 180 / M_PI;
        shadow.color = e.rgb;
        shadow.alpha = e.alpha;
        shadow.blurX = e.blurX;
        shadow.blurY = e.blurY;
        shadow.strength = e.strength;
        shadow.inner = e.inner;
        shadow.knockout = e.knockout;
        shadow.hideObject = e.hideObject;
        // The conversion has to round back to the same whole pixels. Otherwise the two sides would
        // draw different shadows and the comparison would mean nothing.
        ASSERT_EQ(shadow.offset(), e.offset);
        done = applyShadow(source, source.rect(), target, QPoint(0, 0), shadow);
    }
    ASSERT_TRUE(done.ok());
    EXPECT_TRUE(visiblePixelsNear(pixelsOf(target), referenceEffect(in, 20, 16, e), 20, 1));
}

// Without blur and at strength 1 the glow is the bare coverage, which shows only through the
// translucent rim. At strength 0 the picture must come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, GlowCases,
    testing::Values(GlowCase{"outerGlow", {{0, 0}, 0xFF0000, 1, 6, 6, 2, false, false, false}},
                    GlowCase{"outerGlowFractionalBlur",
                             {{0, 0}, 0x00FF00, 0.7, 3.5, 5.25, 1.5, false, false, false}},
                    GlowCase{"outerKnockout", {{0, 0}, 0xFFFF00, 1, 4, 4, 3, false, true, false}},
                    GlowCase{"innerGlow", {{0, 0}, 0xFFFFFF, 0.8, 5, 5, 2, true, false, false}},
                    GlowCase{"innerKnockout", {{0, 0}, 0x0000FF, 1, 4, 2, 1, true, true, false}},
                    GlowCase{"noBlurStrengthOne", {{0, 0}, 0xFF00FF, 1, 0, 0, 1, false, false, false}},
                    GlowCase{"zeroStrength", {{0, 0}, 0xFF00FF, 1, 4, 4, 0, false, false, false}},
                    GlowCase{"dropShadow", {{3, 3}, 0x000000, 0.6, 4, 4, 1, false, false, false}},
                    GlowCase{"dropShadowUp", {{0, -2}, 0x204060, 1, 2, 6, 1, false, false, false}},
                    GlowCase{"shadowHidesObject", {{2, 2}, 0x000000, 1, 3, 3, 1, false, false, true}},
                    GlowCase{"shadowKnockout", {{2, 0}, 0x000000, 1, 3, 3, 1, false, true, false}},
                    GlowCase{"innerShadow", {{2, 2}, 0x000000, 1, 3, 3, 1, true, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Glow, InPlaceEqualsIntoAnotherBitmap) {
    const Pixels in = blob();
    Bitmap inPlace = makeBitmap(20, 16, in);
    const Bitmap source = makeBitmap(20, 16, in);
    Bitmap target = filled(20, 16, 0u);
    const Shadow glow{.distance = 0,
                      .color = 0xFF0000,
                      .alpha = 1,
                      .blurX = 5,
                      .blurY = 5,
                      .strength = 2,
                      .inner = false,
                      .knockout = false};
    // With one bitmap as source and target, the blur and the final composition both need the
    // original pixels, so writing a result too early would change later ones.
    ASSERT_TRUE(applyShadow(inPlace, inPlace.rect(), inPlace, QPoint(0, 0), glow).ok());
    ASSERT_TRUE(applyShadow(source, source.rect(), target, QPoint(0, 0), glow).ok());
    EXPECT_EQ(pixelsOf(inPlace), pixelsOf(target));
}

TEST(Glow, TargetClipsWhereTheResultLands) {
    const Pixels in = blob();
    const Bitmap source = makeBitmap(20, 16, in);
    Bitmap whole = filled(20, 16, 0u);
    Bitmap part = filled(8, 8, 0x11111111u);
    const Shadow glow{.distance = 0,
                      .color = 0xFF0000,
                      .alpha = 1,
                      .blurX = 5,
                      .blurY = 5,
                      .strength = 2,
                      .inner = true,
                      .knockout = false};
    ASSERT_TRUE(applyShadow(source, source.rect(), whole, QPoint(0, 0), glow).ok());
    // Pixel (0, 0) of the small target is (10, 5) of the full result. The blur near its edges
    // still needs picture pixels beyond them; taking those as uncovered would draw an inner glow
    // along the target's edge.
    ASSERT_TRUE(applyShadow(source, source.rect(), part, QPoint(-10, -5), glow).ok());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(part.getPixel32(x, y), whole.getPixel32(x + 10, y + 5));
}

TEST(Glow, ExtentCoversTheBlurAndTheOffset) {
    const Shadow glow{.distance = 0,
                      .color = 0xFF0000,
                      .alpha = 1,
                      .blurX = 6,
                      .blurY = 3,
                      .strength = 2,
                      .inner = false,
                      .knockout = false};
    // The margins run left, top, right, bottom: a blur of 6 needs 4 pixels on each side and a blur
    // of 3 needs 3.
    EXPECT_EQ(glow.extent(), QMargins(4, 3, 4, 3));
    Shadow inner = glow;
    inner.inner = true;
    // An inner effect never leaves the picture, so it needs no extra room.
    EXPECT_EQ(inner.extent(), QMargins());
    Shadow shadow; // distance 4 at 45°: (3, 3)
    EXPECT_EQ(shadow.offset(), QPoint(3, 3));
    // The offset adds 3 only on the sides the shadow moves towards. The left and top margins do
    // not shrink in return.
    EXPECT_EQ(shadow.extent(), QMargins(3, 3, 6, 6));
}

TEST(Glow, DegenerateInputsAreHarmless) {
    Bitmap empty;
    Bitmap target = filled(4, 4, 0x01020304u);
    EXPECT_TRUE(applyShadow(empty, QRect(0, 0, 4, 4), target, QPoint(0, 0), Shadow::glow()).ok());
    EXPECT_TRUE(applyShadow(target, QRect(0, 0, 4, 4), empty, QPoint(0, 0), Shadow::glow()).ok());
    Shadow far;
    // This distance is far beyond the range of int, so converting it to pixels without a limit
    // first would be undefined behaviour.
    far.distance = 1.0e30;
    EXPECT_TRUE(applyShadow(target, QRect(0, 0, 4, 4), target, QPoint(9, 9), far).ok());
    Shadow huge = Shadow::glow();
    // This call covers the whole target, so the NaN strength must act as no glow at all and give
    // back the same pixels.
    huge.blurX = huge.blurY = 1.0e12;
    huge.strength = std::nan("");
    EXPECT_TRUE(applyShadow(target, target.rect(), target, QPoint(0, 0), huge).ok());
    for (auto p : pixelsOf(target))
        EXPECT_EQ(p, 0x01020304u);
}

} // namespace
