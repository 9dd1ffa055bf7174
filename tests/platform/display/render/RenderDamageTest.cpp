/*
 * Checks that repainting only the changed part of a stage gives the same pixels as painting all of
 * it. DamageRig keeps one renderer and one frame across paints and compares the frame with one
 * made by a fresh renderer. A DamageCase builds a scene and returns a change to repeat, together
 * with a limit on the pixels repainted, so both too little and too much damage fail. The remaining
 * tests look at whole repaints, pending damage, cached pictures and skipped objects. The first
 * paint of a scene has to come before its change, since damage is measured against what was
 * painted last.
 */
#include "RenderTestSupport.h"

#include "support/HeadlessStage.h"

#include "platform/display/BitmapFilter.h"
#include "platform/display/TextField.h"
#include "platform/raster/PixelCopy.h"

#include <QPainter>

#include <functional>
#include <ostream>
#include <string>

using namespace platform;
using namespace rendertest;

namespace {

// A stage painted by one renderer frame after frame (painting only what
// changed), checked against a second renderer that paints every frame whole.
struct DamageRig {
    // The size returns below as the bound 200 * 150, which means the whole stage may be repainted
    // and the case then tests the pixels alone.
    support::HeadlessStage headless{200, 150};
    // This renderer and the frame belong together: it repaints parts on the understanding that the
    // rest of the frame is still what it painted.
    Renderer partial;
    QImage frame;

    Stage& stage() { return headless.stage(); }

    // Paints the change; every pixel must equal a whole repaint's.
    ::testing::AssertionResult paintMatchesWhole() {
        partial.paintStage(stage(), frame);
        // New on each call and given an empty image, so it has no history and must paint
        // everything. It also keeps its counters apart from those of the partial renderer.
        Renderer whole;
        QImage expected;
        whole.paintStage(stage(), expected);
        // The comparison is exact, with no tolerance, because a seam off by one level would remain
        // visible at the border of the repainted area.
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                if (frame.pixel(x, y) != expected.pixel(x, y))
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") is "
                           << QString::number(frame.pixel(x, y), 16).toStdString()
                           << ", a whole repaint gives "
                           << QString::number(expected.pixel(x, y), 16).toStdString();
        return ::testing::AssertionSuccess();
    }
    qint64 paintedPixels() const {
        qint64 pixels = 0;
        // The rectangles of a QRegion do not overlap, so their areas add up to the number of
        // distinct pixels.
        for (const QRect& rect : partial.paintedRegion())
            pixels += qint64{rect.width()} * rect.height();
        return pixels;
    }
};

// Neighbouring pixels differ in red across and in blue down, so a sample taken from the wrong
// place changes the colour. Red wraps after column 51: 51 * 5 = 255, and column 52 gives 4.
std::shared_ptr<BitmapView> gradientView(int width, int height, bool smoothing) {
    auto bitmap = solidBitmap(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->setPixel32(x, y,
                               0xFF000000u | std::uint32_t(x * 5 % 256) << 16 | std::uint32_t(y * 7 % 256));
    return std::make_shared<BitmapView>(bitmap, smoothing);
}

// Each case builds a scene, paints it, makes one change and paints again;
// `most` bounds the pixels the change may repaint.
struct DamageCase {
    std::string name;
    // The outer function adds objects to the rig's stage and returns the change. That closure
    // outlives the builder's locals, so it must capture what it needs by value.
    std::function<std::function<void()>(DamageRig&)> sceneAndChange;
    qint64 most;
};

void PrintTo(const DamageCase& damageCase, std::ostream* out) {
    *out << damageCase.name;
}

class RenderDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(RenderDamageTest, PaintsOnlyTheChangeAndMatchesAWholeRepaint) {
    DamageRig rig;
    const auto change = GetParam().sceneAndChange(rig);
    // The first paint covers the whole stage and sets the baseline, so the limit is not applied to
    // it.
    ASSERT_TRUE(rig.paintMatchesWhole());
    // The same frame is carried through all three steps, so pixels left stale by one step can
    // still be caught at a later one.
    for (int step = 0; step < 3; ++step) {
        change();
        EXPECT_TRUE(rig.paintMatchesWhole()) << "after change " << step + 1;
        EXPECT_LE(rig.paintedPixels(), GetParam().most) << "after change " << step + 1;
    }
}

const DamageCase kCases[] = {
    {"StampIntoAScaledSmoothedBitmap",
     [](DamageRig& rig) {
         auto photo = gradientView(60, 40, true);
         photo->setScale(3.3);
         auto stroke = std::make_shared<BitmapView>(solidBitmap(50, 40, 0), true);
         stroke->setScale(3.7);
         stroke->setAlpha(0.75);
         rig.stage().addChild(photo);
         rig.stage().addChild(stroke);
         // The closure keeps its own x between calls and stamps at columns 3, 12 and 21, inside
         // the 50-wide bitmap. It changes pixels without touching the view that shows them.
         return [bitmap = stroke->bitmapData(), x = 3]() mutable {
             fillRect(*bitmap, QRect(x, 10, 4, 5), 0xFFFF2020u);
             x += 9;
         };
     },
     // 4 × 5 pixels (and one around them) at 3.7 pixels each, with a pixel of edge.
     qint64{25 * 29}},
    {"AFadeRepaintsTheFadingBox",
     [](DamageRig& rig) {
         rig.stage().addChild(gradientView(200, 150, false));
         auto toast = std::make_shared<Sprite>();
         toast->graphics().beginFill(0x303030, 0.85);
         toast->graphics().drawRoundRect(0, 0, 80, 30, 10);
         toast->graphics().endFill();
         toast->setPosition(60.5, 90.25);
         toast->setAlpha(0.1);
         rig.stage().addChild(toast);
         // Alpha goes from 0.1 to 0.4, 0.7 and 1. The box spans 60.5 to 140.5 and 90.25 to 120.25,
         // so it touches 81 by 31 pixels; one more on each side gives the limit of 83 by 33.
         return [toast] { toast->setAlpha(toast->alpha() + 0.3); };
     },
     qint64{83 * 33}},
    {"AMoveRepaintsWhereItWasAndWhereItIs",
     [](DamageRig& rig) {
         rig.stage().addChild(filledRect(0, 0, 200, 150, 0x2060A0));
         auto box = filledRect(0, 0, 20, 10, 0xFFCC00);
         box->setPosition(10, 10);
         rig.stage().addChild(box);
         // At 25.5 the box touches 21 columns instead of 20. The limit allows 23 by 13 pixels for
         // the old place and as much for the new one.
         return [box] { box->setX(box->x() + 15.5); };
     },
     qint64{2 * 23 * 13}},
    {"ARemovedChildLeavesNothingBehind",
     [](DamageRig& rig) {
         auto layer = std::make_shared<Sprite>();
         rig.stage().addChild(layer);
         for (int i = 0; i < 3; ++i) {
             auto box = filledRect(0, 0, 30, 30, 0x10A040);
             box->setPosition(10 + i * 50, 20);
             layer->addChild(box);
         }
         // Three changes remove all three boxes, so the last step leaves an empty layer and must
         // still erase the final box.
         return [layer] {
             if (layer->numChildren() > 0) layer->removeChildAt(0);
         };
     },
     qint64{200 * 150}},
    {"AChildUnderABlurRepaintsThatBlurReach",
     [](DamageRig& rig) {
         auto blurred = std::make_shared<Sprite>();
         auto moving = filledRect(0, 0, 10, 10, 0xFFFFFF);
         moving->setPosition(40, 40);
         blurred->addChild(filledRect(0, 0, 120, 80, 0x000080));
         blurred->addChild(moving);
         // The filter sits on the parent, so moving the child changes pixels beyond the child's
         // own bounds, as far as the blur spreads them.
         blurred->setFilters({BlurFilter{8, 8, 1}});
         rig.stage().addChild(blurred);
         return [moving] { moving->setX(moving->x() + 20); };
     },
     qint64{200 * 150}},
    {"AShadowCasterThatMovesTakesItsShadowAlong",
     [](DamageRig& rig) {
         rig.stage().addChild(filledRect(0, 0, 200, 150, 0xE0E0E0));
         auto caster = filledRect(0, 0, 20, 20, 0xC02020);
         caster->setPosition(30, 30);
         Shadow shadow;
         shadow.distance = 12;
         shadow.blurX = shadow.blurY = 6;
         caster->setFilters({shadow});
         rig.stage().addChild(caster);
         // A step of 25 exceeds the caster's width of 20, so its old place is left entirely and
         // the old shadow has to be erased with it. The limit allows a square of 48 for each
         // place.
         return [caster] { caster->setX(caster->x() + 25); };
     },
     qint64{2 * 48 * 48}},
    {"AMaskDrawnIntoRepaintsWhatItMasks",
     [](DamageRig& rig) {
         auto colour = gradientView(100, 75, true);
         colour->setScale(2);
         colour->setCacheAsBitmap(true);
         // The mask starts fully clear and, at 50 by 38 times 4, spans the stage. The first paint
         // therefore hides the picture, and each stamp reveals another square of it.
         auto mask = std::make_shared<BitmapView>(solidBitmap(50, 38, 0), false);
         mask->setScale(4);
         rig.stage().addChild(colour);
         rig.stage().addChild(mask);
         colour->setMask(mask);
         return [bitmap = mask->bitmapData(), x = 2]() mutable {
             fillRect(*bitmap, QRect(x, 5, 6, 6), 0xFF000000u);
             x += 10;
         };
     },
     // 6 × 6 mask pixels (and one around them) at 4 pixels each, with a pixel of edge.
     qint64{34 * 34}},
    {"AMovingMaskRepaintsWhereItWasAndWhereItIs",
     [](DamageRig& rig) {
         auto colour = gradientView(100, 75, true);
         colour->setScale(2);
         colour->setCacheAsBitmap(true);
         auto mask = filledRect(0, 0, 20, 20, 0xFFFFFF, 0.7);
         mask->setPosition(30, 30);
         rig.stage().addChild(colour);
         colour->setMask(mask); // without a parent: placed as a child of the stage
         // The steps go to 47.5, 65 and 82.5. At a half pixel the 20-wide mask touches 21 columns,
         // and one more on each side gives 23. The cached picture beneath does not move, so the
         // damage must come from the mask.
         return [mask] { mask->setX(mask->x() + 17.5); };
     },
     qint64{2 * 23 * 23}},
    // QPainter samples a turned picture cut by a clip in another way: all of it is painted again.
    {"AStampOverATurnedSmoothedPictureRepaintsThePicture",
     [](DamageRig& rig) {
         auto turned = gradientView(120, 90, true);
         turned->setRotation(17);
         turned->setScale(1.7);
         turned->setPosition(40.25, -20.5);
         rig.stage().addChild(turned);
         auto box = filledRect(0, 0, 7, 5, 0xFFFFFF, 0.5);
         box->setPosition(61, 47);
         rig.stage().addChild(box);
         return [box] { box->setPosition(box->x() + 13, box->y() + 11); };
     },
     qint64{200 * 150}},
    {"AStampOverATurnedShape",
     [](DamageRig& rig) {
         // Same turn and scale as the picture above, but drawn as a vector shape. A clip does not
         // alter its pixels here, so the damage stays small: 7 by 5, plus one for fractions and
         // two for edges, is 10 by 8 for each place.
         auto turned = std::make_shared<Sprite>();
         turned->graphics().beginFill(0x20A0C0, 0.8);
         turned->graphics().drawRoundRect(0, 0, 120, 90, 20);
         turned->graphics().endFill();
         turned->setRotation(17);
         turned->setScale(1.7);
         turned->setPosition(40.25, -20.5);
         rig.stage().addChild(turned);
         auto box = filledRect(0, 0, 7, 5, 0xFFFFFF, 0.5);
         box->setPosition(61, 47);
         rig.stage().addChild(box);
         return [box] { box->setPosition(box->x() + 13, box->y() + 11); };
     },
     qint64{2 * 10 * 8}},
    {"HidingAndShowingRepaintsTheObject",
     [](DamageRig& rig) {
         rig.stage().addChild(gradientView(200, 150, false));
         auto label = std::make_shared<TextField>();
         label->setWidth(100);
         label->setHeight(24);
         label->setText(QStringLiteral("Hello"));
         label->setPosition(20, 30);
         rig.stage().addChild(label);
         // Toggles, so hiding and showing are both exercised over the three steps. The limit
         // leaves a margin around the 100 by 24 field.
         return [label] { label->setVisible(!label->visible()); };
     },
     qint64{110 * 30}},
};

INSTANTIATE_TEST_SUITE_P(Changes, RenderDamageTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(RenderDamage, AnUnchangedStageIsNotPaintedAndAFirstPaintIsWhole) {
    DamageRig rig;
    rig.stage().addChild(filledRect(10, 10, 20, 20, 0xFF0000));
    ASSERT_TRUE(rig.partial.paintStage(rig.stage(), rig.frame));
    EXPECT_EQ(rig.partial.paintedRegion(), QRegion(0, 0, 200, 150));
    // The return value tells whether anything was painted; with no change the region must be empty
    // as well.
    EXPECT_FALSE(rig.partial.paintStage(rig.stage(), rig.frame));
    EXPECT_TRUE(rig.partial.paintedRegion().isEmpty());
}

TEST(RenderDamage, ATargetAlteredSinceThePaintIsPaintedWhole) {
    DamageRig rig;
    auto box = filledRect(0, 0, 20, 20, 0xFF0000);
    rig.stage().addChild(box);
    rig.partial.paintStage(rig.stage(), rig.frame);
    {
        // Draws into the frame without the renderer's knowledge. The braces end this painter
        // before the frame is painted again.
        QPainter scribble(&rig.frame);
        scribble.fillRect(100, 100, 30, 30, Qt::green);
    }
    // This small move alone would not cover the green square at 100, 100, so a partial repaint
    // would leave it standing.
    box->setX(5);
    EXPECT_EQ(rig.partial.pendingDamage(rig.stage(), rig.frame), QRegion(0, 0, 200, 150));
    EXPECT_TRUE(rig.paintMatchesWhole());
    EXPECT_EQ(rig.partial.paintedRegion(), QRegion(0, 0, 200, 150));
}

TEST(RenderDamage, ThePendingDamageIsWhatThePaintThenPaints) {
    DamageRig rig;
    auto box = filledRect(0, 0, 20, 20, 0xFF0000);
    rig.stage().addChild(box);
    rig.partial.paintStage(rig.stage(), rig.frame);
    box->setPosition(50, 60);
    const QRegion pending = rig.partial.pendingDamage(rig.stage(), rig.frame);
    EXPECT_TRUE(pending.contains(QRect(0, 0, 20, 20)));
    EXPECT_TRUE(pending.contains(QRect(50, 60, 20, 20)));
    EXPECT_FALSE(pending.contains(QPoint(150, 120)));
    // Asking must not use up the damage, or the paint that follows would miss the change.
    EXPECT_EQ(rig.partial.pendingDamage(rig.stage(), rig.frame), pending); // looking changes nothing
    ASSERT_TRUE(rig.paintMatchesWhole());
    EXPECT_EQ(rig.partial.paintedRegion(), pending);
}

TEST(RenderDamage, ACachedPictureOutsideTheDamageIsKept) {
    DamageRig rig;
    auto cached = gradientView(50, 50, true);
    cached->setScale(1.5);
    cached->setCacheAsBitmap(true);
    auto box = filledRect(0, 0, 10, 10, 0xFFFFFF);
    box->setPosition(150, 120);
    rig.stage().addChild(cached);
    rig.stage().addChild(box);
    rig.partial.paintStage(rig.stage(), rig.frame);
    // The count after the first paint; neither move below may raise it.
    const int renders = rig.partial.stats().cacheRenders;
    // The damage now lies far from the cached picture, which spans 75 by 75 at the origin. Its
    // entry has to survive a pass that does not draw it.
    box->setX(160);
    ASSERT_TRUE(rig.paintMatchesWhole());
    // If the previous pass had dropped the entry, putting the picture down here would need another
    // render.
    cached->setX(3);
    ASSERT_TRUE(rig.paintMatchesWhole());
    EXPECT_EQ(rig.partial.stats().cacheRenders, renders);
    EXPECT_EQ(rig.partial.cache().subtreeCount(), 1u);
}

} // namespace

// A pass leaves out what lies wholly outside the pixels it paints, and
// keeps drawing what only its anti-aliased edge brings into them.
TEST(RenderDamage, APassDrawsOnlyWhatReachesIt) {
    DamageRig rig;
    // The width of 20.5 leaves a half-covered column at the right edge, close to the moving box,
    // so this shape still has to be drawn when that box changes.
    auto near = filledRect(0, 0, 20.5, 20, 0x00FF00);
    auto moving = filledRect(22, 5, 6, 6, 0xFF0000);
    auto far = filledRect(150, 100, 30, 30, 0x0000FF);
    for (const auto& shape : {near, moving, far})
        rig.stage().addChild(shape);
    rig.partial.paintStage(rig.stage(), rig.frame);
    // Clears the count of the first paint, so the number below belongs to the next paint alone.
    rig.partial.resetStats();
    moving->setY(8);
    ASSERT_TRUE(rig.paintMatchesWhole());
    EXPECT_EQ(rig.partial.stats().objectsSkipped, 1); // the far box
    // Old and new place are now far apart and painted in separate passes. The old one leaves out
    // the far box and the moved box; the new one leaves out the near and the far box.
    moving->setPosition(120, 60);
    rig.partial.resetStats();
    ASSERT_TRUE(rig.paintMatchesWhole());
    EXPECT_EQ(rig.partial.stats().objectsSkipped, 4); // two passes, each leaving out two boxes
}
