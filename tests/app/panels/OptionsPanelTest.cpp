/*
 * Lays out an options panel on a headless stage and drives it with simulated presses, drags and
 * wheel turns. The fixture sets the view scale, the panel's scale and its size together, and its
 * helpers turn a fraction of a slider's track into a stage point, so tests follow the layout
 * instead of fixed coordinates. The tests cover the order and widths of the column, who takes a
 * wheel turn or a drag, the thumbnails, and the indicator shown while the brush size changes. The
 * last test needs no panel and checks the artwork by itself.
 */
#include "app/panels/OptionsPanel.h"
#include "app/lib/components/Slider.h"
#include "app/lib/components/Toggle.h"
#include "app/panels/BrushSelector.h"
#include "app/renderers/FilterStrip.h"
#include "app/view/MainView.h"
#include "platform/assets/SvgAsset.h"
#include "platform/events/MouseEvent.h"
#include "support/EditorTestSupport.h"
#include "support/HeadlessStage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using app::OptionsPanel;
using app::Slider;

// The panel as the main view shows it: scaled by the view scale and given
// the window's size in layout units.
class OptionsPanelTest : public testing::Test {
protected:
    OptionsPanelTest()
        : panel(std::make_shared<OptionsPanel>()) {
        stage.stage().addChild(panel);
        layOut(1.0, 1024, 768);
    }
    // The view scale is static and would otherwise carry over into the tests that run next.
    ~OptionsPanelTest() override { app::MainView::viewScale = 1; }

    // The static view scale and the panel's own scale must agree, so both are set before the size.
    // Tests call this again to lay out the same panel anew.
    void layOut(double viewScale, int width, int height) {
        app::MainView::viewScale = viewScale;
        panel->setScale(viewScale);
        panel->setSize(width, height);
    }
    // A point of a slider's track on the stage, at fraction f of its length.
    QPointF onTrack(const Slider& slider, double f) const {
        const auto& track = *slider.track();
        // Bounds taken against null are in stage coordinates, the ones the simulated mouse uses,
        // so the point stays right when the panel is scaled or scrolled.
        const QRectF bounds = track.getBounds(nullptr);
        return {bounds.left() + bounds.width() * f, bounds.center().y()};
    }
    // Presses at the middle of the track and moves to f without releasing, because the indicator
    // is visible only during the drag. A caller that needs the end of the drag must release the
    // mouse itself.
    void dragSizeSliderTo(double f) {
        const QPointF start = onTrack(*panel->sizeSlider(), 0.5);
        stage.press(start.x(), start.y());
        const QPointF to = onTrack(*panel->sizeSlider(), f);
        stage.move(to.x(), to.y());
        stage.frames(1);
    }

    support::HeadlessStage stage;
    std::shared_ptr<OptionsPanel> panel;
};

TEST_F(OptionsPanelTest, SixSlidersCarryTheirLabelsTopToBottom) {
    const auto sliders = panel->sliders();
    const QStringList labels{"Brush Size",  "Brush Edge Softening", "Color Enhancement",
                             "Color Shift", "Background Contrast",  "Background Blur"};
    for (std::size_t i = 0; i < sliders.size(); ++i) {
        EXPECT_EQ(sliders[i]->titleText()->text(), labels[static_cast<int>(i)]);
        // The text field must be at least 4 wider than its measured text, otherwise the caption
        // could be clipped.
        EXPECT_GE(sliders[i]->titleText()->width(), sliders[i]->titleText()->textWidth() + 4) << "not cut";
        EXPECT_EQ(sliders[i]->parent(), panel->content().get());
        if (i > 0) {
            EXPECT_GT(sliders[i]->y(), sliders[i - 1]->y());
        }
    }
    // The named accessors must return the very objects in the list, in the same order, since other
    // tests use both ways to reach a slider.
    EXPECT_EQ(panel->sizeSlider(), sliders[0]);
    EXPECT_EQ(panel->hardnessSlider(), sliders[1]);
    EXPECT_EQ(panel->colorSlider(), sliders[2]);
    EXPECT_EQ(panel->tintSlider(), sliders[3]);
    EXPECT_EQ(panel->contrastSlider(), sliders[4]);
    EXPECT_EQ(panel->blurSlider(), sliders[5]);
    EXPECT_EQ(panel->scrollPane().content(), panel->content());
    // The last child is drawn on top, so the indicator can cover the controls it is centred on.
    EXPECT_EQ(panel->children().back(), panel->sizeIndicator()) << "the indicator above everything";
}

TEST_F(OptionsPanelTest, TheColumnStandsInItsOrderWithItsGaps) {
    const double header = panel->brushHeader()->height();
    EXPECT_DOUBLE_EQ(panel->brushHeader()->y(), 0);
    EXPECT_DOUBLE_EQ(panel->brushSelector()->y(), header + 10);
    // The next control starts 10 under the bottom of the one above: a control at y 50 with height
    // 30 puts the next at 90.
    const auto below = [](const platform::DisplayObject& above) { return above.y() + above.height() + 10; };
    EXPECT_DOUBLE_EQ(panel->sizeSlider()->y(), below(*panel->brushSelector()));
    EXPECT_DOUBLE_EQ(panel->hardnessSlider()->y(), below(*panel->sizeSlider()));
    // A new section gets 20 more than the usual 10, so its header stands 30 below the last slider.
    EXPECT_DOUBLE_EQ(panel->imageHeader()->y(), below(*panel->hardnessSlider()) + 20);
    EXPECT_DOUBLE_EQ(panel->filterSelector()->y(), below(*panel->imageHeader()));
    // The offset is the strip's fixed 145 plus the gap of 10. It does not use the strip's measured
    // height as the other rows do.
    EXPECT_DOUBLE_EQ(panel->colorSlider()->y(), panel->filterSelector()->y() + 155)
        << "the strip's fixed 145";
    EXPECT_DOUBLE_EQ(panel->tintSlider()->y(), below(*panel->colorSlider()));
    EXPECT_DOUBLE_EQ(panel->contrastSlider()->y(), below(*panel->tintSlider()));
    EXPECT_DOUBLE_EQ(panel->blurSlider()->y(), below(*panel->contrastSlider()));
}

// One panel width with the widths expected from it: the background, the visible part of the filter
// strip and a slider's track.
struct WidthCase {
    int panelWidth;
    double background;
    int strip;
    double slider;
};

class OptionsPanelWidthTest : public OptionsPanelTest, public testing::WithParamInterface<WidthCase> {};

TEST_P(OptionsPanelWidthTest, TheBackgroundTakesMostOfHalfTheWidthAndTheControlsFollow) {
    const WidthCase c = GetParam();
    layOut(1.0, c.panelWidth, 600);
    EXPECT_DOUBLE_EQ(panel->bg()->width(), c.background);
    EXPECT_DOUBLE_EQ(panel->bg()->height(), 600);
    EXPECT_EQ(panel->filterSelector()->viewWidth(), c.strip);
    EXPECT_DOUBLE_EQ(panel->filterSelector()->x(), 20);
    for (const auto& slider : panel->sliders()) {
        EXPECT_DOUBLE_EQ(slider->trackWidth(), c.slider);
        EXPECT_DOUBLE_EQ(slider->x(), 20);
    }
    EXPECT_DOUBLE_EQ(panel->brushSelector()->x(), 20);
    for (const auto& header : {panel->brushHeader(), panel->imageHeader()})
        EXPECT_DOUBLE_EQ(header->width(), c.background) << "the header's band spans the panel";
    EXPECT_DOUBLE_EQ(panel->scrollPane().viewportWidth(), c.background);
    EXPECT_DOUBLE_EQ(panel->scrollPane().viewportHeight(), 600);
}

// The background is 45% of the panel's width but at least 300; the strip is 50 narrower and a
// track 55 narrower. Width 1000 gives 450, 400 and 395. Width 500 would give 225, so the minimum
// applies and the result is 300, 250 and 245, the same as for width 0.
INSTANTIATE_TEST_SUITE_P(Widths, OptionsPanelWidthTest,
                         testing::Values(WidthCase{1000, 450, 400, 395}, WidthCase{500, 300, 250, 245},
                                         WidthCase{0, 300, 250, 245}, WidthCase{2000, 900, 850, 845}));

TEST_F(OptionsPanelTest, TheColumnScrolls25BeyondItsLastControlWhateverTheLayouts) {
    // The layout is repeated to show that the 25 below the last control is set afresh and does not
    // add up with each pass.
    for (int i = 0; i < 3; ++i) {
        layOut(1.0, 800, 300);
        const double last = panel->selectColourToggle()->getBounds(panel->content().get()).bottom();
        EXPECT_DOUBLE_EQ(panel->content()->getBounds(panel->content().get()).bottom(), last + 25);
        // The scroll range is the content's height less the viewport's 300.
        EXPECT_DOUBLE_EQ(panel->scrollPane().maxVerticalScrollPosition(), last + 25 - 300);
    }
}

TEST_F(OptionsPanelTest, TheWheelScrollsTheColumnWithinWhatADragReaches) {
    layOut(1.0, 800, 300);
    const double max = panel->scrollPane().maxVerticalScrollPosition();
    // At width 800 the background is 360 wide and the tracks run from 20 to 325, so x 330 misses
    // the sliders but is still on the column.
    const QPointF beside(330, 60); // right of the controls, on the column
    stage.wheel(beside.x(), beside.y(), -2);
    // Two wheel steps down move the column by 40, so one step is worth 20.
    EXPECT_DOUBLE_EQ(panel->scrollPane().verticalScrollPosition(), 40);
    stage.wheel(beside.x(), beside.y(), 0, -2); // sideways: the column does not move
    EXPECT_DOUBLE_EQ(panel->scrollPane().verticalScrollPosition(), 40);
    // A turn far beyond the range must stop at the maximum, and the opposite one at 0.
    stage.wheel(beside.x(), beside.y(), -1000);
    EXPECT_DOUBLE_EQ(panel->scrollPane().verticalScrollPosition(), max);
    stage.wheel(beside.x(), beside.y(), 1000);
    EXPECT_DOUBLE_EQ(panel->scrollPane().verticalScrollPosition(), 0);

    // Over the strip the wheel moves the strip, not the column.
    layOut(1.0, 800, 768);
    // The panel is given a raw pointer, so the local keeps the picture alive while the test uses
    // it.
    const auto picture = editor_test::makePhoto(800, 600);
    panel->setSourceData(picture.get());
    // The point is given in the strip's own coordinates and converted, so it stays over the strip
    // wherever the column places it.
    const QPointF strip = panel->filterSelector()->localToGlobal(QPointF(100, 80));
    stage.wheel(strip.x(), strip.y(), -2);
    EXPECT_DOUBLE_EQ(panel->scrollPane().verticalScrollPosition(), 0);
    EXPECT_DOUBLE_EQ(panel->filterSelector()->scroller().scrollPosition(), 40);
}

TEST_F(OptionsPanelTest, APictureGivesThumbnailsOfTheFrameAndBringsTheColumnBackToTheTop) {
    layOut(1.0, 800, 300);
    // Scrolled away from 0 first, otherwise the check that a picture brings the column back to the
    // top would prove nothing.
    panel->scrollPane().setVerticalScrollPosition(120);
    const auto picture = editor_test::makePhoto(280, 220);
    panel->setSourceData(picture.get());
    // Thumbnails are half of this 280 by 220 picture, 140 by 110.
    EXPECT_EQ(panel->filterSelector()->imageWidth(), 140);
    EXPECT_EQ(panel->filterSelector()->imageHeight(), 110);
    ASSERT_EQ(panel->filterSelector()->thumbnails().size(), 12u);
    EXPECT_EQ(panel->filterSelector()->thumbnails()[0]->width(), 140);
    EXPECT_DOUBLE_EQ(panel->scrollPane().verticalScrollPosition(), 0);

    // A null picture must be accepted and must leave the twelve thumbnails as they were.
    panel->setSourceData(nullptr); // no working copy: opening goes on
    EXPECT_EQ(panel->filterSelector()->thumbnails().size(), 12u);
}

TEST_F(OptionsPanelTest, PressesStopAtThePanelTheStripAndTheSliders) {
    // A short window, so that the column has far to scroll.
    layOut(1.0, 1024, 500);
    const auto picture = editor_test::makePhoto(800, 600);
    panel->setSourceData(picture.get());
    int pressesAbove = 0;
    auto above = stage.stage().connect(platform::MouseEvent::MOUSE_DOWN, [&](platform::Event& e) {
        // Presses on the bare stage have the stage as their target and are not counted. A count
        // above 0 means that a press on a child travelled up past the panel.
        if (e.target() != &stage.stage()) ++pressesAbove;
    });
    auto& column = panel->scrollPane();
    // A drag up, in steps as a finger makes it.
    const auto dragUpFrom = [&](QPointF at) {
        // Moves 120 up in 12 steps of 10, then runs a frame before the scroll position is read.
        stage.drag(at, at - QPointF(0, 120), 12);
        stage.frames(1);
    };

    const QPointF strip = panel->filterSelector()->localToGlobal(QPointF(100, 80));
    // The window is only 500 high, so this makes sure the point is on screen before the drag
    // relies on it.
    ASSERT_LT(strip.y(), 500);
    dragUpFrom(strip);
    EXPECT_DOUBLE_EQ(column.verticalScrollPosition(), 0) << "a drag on the strip leaves the column";
    const QPointF slider = onTrack(*panel->hardnessSlider(), 0.3);
    dragUpFrom(slider);
    EXPECT_DOUBLE_EQ(column.verticalScrollPosition(), 0) << "a drag on a slider leaves the column";
    EXPECT_EQ(pressesAbove, 0);

    // The same drag on the column itself does scroll it.
    const QRectF header = panel->brushHeader()->getBounds(nullptr);
    // The header's band is neither strip nor slider, so a drag from there belongs to the column.
    // The check asks for more than 50 of the 120 dragged, not for an exact distance.
    dragUpFrom(QPointF(header.center().x(), header.bottom() - 2));
    EXPECT_GT(column.verticalScrollPosition(), 50);
    EXPECT_EQ(pressesAbove, 0) << "and stops at the panel";
}

// A view scale and a slider position, with the indicator's radius expected in stage units.
struct IndicatorCase {
    double viewScale;
    double size;
    double radiusOnScreen;
};

class SizeIndicatorTest : public OptionsPanelTest, public testing::WithParamInterface<IndicatorCase> {};

TEST_P(SizeIndicatorTest, ShowsTheBrushsSizeOnScreenOverTheKnob) {
    const IndicatorCase c = GetParam();
    layOut(c.viewScale, 1024, 768);
    dragSizeSliderTo(c.size);
    const auto& indicator = *panel->sizeIndicator();
    ASSERT_TRUE(indicator.visible());
    EXPECT_DOUBLE_EQ(panel->sizeSlider()->position(), c.size);
    const QRectF onScreen = indicator.getBounds(nullptr);
    // The bounds are measured on the stage, after scaling, and half their width is the radius.
    EXPECT_NEAR(onScreen.width() / 2, c.radiusOnScreen, 1e-9);
    EXPECT_NEAR(onScreen.height() / 2, c.radiusOnScreen, 1e-9);
    // Centred on the knob on the track's line, not above it over the captions.
    const QPointF knob = onTrack(*panel->sizeSlider(), c.size);
    EXPECT_NEAR(onScreen.center().x(), knob.x(), 1e-9);
    EXPECT_NEAR(onScreen.center().y(), knob.y(), 1e-9);
    EXPECT_FALSE(indicator.mouseEnabled());
}

// The radius on screen runs from 5.25 at position 0 to 66.5 at position 1 and must not change with
// the view scale. At scale 1.61875 the indicator is therefore about 3.24 in the panel's own units,
// which the scale brings back to 5.25.
INSTANTIATE_TEST_SUITE_P(Sizes, SizeIndicatorTest,
                         testing::Values(IndicatorCase{1.0, 0, 5.25}, IndicatorCase{1.0, 1, 66.5},
                                         IndicatorCase{1.61875, 0, 5.25}, IndicatorCase{0.85, 1, 66.5}));

TEST_F(OptionsPanelTest, TheIndicatorDimsTheColumnUntilTheRelease) {
    ASSERT_FALSE(panel->sizeIndicator()->visible());
    dragSizeSliderTo(0.4);
    ASSERT_TRUE(panel->sizeIndicator()->visible());
    // During the drag every child of the column except the size slider is at half alpha, and that
    // slider's caption is emptied. The indicator is not in the column, so it keeps full alpha.
    for (const auto& child : panel->content()->children())
        EXPECT_DOUBLE_EQ(child->alpha(), child == panel->sizeSlider() ? 1 : 0.5);
    EXPECT_EQ(panel->sizeSlider()->titleText()->text(), "");
    EXPECT_DOUBLE_EQ(panel->sizeIndicator()->alpha(), 1);

    const QPointF at = onTrack(*panel->sizeSlider(), 0.4);
    stage.release(at.x(), at.y());
    EXPECT_FALSE(panel->sizeIndicator()->visible());
    for (const auto& child : panel->content()->children())
        EXPECT_DOUBLE_EQ(child->alpha(), 1);
    EXPECT_EQ(panel->sizeSlider()->titleText()->text(), "Brush Size");

    // Any slider's press arms the hiding, also one that showed nothing.
    const QPointF other = onTrack(*panel->blurSlider(), 0.2);
    stage.press(other.x(), other.y());
    stage.frames(1);
    // Released at x 500, right of the background, which is about 460 wide at this window size.
    // Hiding an indicator that was never shown must leave the brush size caption as it is.
    stage.release(500, 700);
    EXPECT_FALSE(panel->sizeIndicator()->visible());
    EXPECT_EQ(panel->sizeSlider()->titleText()->text(), "Brush Size");
}

TEST(OptionsPanelArtwork, EveryAssetIsDrawnFromItsOrigin) {
    for (const QString& asset : {OptionsPanel::kAsset, OptionsPanel::kBrushHeaderAsset,
                                 OptionsPanel::kImageHeaderAsset, app::FilterStrip::kAsset}) {
        const auto loaded = platform::SvgAsset::load(asset);
        ASSERT_FALSE(loaded->isEmpty()) << asset.toStdString();
        const auto root = loaded->instantiate().root();
        // Bounds in the root's own coordinates show where the drawing itself begins, whatever
        // position the root has.
        const QRectF bounds = root->getBounds(root.get());
        EXPECT_NEAR(bounds.left(), 0, 0.5) << asset.toStdString();
        EXPECT_NEAR(bounds.top(), 0, 0.5) << asset.toStdString();
        EXPECT_GT(bounds.width(), 0);
    }
    for (const QString& asset : {OptionsPanel::kBrushHeaderAsset, OptionsPanel::kImageHeaderAsset}) {
        // Both headers must contain these two named parts, a background and a title.
        const auto parts = platform::SvgAsset::load(asset)->instantiate();
        EXPECT_TRUE(parts.hasPart(QStringLiteral("bg")));
        EXPECT_TRUE(parts.hasPart(QStringLiteral("titleText")));
    }
}

} // namespace
