// Many seeded random shapes of bad input (rectangles partly or wholly outside,
// negative points, bitmaps of every small size, one bitmap as source and
// target, extreme amounts and transforms) through every operation: each must
// leave the target's pixels outside its clipped region exactly as they were.
// Under the sanitizer build this is also the proof that nothing reads or writes
// outside a bitmap.

#include "platform/raster/BitmapDraw.h"
#include "platform/raster/BoxBlur.h"
#include "platform/raster/ColorMatrix.h"
#include "platform/raster/CopyRegion.h"
#include "platform/raster/GradientFill.h"
#include "platform/raster/PixelCopy.h"
#include "platform/raster/Shadow.h"

#include "support/ImagingTestSupport.h"

#include <functional>
#include <random>

using namespace platform;
using namespace imagingtest;

namespace {

// Source of all random input for a test. Each test starts its own Sweep from the fixed seed, so a
// failure can be repeated by running that test alone. Every draw advances the one generator, so
// adding or reordering draws changes all the input that follows in that test.
struct Sweep {
    std::mt19937 random{20240601};

    // Both ends are included, so between(0, 3) == 0 holds in about one round out of four.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); }
    // Bitmaps are at most 9 pixels on a side, so these ranges give rectangles that start before,
    // inside or past the bitmap. Widths and heights down to -3 add empty and invalid rectangles.
    QRect rect() { return {between(-12, 14), between(-12, 14), between(-3, 20), between(-3, 20)}; }
    QPoint point() { return {between(-14, 14), between(-14, 14)}; }
    float amount() {
        const float choices[] = {0, 0.5f, 1, 1.5f, 2, 3.7f, 8, 60, 1.0e7f};
        // The bounds must follow the list: nine amounts, indexes 0 to 8.
        return choices[between(0, 8)];
    }
    Bitmap bitmap() {
        // 81 pixels of noise are enough for the largest size, 9 by 9.
        return makeBitmap(between(1, 9), between(1, 9), noise(81, between(0, 1000)), between(0, 3) != 0);
    }
};

// Runs `operation` (source, target) on a fresh pair, or on one bitmap as both,
// and checks every pixel outside `touched` (in target coordinates) is unchanged.
void expectOnlyInside(Sweep& sweep, const std::function<QRect(const Bitmap&, Bitmap&)>& operation,
                      int rounds) {
    for (int round = 0; round < rounds; ++round) {
        Bitmap source = sweep.bitmap();
        Bitmap separate = sweep.bitmap();
        // About a quarter of the rounds pass one bitmap as both source and target. The second
        // bitmap is created either way, so the random sequence does not depend on this choice.
        const bool same = sweep.between(0, 3) == 0;
        Bitmap& target = same ? source : separate;
        // Must be taken before the operation runs. When source and target are one bitmap, no other
        // copy of the original pixels exists.
        const Pixels before = pixelsOf(target);
        const int width = target.width();
        const QRect touched = operation(source, target);
        const Pixels after = pixelsOf(target);
        for (std::size_t i = 0; i < after.size(); ++i) {
            // Turns the row-major index back into coordinates: with width 7, index 16 is x 2, y 2.
            const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
            if (!touched.contains(x, y)) {
                // ASSERT returns from this helper only. The first stray pixel ends the current
                // sweep, and the calling test goes on with its next operation.
                ASSERT_EQ(after[i], before[i]) << "round " << round << " pixel " << x << "," << y;
            }
        }
    }
}

TEST(ClippingSweep, RegionOperationsTouchOnlyTheClippedTarget) {
    Sweep sweep;
    // The allowed area comes from CopyRegion::clip, fed with the same rectangle and point as the
    // operation, so these sweeps check that each operation agrees with CopyRegion about what may
    // be written.
    auto region = [&](const Bitmap& s, Bitmap& t, QRect r, QPoint p) {
        return CopyRegion::clip(s.rect(), r, t.rect(), p).targetRect();
    };
    expectOnlyInside(
        sweep,
        [&](const Bitmap& s, Bitmap& t) {
            const QRect r = sweep.rect();
            const QPoint p = sweep.point();
            // Adds 9 to red and halves alpha (index 18 is row 3, column 3). With a plain identity
            // matrix, a stray in-place write could put back the value already there and go
            // unnoticed.
            ColorMatrixValues m = kIdentityColorMatrix;
            m[4] = 9;
            m[18] = 0.5f;
            applyColorMatrix(s, r, t, p, m);
            return region(s, t, r, p);
        },
        400);
    expectOnlyInside(
        sweep,
        [&](const Bitmap& s, Bitmap& t) {
            const QRect r = sweep.rect();
            const QPoint p = sweep.point();
            copyPixels(s, r, t, p);
            return region(s, t, r, p);
        },
        400);
    expectOnlyInside(
        sweep,
        [&](const Bitmap& s, Bitmap& t) {
            const QRect r = sweep.rect();
            const QPoint p = sweep.point();
            copyChannel(s, r, t, p, Channel::Green, Channel::Alpha);
            return region(s, t, r, p);
        },
        400);
    expectOnlyInside(
        sweep,
        [&](const Bitmap&, Bitmap& t) {
            const QRect r = sweep.rect();
            fillRect(t, r, 0x12345678u);
            // A fill has no source, so the allowed area is just the rectangle cut to the target.
            return r & t.rect();
        },
        200);
}

TEST(ClippingSweep, BlurAndEffectsTouchOnlyTheClippedTarget) {
    Sweep sweep;
    auto region = [&](const Bitmap& s, Bitmap& t, QRect r, QPoint p) {
        return CopyRegion::clip(s.rect(), r, t.rect(), p).targetRect();
    };
    expectOnlyInside(
        sweep,
        [&](const Bitmap& s, Bitmap& t) {
            const QRect r = sweep.rect();
            const QPoint p = sweep.point();
            // The status must be ok in every round, including those where clipping leaves nothing
            // to do and those with a blur of 1.0e7.
            EXPECT_TRUE(applyBoxBlur(s, r, t, p, sweep.amount(), sweep.amount()).ok());
            return region(s, t, r, p);
        },
        400);
    expectOnlyInside(
        sweep,
        [&](const Bitmap& s, Bitmap& t) {
            const QRect r = sweep.rect();
            const QPoint p = sweep.point();
            // Only the blur and the two flags vary here. The next sweep varies distance and angle,
            // so that the effect is also moved.
            Shadow glow = Shadow::glow();
            glow.blurX = sweep.amount();
            glow.blurY = sweep.amount();
            glow.inner = sweep.between(0, 1) == 1;
            glow.knockout = sweep.between(0, 1) == 1;
            EXPECT_TRUE(applyShadow(s, r, t, p, glow).ok());
            return region(s, t, r, p);
        },
        300);
    expectOnlyInside(
        sweep,
        [&](const Bitmap& s, Bitmap& t) {
            const QRect r = sweep.rect();
            const QPoint p = sweep.point();
            Shadow shadow;
            // Negative distances move the shadow opposite to its angle.
            shadow.distance = sweep.real(-20, 20);
            shadow.angle = sweep.real(0, 360);
            shadow.blurX = sweep.amount();
            shadow.inner = sweep.between(0, 1) == 1;
            shadow.hideObject = sweep.between(0, 1) == 1;
            EXPECT_TRUE(applyShadow(s, r, t, p, shadow).ok());
            return region(s, t, r, p);
        },
        300);
}

TEST(ClippingSweep, DrawAndGradientTouchOnlyTheClip) {
    Sweep sweep;
    expectOnlyInside(
        sweep,
        [&](const Bitmap& s, Bitmap& t) {
            DrawOptions o;
            // The two extremes shrink the source to almost nothing or blow it up far past the
            // target. X and y are picked separately, so one draw can do both at once.
            const double scales[] = {1e-6, 0.3, 1, 2.5, 1e6};
            // QTransform applies the last call first: a point is scaled, then rotated, then moved.
            o.transform = QTransform()
                              .translate(sweep.real(-10, 10), sweep.real(-10, 10))
                              .rotate(sweep.between(0, 1) ? sweep.real(0, 360) : 0)
                              .scale(scales[sweep.between(0, 4)], scales[sweep.between(0, 4)]);
            o.smoothing = sweep.between(0, 1) == 1;
            // Steps through the enum by number, so the upper bound has to stay within the values
            // CompositeMode defines.
            o.mode = static_cast<CompositeMode>(sweep.between(0, 11));
            o.clip = sweep.rect();
            if (sweep.between(0, 2) == 0) o.colorTransform = ChannelTransform::tint(0x336699, 0.5);
            EXPECT_TRUE(draw(s, t, o).ok());
            // The clip is not cut to the target here. That does no harm, because expectOnlyInside
            // looks only at pixels that exist in the target.
            return *o.clip;
        },
        600);
    expectOnlyInside(
        sweep,
        [&](const Bitmap&, Bitmap& t) {
            const QRect area = sweep.rect();
            // The centre may lie outside the bitmap and the radius may be a fraction of a pixel.
            // Neither may widen the area that is painted.
            drawRadialGradient(t, area,
                               RadialGradient::circle({sweep.real(-5, 10), sweep.real(-5, 10)},
                                                      sweep.real(0.1, 30),
                                                      {{0xFF0000, 0.5, 10}, {0x0000FF, 1, 200}}),
                               static_cast<CompositeMode>(sweep.between(0, 11)));
            return area;
        },
        300);
}

} // namespace
