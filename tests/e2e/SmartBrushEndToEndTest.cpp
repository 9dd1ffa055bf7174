#include "app/lib/components/Slider.h"
#include "app/model/MainModel.h"
#include "app/panels/OptionsPanel.h"
#include "app/view/EditView.h"
#include "app/view/MainView.h"
#include "app/view/TopMenu.h"
#include "support/SaveAppTestSupport.h"
#include "support/TwoColourFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using support::TwoColourFixture;

// The whole app on a headless stage: a red disc on a green-grey field
// opened, the colour tolerance set in the options panel, a stroke from the
// disc across its edge, and the session in the settings file.
class SmartBrushEndToEndTest : public save_test::SaveAppTest {
protected:
    app::OptionsPanel& panel() { return *mainView().optionsMenu(); }

    void tapOn(const platform::DisplayObject& object) {
        const QPointF at = object.getBounds(nullptr).center();
        stage.tap(at.x(), at.y());
    }
};

TEST_F(SmartBrushEndToEndTest, AStrokeStartedOnTheDiscLeavesTheFieldGreyInTheSavedSession) {
    ASSERT_TRUE(storage.isValid());
    stage.advance(2600);
    loadPhoto(TwoColourFixture::make());
    ASSERT_TRUE(model()->workingData);
    ASSERT_EQ(model()->workingData->width(), TwoColourFixture::kWidth)
        << "the fixture is its own working copy";
    stage.advance(600);
    ASSERT_FALSE(canvas().isFading());
    ASSERT_TRUE(mainView().isMenuOpen());

    // The tool bar's options button; the wheel scrolls the column to its last section.
    tapOn(*mainView().topMenu()->optionsButton());
    stage.advance(600);
    ASSERT_TRUE(mainView().isOptionsOpen());
    const app::Slider& tolerance = *panel().toleranceSlider();
    // Right of the controls, on the column itself (the strip takes its own wheel).
    const double besideControls = panel().bg()->getBounds(nullptr).right() - 10;
    for (int turn = 0; turn < 40 && tolerance.getBounds(nullptr).bottom() > 760; ++turn)
        stage.wheel(besideControls, 400, -3);
    const QRectF track = tolerance.track()->getBounds(nullptr);
    ASSERT_LT(track.bottom(), 768) << "the slider is on screen";
    stage.press(track.left() + 1, track.center().y());
    stage.move(track.left() + track.width() * 0.5, track.center().y());
    stage.frames(2);
    stage.release(track.left() + track.width() * 0.5, track.center().y());
    EXPECT_NEAR(model()->currentTolerance(), 0.5, 0.01);

    // Close the panel beside it, then paint from the disc across its right edge.
    stage.tap(900, 400);
    stage.advance(600);
    ASSERT_FALSE(mainView().isOptionsOpen());
    const int entries = static_cast<int>(model()->historyList().size());
    stage.drag(QPointF(430, 384), QPointF(980, 384), 30);
    EXPECT_EQ(static_cast<int>(model()->historyList().size()), entries + 1) << "one stroke";

    // The session saved a moment later: its (softened) mask shows the disc
    // under the stroke and none of the field beyond the softening.
    stage.advance(5);
    const platform::BitmapPtr mask = savedSessionMask();
    ASSERT_TRUE(mask);
    const platform::Bitmap& pixels = *mask;
    ASSERT_EQ(pixels.width(), canvas().maskData()->width());
    const double toPhoto = static_cast<double>(TwoColourFixture::kWidth) / pixels.width();
    // The softening reaches half its blur on each side: a few mask pixels.
    const double reach = model()->calculatedHardness / 2.0 + 2;
    int onDiscLowest = 255;
    int onFieldHighest = 0;
    int fieldCounted = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const double px = (x + 0.5) * toPhoto;
            const double py = (y + 0.5) * toPhoto;
            if (TwoColourFixture::fromEdge(px, py) < (reach + 1) * toPhoto) continue;
            const int alpha = static_cast<int>(pixels.getPixel32(x, y) >> 24);
            if (TwoColourFixture::inDisc(px - 0.5, py - 0.5)) continue;
            onFieldHighest = std::max(onFieldHighest, alpha);
            ++fieldCounted;
        }
    for (double sx = 470; sx < 690; sx += 4) {
        const QPointF at = canvas().maskBitmap()->globalToLocal(QPointF(sx, 384));
        onDiscLowest = std::min(
            onDiscLowest,
            static_cast<int>(pixels.getPixel32(static_cast<int>(at.x()), static_cast<int>(at.y())) >> 24));
    }
    EXPECT_GT(fieldCounted, 1000);
    EXPECT_LE(onFieldHighest, 12) << "the field, though stroked over from x 702 to 980, stays grey";
    EXPECT_GE(onDiscLowest, 250) << "the disc is painted back under the stroke";
}

} // namespace
