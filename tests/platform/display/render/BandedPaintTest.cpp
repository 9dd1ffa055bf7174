#include "RenderTestSupport.h"

#include "support/HeadlessStage.h"

#include "platform/display/render/BandedPaint.h"
#include "platform/raster/PixelCopy.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>

using namespace platform;
using namespace rendertest;

namespace {

BitmapPtr noiseBitmap(int width, int height, std::uint32_t seed, bool translucent) {
    auto bitmap = solidBitmap(width, height, 0);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t value = static_cast<std::uint32_t>(random());
            bitmap->setPixel32(x, y, translucent ? value : value | 0xFF000000u);
        }
    return bitmap;
}

// The editor's kind of stack on a stage large enough to be split: a photo
// scaled with smoothing, a cached colour layer through a stretched mask, a
// translucent stroke layer, and a turned, blended picture.
struct LargeStage {
    support::HeadlessStage headless{1601, 1203};
    std::shared_ptr<BitmapView> photo = std::make_shared<BitmapView>(noiseBitmap(331, 247, 1, false), true);
    std::shared_ptr<BitmapView> colour = std::make_shared<BitmapView>(noiseBitmap(331, 247, 2, false), true);
    std::shared_ptr<BitmapView> mask = std::make_shared<BitmapView>(noiseBitmap(160, 120, 3, true), false);
    std::shared_ptr<BitmapView> stroke = std::make_shared<BitmapView>(noiseBitmap(160, 120, 4, true), true);
    std::shared_ptr<BitmapView> turned = std::make_shared<BitmapView>(noiseBitmap(200, 150, 5, true), true);

    LargeStage() {
        for (const auto& view : {photo, colour}) {
            view->setScaleX(1601.0 / 331);
            view->setScaleY(1203.0 / 247);
        }
        for (const auto& view : {mask, stroke}) {
            view->setScaleX(1601.0 / 160);
            view->setScaleY(1203.0 / 120);
        }
        colour->setCacheAsBitmap(true);
        stroke->setAlpha(0.75);
        turned->setRotation(17);
        turned->setScale(4.3);
        turned->setPosition(300.25, 100.5);
        turned->setBlendMode(CompositeMode::Multiply);
        Stage& stage = headless.stage();
        stage.addChild(photo);
        stage.addChild(colour);
        stage.addChild(mask);
        stage.addChild(stroke);
        stage.addChild(turned);
        colour->setMask(mask);
    }
};

// The same stack inside a scrolled pane, as the editor's canvas lies: its
// clip on whole pixels (which bands follow) or between them (which they do
// not); and the mask smoothed, as the editor draws it, or sampled.
struct ScrolledStage : LargeStage {
    std::shared_ptr<Sprite> pane = std::make_shared<Sprite>();

    ScrolledStage(const QRectF& scroll, bool smoothMask) {
        Stage& stage = headless.stage();
        for (const auto& view : {photo, colour, mask, stroke, turned}) {
            stage.removeChild(view.get());
            pane->addChild(view);
        }
        pane->setPosition(3, 2);
        pane->setScrollRect(scroll);
        mask->setSmoothing(smoothMask);
        stage.addChild(pane);
    }
};

// Pixels of `many` that are not those of `one`, the first few reported.
int differingPixels(const QImage& one, const QImage& many, const std::string& what) {
    int differing = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            if (one.pixel(x, y) != many.pixel(x, y) && differing++ < 5)
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is 0x" << std::hex
                              << many.pixel(x, y) << ", expected 0x" << one.pixel(x, y);
    return differing;
}

TEST(BandedPaint, ALargeStageSplitOverCoresComesOutAsPaintedOnOne) {
    LargeStage scene;
    Renderer single;
    single.setThreads(1);
    Renderer banded;
    banded.setThreads(4);
    ASSERT_GE(bandCount(QRect(0, 0, 1601, 1203), banded.threads()), 4)
        << "the stage is large enough to split";
    for (int frame = 0; frame < 3; ++frame) {
        QImage one;
        QImage many;
        ASSERT_TRUE(single.paintStage(scene.headless.stage(), one));
        scene.headless.stage().markPainted();
        ASSERT_TRUE(banded.paintStage(scene.headless.stage(), many));
        int differing = 0;
        for (int y = 0; y < one.height(); ++y)
            for (int x = 0; x < one.width(); ++x)
                if (one.pixel(x, y) != many.pixel(x, y) && differing++ < 5)
                    ADD_FAILURE() << "frame " << frame << ": pixel (" << x << ", " << y << ") is 0x"
                                  << std::hex << many.pixel(x, y) << " split, 0x" << one.pixel(x, y)
                                  << " whole";
        ASSERT_EQ(differing, 0) << "frame " << frame;
        // Then with every kind of picture changed: the cache drawn again and masked again.
        scene.colour->bitmapData()->markChanged();
        fillRect(*scene.mask->bitmapData(), QRect(10 * frame, 5, 40, 30), 0xFF000000u);
        scene.turned->setX(scene.turned->x() + 33.3);
    }
}

TEST(BandedPaint, SmallAreasAndSingleCoresAreNotSplit) {
    EXPECT_EQ(bandCount(QRect(0, 0, 300, 200), 8), 1);
    EXPECT_EQ(bandCount(QRect(0, 0, 3840, 2160), 1), 1);
    EXPECT_EQ(bandCount(QRect(0, 0, 3840, 2160), 4), 4);
    EXPECT_EQ(bandCount(QRect(0, 0, 1000000, 3), 8), 3) << "never more bands than rows";
    EXPECT_EQ(bandCount(QRect(), 8), 1);
}

} // namespace

// Frame after frame, split over cores and on one, and against a renderer that
// keeps nothing from an earlier frame: the colour layer changes under an
// unchanged mask (its drawn mask is kept), then the mask changes.
TEST(BandedPaint, AScrolledPaneSplitOverCoresComesOutAsPaintedOnOneAndAsPaintedAfresh) {
    for (const QRectF& scroll :
         {QRectF(0, 0, 1590, 1190), QRectF(7, 5, 1500, 1100), QRectF(0.5, 0, 1590, 1190.25)})
        for (const bool smoothMask : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "scroll " << scroll.x() << ", " << scroll.y() << ", " << scroll.width() << " x "
                         << scroll.height() << (smoothMask ? ", smoothed mask" : ", sampled mask"));
            ScrolledStage scene(scroll, smoothMask);
            Stage& stage = scene.headless.stage();
            Renderer single;
            single.setThreads(1);
            Renderer banded;
            banded.setThreads(4);
            for (int frame = 0; frame < 4; ++frame) {
                QImage one;
                QImage many;
                QImage fresh;
                ASSERT_TRUE(single.paintStage(stage, one));
                stage.markPainted();
                ASSERT_TRUE(banded.paintStage(stage, many));
                stage.markPainted();
                Renderer afresh;
                afresh.setThreads(1);
                ASSERT_TRUE(afresh.paintStage(stage, fresh));
                ASSERT_EQ(differingPixels(one, many, "split, frame " + std::to_string(frame)), 0);
                ASSERT_EQ(differingPixels(fresh, one, "kept, frame " + std::to_string(frame)), 0);
                if (frame == 2)
                    fillRect(*scene.mask->bitmapData(), QRect(30, 5, 40, 30), 0x80000000u);
                else
                    fillRect(*scene.colour->bitmapData(), QRect(frame * 50, 20, 60, 90), 0xFF102030u + frame);
            }
        }
}
