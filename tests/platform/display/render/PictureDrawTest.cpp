/*
 * Paints one picture twice over identical noise, once with QPainter as the reference and once with
 * the direct kernels, and compares the results. Case describes a placement, prepare applies it to
 * a painter, and drawBothWays returns the pair. The kernels tell by their return value whether
 * they drew, so the tests check that value as well as the pixels. Backdrops are rebuilt from their
 * size and seed 7 rather than passed around, so a test that paints its own copy has to use the
 * same size and seed as drawBothWays.
 */
#include "platform/display/render/PictureDraw.h"

#include "platform/display/render/RenderMask.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Noise with every alpha from clear to opaque, premultiplied as a picture
// must be; opaque noise as RGB32.
QImage noise(int width, int height, std::uint32_t seed, bool opaque) {
    QImage image(width, height, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps at 32 bits, so a given size and seed give the same image
            // on each call. Tests rely on this to rebuild an untouched backdrop for comparison.
            seed = seed * 1664525u + 1013904223u;
            // A top byte divisible by 4 becomes alpha 0 and any other is kept, up to 255. So 128
            // gives a clear pixel, while 129 stays and turns a channel of 200 into 200 * 129 / 255
            // = 101, which keeps channels at or below alpha.
            const std::uint32_t alpha = opaque ? 255 : (seed >> 24) % 4 == 0 ? 0 : (seed >> 24);
            const auto channel = [&](int shift) { return ((seed >> shift) & 0xFF) * alpha / 255; };
            row[x] = alpha << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
        }
    }
    return image;
}

// An aggregate filled by position: the lists below give values in the order of these fields, so
// inserting or reordering a field silently changes what they mean. Trailing fields left out take
// the defaults here.
struct Case {
    std::string name;
    QTransform toDevice;
    double opacity = 1;
    bool opaque = false;
    bool smooth = true;
    // In device pixels, not in the picture's coordinates.
    QRect clip{0, 0, 160, 120};
    std::optional<QRect> part; // the whole picture when none
    int threads = 1;
    QSize picture{53, 41};
    QSize target{160, 120};
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

struct Drawn {
    QImage byQPainter;
    QImage direct;
    bool drewDirect = false;
};

// Both ways of drawing go through this one setup, so a difference in the result comes from the
// drawing itself and not from the painter's state.
void prepare(QPainter& painter, const Case& c) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, c.smooth);
    // The clip is set while the transform is still the identity, so it stays in device pixels. Set
    // after a transform of 2.2 with offset -7.3, a left edge of 20 would land at 36.7.
    painter.setClipRect(c.clip);
    painter.setTransform(c.toDevice);
    painter.setOpacity(c.opacity);
}

// Draws the case on two copies of one backdrop. When the kernels refuse, drewDirect is false and
// direct should still equal that backdrop.
Drawn drawBothWays(const Case& c, const QImage& picture) {
    const QImage under = noise(c.target.width(), c.target.height(), 7, false);
    const QRect part = c.part.value_or(picture.rect());
    Drawn drawn{under.copy(), under.copy()};
    {
        // The braces end the painter before its image is read or returned.
        QPainter painter(&drawn.byQPainter);
        prepare(painter, c);
        // Target and source are the same rectangle, so the placement comes from the painter's
        // transform alone.
        painter.drawImage(QRectF(part), picture, QRectF(part));
    }
    {
        QPainter painter(&drawn.direct);
        prepare(painter, c);
        drawn.drewDirect = drawPictureDirect(painter, {c.clip, c.threads}, picture, part);
    }
    return drawn;
}

// Maps x to sx * x + dx and y likewise, with no turn or shear. With 1.7, 1.3, 5.25 and 3.6 the
// point 10, 10 goes to 22.25, 16.6.
QTransform scaled(double sx, double sy, double dx, double dy) {
    return QTransform(sx, 0, 0, sy, dx, dy);
}

class PictureDrawTest : public ::testing::TestWithParam<Case> {};

// What the kernels draw is what QPainter draws, byte for byte: scaled up and
// down, at fractional places whose edges QPainter draws, clipped, cut to a
// part, translucent, on one core and several.
TEST_P(PictureDrawTest, GivesQPaintersBytes) {
    const Case& c = GetParam();
    const QImage picture = noise(c.picture.width(), c.picture.height(), 3, c.opaque);
    const Drawn drawn = drawBothWays(c, picture);
    // Checked first because after a refusal the image holds bare noise, and the pixel loop would
    // report a misleading difference.
    ASSERT_TRUE(drawn.drewDirect);
    for (int y = 0; y < drawn.direct.height(); ++y)
        for (int x = 0; x < drawn.direct.width(); ++x)
            ASSERT_EQ(drawn.direct.pixel(x, y), drawn.byQPainter.pixel(x, y)) << "at " << x << ", " << y;
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation. The default picture of 53 by 41 scaled by 2.5 and 2.25 ends at 132.5 and 92.25,
// inside the 160 by 120 target, so its partly covered edges are compared too. The wide cases need
// the larger target: 2000 * 2.37 + 3.3 = 4743.3 columns.
INSTANTIATE_TEST_SUITE_P(
    Placements, PictureDrawTest,
    ::testing::Values(
        Case{"MovedByWholePixels", scaled(1, 1, 17, -5)}, Case{"MovedOpaque", scaled(1, 1, 40, 30), 1, true},
        Case{"MovedTranslucent", scaled(1, 1, 3, 9), 0.6},
        Case{"MovedUnsmoothed", scaled(1, 1, 3, 9), 1, false, false},
        Case{"ScaledUp", scaled(2.5, 2.25, 0, 0)}, Case{"ScaledUpOpaque", scaled(3, 2.9, 0, 0), 1, true},
        Case{"ScaledUpAtFractions", scaled(1.7, 1.3, 5.25, 3.6)},
        Case{"ScaledDown", scaled(0.61, 0.8, 10.5, 7)}, Case{"StretchedOneWay", scaled(2.9, 0.55, 1, 2)},
        Case{"Translucent", scaled(1.9, 1.9, 2.5, 2.5), 0.75},
        Case{"TranslucentOpaque", scaled(1.9, 1.9, 2.5, 2.5), 0.3, true},
        Case{"Clipped", scaled(2.2, 2.2, -7.3, -3.1), 1, false, true, QRect(20, 15, 70, 50)},
        Case{"Part", scaled(2.1, 1.8, 4.4, 0), 1, false, true, QRect(0, 0, 160, 120), QRect(10, 5, 20, 30)},
        Case{"InBands", scaled(3, 2.9, 0.5, 0), 1, false, true, QRect(0, 0, 160, 120), std::nullopt, 4},
        // Wider than the runs QPainter samples a span in.
        Case{"Wide", scaled(2.37, 1.5, 3.3, 0), 1, false, true, QRect(0, 0, 5000, 6), std::nullopt, 1,
             QSize(2000, 3), QSize(5000, 6)},
        Case{"WideAndClipped", scaled(2.37, 1.5, 3.3, 0), 1, false, true, QRect(700, 0, 4000, 6),
             std::nullopt, 1, QSize(2000, 3), QSize(5000, 6)},
        // Without smoothing, each pixel takes the source pixel under it.
        Case{"UnsmoothedUp", scaled(2.5, 2.25, 0, 0), 1, false, false},
        Case{"UnsmoothedAtFractions", scaled(1.7, 1.3, 5.25, 3.6), 1, false, false},
        Case{"UnsmoothedDown", scaled(0.61, 0.8, 10.5, 7), 1, false, false},
        Case{"UnsmoothedFarDown", scaled(0.23, 0.3, 1.5, 2.5), 1, false, false},
        Case{"UnsmoothedTranslucent", scaled(3.44, 3.43, 0.2, 0.7), 0.75, false, false},
        Case{"UnsmoothedFaint", scaled(1.9, 1.9, 2.5, 2.5), 0.3, false, false},
        Case{"UnsmoothedClipped", scaled(2.2, 2.2, -7.3, -3.1), 1, false, false, QRect(20, 15, 70, 50)},
        Case{"UnsmoothedPart", scaled(3.44, 3.43, 4.4, 0), 0.75, false, false, QRect(0, 0, 160, 120),
             QRect(10, 5, 20, 30)},
        Case{"UnsmoothedPastTheEdge", scaled(3.0017, 2.9986, 0, 0), 1, false, false},
        Case{"UnsmoothedInBands", scaled(3, 2.9, 0.5, 0), 1, false, false, QRect(0, 0, 160, 120),
             std::nullopt, 4}),
    [](const auto& info) { return info.param.name; });

// Where the kernels would not give QPainter's pixels, nothing is drawn and
// the caller draws with QPainter.
TEST(PictureDraw, LeavesToQPainterWhatItsKernelsDoNotDraw) {
    const QImage picture = noise(20, 20, 5, false);
    // Several of these differ in one respect from a placement the kernels accept above. Shrinking
    // to 0.4 is refused with smoothing, while 0.23 without it is drawn; an opaque picture at
    // opacity 0.5 is refused when merely moved, while one at 0.3 is drawn when scaled.
    const Case refused[] = {
        {"Turned", QTransform().rotate(30)},
        {"Mirrored", scaled(-2, 2, 60, 0)},
        {"OpaqueScaledWithoutSmoothing", scaled(2, 2, 0, 0), 1, true, false},
        {"ShrunkBelowHalf", scaled(0.4, 1, 0, 0)},
        {"MovedByAFraction", scaled(1, 1, 0.5, 0), 1, false, false},
        {"OpaqueMovedTranslucent", scaled(1, 1, 2, 2), 0.5, true},
    };
    for (const Case& c : refused) {
        const QImage source = c.opaque ? noise(20, 20, 5, true) : picture;
        const Drawn drawn = drawBothWays(c, source);
        EXPECT_FALSE(drawn.drewDirect) << c.name;
        // A refusal must leave the target untouched, or the caller's own drawing would blend over
        // half-finished work.
        EXPECT_EQ(drawn.direct, noise(160, 120, 7, false)) << c.name;
    }
    QImage target = noise(160, 120, 7, false);
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    EXPECT_FALSE(drawPictureDirect(painter, {target.rect(), 1}, picture, picture.rect()));
    // Back to the normal mode, so that the missing clip is the one remaining reason to refuse.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    EXPECT_FALSE(drawPictureDirect(painter, {std::nullopt, 1}, picture, picture.rect()));
    painter.end();
    QImage scaledDevice = noise(160, 120, 7, false);
    // Set before the painter opens. The placement is otherwise a plain copy at the origin, so the
    // pixel ratio of 2 alone causes the refusal.
    scaledDevice.setDevicePixelRatio(2);
    QPainter onScaled(&scaledDevice);
    EXPECT_FALSE(drawPictureDirect(onScaled, {scaledDevice.rect(), 1}, picture, picture.rect()));
}

// Pixels said to be opaque are copied, the rest of the picture blended.
TEST(PictureDraw, CopiesThePixelsKnownOpaque) {
    QImage picture = noise(40, 30, 9, false);
    const QRect opaque(5, 4, 20, 12);
    // QRect::right and bottom name the last pixel inside, 24 and 15 here, hence the inclusive
    // loops.
    for (int y = opaque.top(); y <= opaque.bottom(); ++y)
        for (int x = opaque.left(); x <= opaque.right(); ++x)
            picture.setPixel(x, y, picture.pixel(x, y) | 0xFF000000u);
    // Moved by 11, 7 the opaque block covers columns 16 to 35 and rows 11 to 22. The second clip,
    // columns 20 to 31 from row 15 down, cuts through it, so rows 15 to 22 are copied and rows 23
    // to 36 blended.
    for (const QRect& clip : {QRect(0, 0, 160, 120), QRect(20, 15, 12, 40)}) {
        const Case c{"KnownOpaque", scaled(1, 1, 11, 7), 1, false, true, clip};
        Drawn drawn = drawBothWays(c, picture);
        QImage direct = noise(160, 120, 7, false);
        {
            QPainter painter(&direct);
            prepare(painter, c);
            // The opaque rectangle is given in the picture's coordinates, before the move.
            ASSERT_TRUE(drawPictureDirect(painter, {c.clip, 1}, picture, picture.rect(), opaque));
        }
        EXPECT_EQ(direct, drawn.byQPainter);
    }
}

// A scaled picture said to be opaque over all of it is sampled as QPainter
// samples it; one said to be opaque over a part only is still blended there.
TEST(PictureDraw, ScalesAPictureKnownOpaqueAsQPainterDoes) {
    QImage solid = noise(40, 30, 9, false);
    for (int y = 0; y < solid.height(); ++y)
        for (int x = 0; x < solid.width(); ++x)
            solid.setPixel(x, y, solid.pixel(x, y) | 0xFF000000u);
    // Left as plain noise, even inside the rectangle that is called opaque below. Copying there
    // instead of blending would therefore show up as a difference.
    const QImage patchy = noise(40, 30, 10, false);
    struct Known {
        const char* name;
        // A reference, so the images must outlive the list built from them.
        const QImage& picture;
        QRect opaque;
    };
    for (const Known& known :
         {Known{"Whole", solid, solid.rect()}, Known{"Part", patchy, QRect(5, 4, 20, 12)}})
        for (const Case& c : {Case{"AtFractions", scaled(2.3, 1.7, 4.5, 3.25)},
                              Case{"Translucent", scaled(1.5, 2, 0, 0), 0.6}}) {
            const Drawn drawn = drawBothWays(c, known.picture);
            QImage direct = noise(160, 120, 7, false);
            {
                QPainter painter(&direct);
                prepare(painter, c);
                ASSERT_TRUE(drawPictureDirect(painter, {c.clip, 1}, known.picture, known.picture.rect(),
                                              known.opaque));
            }
            EXPECT_EQ(direct, drawn.byQPainter) << known.name << " " << c.name;
        }
}

// A mask drawn at a picture's size as a brush leaves it: a soft blob, clear
// in the long runs around it and solid inside it.
QImage blobCoverage(int width, int height) {
    QImage coverage(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = (x - width * 0.6) / (width * 0.3);
            const double dy = (y - height * 0.5) / (height * 0.3);
            const double d = dx * dx + dy * dy;
            // The value d is 0 at the centre and 1 on the rim. Alpha is 255 up to 0.5, then falls
            // evenly: 0.75 gives 127 and 1 gives 0. At 700 by 50 the centre is 420, 25 and the
            // radii are 210 and 15, so columns before 210 and after 630 are clear.
            const int alpha = d < 0.5 ? 255 : d < 1 ? static_cast<int>(255 * (1 - d) * 2) : 0;
            coverage.setPixel(x, y, qRgba(alpha, alpha, alpha, alpha));
        }
    return coverage;
}

// Masking a picture while putting it down draws what QPainter draws of the
// picture that multiplyByCoverage makes: under noise and under a blob that
// hides whole blocks of the picture, which are passed over, and with the
// blob's shown columns, outside which nothing is looked at.
TEST(PictureDraw, MasksAPictureAsItPutsItDown) {
    const QImage picture = noise(700, 50, 21, false);
    const QImage blob = blobCoverage(700, 50);
    const std::vector<ShownColumns> blobShown = shownColumns(blob);
    struct Coverage {
        QImage picture;
        const std::vector<ShownColumns>* shown;
    };
    for (const auto& [coverage, shown] : {Coverage{noise(700, 50, 22, false), nullptr},
                                          Coverage{blob, nullptr}, Coverage{blob, &blobShown}}) {
        // Holds the reference picture, masked in a separate step. A QImage made by size starts
        // with undefined pixels, so the comparison needs multiplyByCoverage to write them all.
        QImage masked(picture.size(), QImage::Format_ARGB32_Premultiplied);
        multiplyByCoverage(picture, coverage, masked);
        for (const Case& c :
             {Case{"Whole", scaled(1, 1, 30, 20), 1, false, true, QRect(0, 0, 800, 120)},
              Case{"Faded", scaled(1, 1, -9, 4), 0.4, false, true, QRect(0, 0, 800, 120)},
              Case{"Clipped", scaled(1, 1, 12, 3), 1, false, true, QRect(40, 10, 530, 25), {}, 4}}) {
            Case wide = c;
            // The picture is 700 wide and is moved up to 30 to the right, which the default target
            // of 160 could not hold.
            wide.target = {800, 120};
            const Drawn drawn = drawBothWays(wide, masked);
            QImage direct = noise(800, 120, 7, false);
            {
                QPainter painter(&direct);
                prepare(painter, wide);
                // Takes the unmasked picture and its coverage, so masking and drawing happen in
                // one step. The column list may be null and must not change the result.
                ASSERT_TRUE(composeAndDrawDirect(painter, {c.clip, c.threads}, picture, coverage, shown))
                    << c.name;
            }
            EXPECT_EQ(direct, drawn.byQPainter) << c.name;
        }
    }
    QImage target = noise(160, 120, 7, false);
    QPainter painter(&target);
    // Masking while drawing is refused at a scale of 2, though the same scale is accepted for a
    // picture without coverage.
    painter.setTransform(scaled(2, 2, 0, 0));
    EXPECT_FALSE(composeAndDrawDirect(painter, {target.rect(), 1}, picture, noise(700, 50, 22, false)));
}

TEST(PictureDraw, CoversTheWholePixelsInsideTheClip) {
    const QRect part(0, 0, 10, 10);
    // Across, the part spans 0.5 to 15.5, so pixels 1 to 14 are whole; down, it spans 1.25 to
    // 21.25, so rows 2 to 20 are. That gives 14 by 19.
    EXPECT_EQ(wholePixelsCovered(scaled(1.5, 2, 0.5, 1.25), part, QRect(0, 0, 100, 100)),
              QRect(1, 2, 14, 19));
    EXPECT_EQ(wholePixelsCovered(scaled(2, 2, 0, 0), part, QRect(5, 0, 10, 8)), QRect(5, 0, 10, 8));
    EXPECT_TRUE(wholePixelsCovered(QTransform().rotate(10), part, QRect(0, 0, 100, 100)).isEmpty());
    // Ten units at 0.05 span 0.5 to 1.0, which contains no whole pixel.
    EXPECT_TRUE(wholePixelsCovered(scaled(0.05, 1, 0.5, 0), part, QRect(0, 0, 100, 100)).isEmpty());
}

} // namespace
