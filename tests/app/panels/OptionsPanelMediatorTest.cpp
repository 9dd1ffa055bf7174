/*
 * Runs the options panel against a real model on a headless stage and checks what the mediator
 * passes between them. Attaching the panel under the context view fills its controls from the
 * model; touches then write to the model, and taking the panel off for a frame raises one SAVE
 * event if something was touched. The fixture drives the pointer and counts those saves. A new
 * photo resets the model's settings, so tests set their own values after it and before opening.
 */
#include "app/panels/OptionsPanelMediator.h"
#include "app/assets/Brushes.h"
#include "app/data/FilterTypes.h"
#include "app/events/ModelEvent.h"
#include "app/events/SettingsEvent.h"
#include "app/lib/components/Image.h"
#include "app/lib/components/Slider.h"
#include "app/model/MainModel.h"
#include "app/panels/BrushSelector.h"
#include "app/renderers/FilterStrip.h"
#include "platform/framework/Context.h"
#include "support/EditorTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using app::MainModel;
using app::ModelEvent;
using app::OptionsPanel;
using editor_test::makePhoto;

class OptionsContext : public platform::Context {
public:
    using Context::Context;

protected:
    void startup() override {
        // Mapped as a singleton so that the mediator and the test work on one model, announcing on
        // the context's own bus.
        injector().mapSingleton<MainModel>([this] { return std::make_shared<MainModel>(eventBus()); });
        mediatorMap().mapView<OptionsPanel, app::OptionsPanelMediator>();
    }
};

// The model and the panel's mediator on a bus; the panel opens when it is
// attached under the context view and closes when it has been taken off for a frame.
class OptionsPanelMediatorTest : public testing::Test {
public:
    // The panel is built here but not attached, so each test can prepare the model before the
    // first opening. Building it also gives the static brush names of BrushSelector their records.
    OptionsPanelMediatorTest()
        : device(&stage.scheduler())
        , root(std::make_shared<platform::Sprite>())
        , context(root)
        , panel(std::make_shared<OptionsPanel>()) {
        device.makeCurrent();
        stage.stage().addChild(root);
        model = context.injector().getInstance<MainModel>();
        model->stageWidth = editor_test::kStageWidth;
        model->stageHeight = editor_test::kStageHeight;
        panel->setSize(editor_test::kStageWidth, editor_test::kStageHeight);
        // Counts the saves that reach the context's bus. No test resets the count, so each
        // expected number is a total since the fixture was built.
        context.eventBus().addEventListener<app::SettingsEvent>(app::SettingsEvent::SAVE,
                                                                [this](app::SettingsEvent&) { ++saves; });
    }

    void newPhoto(int width = 800, int height = 600) { model->setSourceData(makePhoto(width, height)); }
    void open() { root->addChild(panel); }
    void close() {
        root->removeChild(panel.get());
        stage.frames(1);
    }
    // Turns a fraction of the track, 0 at its left end and 1 at its right, into the stage point a
    // pointer must hit.
    QPointF onTrack(const app::Slider& slider, double f) const {
        const QRectF bounds = slider.track()->getBounds(nullptr);
        return {bounds.left() + bounds.width() * f, bounds.center().y()};
    }
    // The point (70, 55) lies near the middle of a thumbnail 146 wide and 110 high. Converting it
    // through the thumbnail itself takes account of how far the row has scrolled.
    void tapThumbnail(int i) {
        const QPointF at = panel->filterSelector()
                               ->thumbnails()
                               .at(static_cast<std::size_t>(i))
                               ->localToGlobal(QPointF(70, 55));
        stage.tap(at.x(), at.y());
        stage.advance(1);
    }
    // The pointer reaches the end in one move and then rests there for the given frames. The model
    // is written once a frame, so the frames have to pass before the release, and the value under
    // the press is replaced before any frame sees it.
    void dragSlider(const app::Slider& slider, double from, double to, int frames) {
        const QPointF start = onTrack(slider, from);
        stage.press(start.x(), start.y());
        const QPointF end = onTrack(slider, to);
        stage.move(end.x(), end.y());
        stage.frames(frames);
        stage.release(end.x(), end.y());
    }

    // Members are built in this order: the device needs the stage's scheduler and the context
    // needs the root sprite.
    support::HeadlessStage stage;
    platform::FakeDeviceServices device;
    std::shared_ptr<platform::Sprite> root;
    OptionsContext context;
    std::shared_ptr<OptionsPanel> panel;
    std::shared_ptr<MainModel> model;
    int saves = 0;
};

// Each slider gets its own number, none equal to the value a new photo sets, so a control wired to
// the wrong setting or left unfilled fails.
TEST_F(OptionsPanelMediatorTest, OpeningFillsTheControlsFromTheModel) {
    newPhoto();
    model->setCurrentFilter(app::FilterTypes::SEPIA);
    model->setCurrentHardness(0.1);
    model->setCurrentBrushSize(0.2);
    model->setCurrentBlur(0.3);
    model->setCurrentContrast(0.4);
    model->setCurrentColor(0.6);
    model->setCurrentTint(0.7);
    model->setCurrentBrush(app::BrushSelector::diamond2);
    support::LogCapture log;
    open();

    EXPECT_DOUBLE_EQ(panel->hardnessSlider()->position(), 0.1);
    EXPECT_DOUBLE_EQ(panel->sizeSlider()->position(), 0.2);
    EXPECT_DOUBLE_EQ(panel->blurSlider()->position(), 0.3);
    EXPECT_DOUBLE_EQ(panel->contrastSlider()->position(), 0.4);
    EXPECT_DOUBLE_EQ(panel->colorSlider()->position(), 0.6);
    EXPECT_DOUBLE_EQ(panel->tintSlider()->position(), 0.7);
    EXPECT_EQ(panel->brushSelector()->currentBrush(), app::BrushSelector::diamond2);
    const app::FilterStrip& strip = *panel->filterSelector();
    EXPECT_EQ(strip.currentType(), "Sepia");
    ASSERT_EQ(strip.thumbnails().size(), 12u);
    // 597 × 110 / 448 = 146.6, cut to 146.
    EXPECT_EQ(strip.thumbnails()[0]->bitmapData()->width(), 146) << "from the 597 × 448 working copy";
    EXPECT_DOUBLE_EQ(strip.thumbnails()[1]->localToGlobal(QPointF(0, 0)).x(),
                     panel->filterSelector()->localToGlobal(QPointF(0, 0)).x())
        << "the chosen filter at the row's left end";
    EXPECT_EQ(log.startingWith("Initial Options: "), QStringList{"Initial Options: Sepia"});
    // A new selector starts on round, so this also checks that filling the panel did not push that
    // starting choice into the model.
    EXPECT_EQ(model->currentBrush(), app::BrushSelector::diamond2);
    close();
    EXPECT_EQ(saves, 0);
}

// One way of touching the panel and the check that it reached the model. The functions work on the
// fixture from outside, which is why its members are public. The text becomes part of the test's
// name, so it must be unique and hold letters, digits or underscores alone.
struct Touch {
    const char* what;
    std::function<void(OptionsPanelMediatorTest&)> act;
    std::function<void(OptionsPanelMediatorTest&)> check;
};

class OptionsPanelTouchTest : public OptionsPanelMediatorTest, public testing::WithParamInterface<Touch> {};

// Three openings share one count: untouched it stays 0, the touched one raises it to 1, and a
// further untouched one leaves it there. The last step fails if the mark of a touch outlives its
// opening.
TEST_P(OptionsPanelTouchTest, AnyTouchWritesTheModelAndTheCloseSavesOnce) {
    newPhoto();
    open();
    close();
    EXPECT_EQ(saves, 0) << "untouched";
    open();
    GetParam().act(*this);
    GetParam().check(*this);
    EXPECT_EQ(saves, 0) << "nothing is saved while the panel is open";
    close();
    EXPECT_EQ(saves, 1);
    open();
    close();
    EXPECT_EQ(saves, 1) << "a new opening starts clean";
}

// The drag ends at 0.8, which is no setting's value after a new photo, so a missing write cannot
// go unnoticed.
void slide(OptionsPanelMediatorTest& t, const std::shared_ptr<app::Slider>& slider) {
    t.dragSlider(*slider, 0.5, 0.8, 2);
}

// The sliders are compared within 0.01 because their value comes from a pointer position on the
// track. The brush is set through the selector instead of a tap, which is enough to raise its
// notice.
INSTANTIATE_TEST_SUITE_P(
    Controls, OptionsPanelTouchTest,
    testing::Values(
        Touch{"filter", [](auto& t) { t.tapThumbnail(1); },
              [](auto& t) { EXPECT_EQ(t.model->currentFilter(), "Sepia"); }},
        Touch{"size", [](auto& t) { slide(t, t.panel->sizeSlider()); },
              [](auto& t) { EXPECT_NEAR(t.model->currentBrushSize(), 0.8, 0.01); }},
        Touch{"hardness", [](auto& t) { slide(t, t.panel->hardnessSlider()); },
              [](auto& t) { EXPECT_NEAR(t.model->currentHardness(), 0.8, 0.01); }},
        Touch{"colour", [](auto& t) { slide(t, t.panel->colorSlider()); },
              [](auto& t) { EXPECT_NEAR(t.model->currentColor(), 0.8, 0.01); }},
        Touch{"tint", [](auto& t) { slide(t, t.panel->tintSlider()); },
              [](auto& t) { EXPECT_NEAR(t.model->currentTint(), 0.8, 0.01); }},
        Touch{"contrast", [](auto& t) { slide(t, t.panel->contrastSlider()); },
              [](auto& t) { EXPECT_NEAR(t.model->currentContrast(), 0.8, 0.01); }},
        Touch{"blur", [](auto& t) { slide(t, t.panel->blurSlider()); },
              [](auto& t) { EXPECT_NEAR(t.model->currentBlur(), 0.8, 0.01); }},
        Touch{"brush", [](auto& t) { t.panel->brushSelector()->setCurrentBrush(app::BrushSelector::square); },
              [](auto& t) { EXPECT_EQ(t.model->currentBrush(), app::BrushSelector::square); }}),
    [](const testing::TestParamInfo<Touch>& info) { return std::string(info.param.what); });

// Listeners left behind by the three earlier openings would each write as well, giving up to 16
// writes in 4 frames instead of 4.
TEST_F(OptionsPanelMediatorTest, AfterSeveralOpeningsADragWritesEachFramesValueOnce) {
    newPhoto();
    for (int i = 0; i < 3; ++i) {
        open();
        close();
    }
    open();
    int writes = 0;
    QList<double> values;
    // Connected after the panel is open, so only what the drag writes is counted.
    auto counter = context.eventBus().connect<ModelEvent>(ModelEvent::CONTRAST_CHANGED, [&](ModelEvent&) {
        ++writes;
        values << model->currentContrast();
    });
    dragSlider(*panel->contrastSlider(), 0.5, 0.25, 4);
    EXPECT_EQ(writes, 4) << "one write a frame";
    for (const double value : values)
        EXPECT_NEAR(value, 0.25, 0.01);
}

// The second photo's working copy is 796 × 448, and 796 × 110 / 448 = 195.4 gives a thumbnail 195
// wide. Stale thumbnails would still measure 146.
TEST_F(OptionsPanelMediatorTest, ReopeningAfterANewPhotoShowsItsThumbnails) {
    newPhoto(800, 600);
    open();
    const auto first = panel->filterSelector()->thumbnails()[0]->bitmapData();
    close();
    newPhoto(1920, 1080);
    open();
    const auto& thumbnails = panel->filterSelector()->thumbnails();
    ASSERT_EQ(thumbnails.size(), 12u);
    EXPECT_EQ(thumbnails[0]->bitmapData()->width(), 195);
    EXPECT_EQ(thumbnails[0]->bitmapData()->height(), 110);
    EXPECT_NE(thumbnails[0]->bitmapData(), first);
    EXPECT_EQ(panel->filterSelector()->currentType(), "Normal") << "the new photo's reset filter";
}

// The row is complete even with nothing to draw from, and a tap still selects by position: index 2
// is Vintage.
TEST_F(OptionsPanelMediatorTest, OpensWithoutAWorkingCopyAndStillSetsTheFilter) {
    ASSERT_FALSE(model->workingData);
    open();
    ASSERT_EQ(panel->filterSelector()->thumbnails().size(), 12u);
    tapThumbnail(2);
    EXPECT_EQ(model->currentFilter(), "Vintage");
    // With no photo the model has no brush; the selector gives it round.
    EXPECT_EQ(model->currentBrush(), app::BrushSelector::round);
    close();
    EXPECT_EQ(saves, 1) << "for the filter";
}

// Opening hands the model's brush to the selector, which does not know it and falls back to round.
// That notice has to be written back, or panel and model would disagree, but it must not count as
// a touch.
TEST_F(OptionsPanelMediatorTest, ABrushTheSelectorDoesNotHoldComesBackAsRound) {
    newPhoto();
    model->setCurrentBrush(app::Brushes::getBrush(app::Brushes::ROUND, 5));
    open();
    EXPECT_EQ(panel->brushSelector()->currentBrush(), app::BrushSelector::round);
    EXPECT_EQ(model->currentBrush(), app::BrushSelector::round);
    close();
    EXPECT_EQ(saves, 0) << "the panel following the model is no touch";
}

TEST_F(OptionsPanelMediatorTest, ANewPhotosRoundBrushAfterAnotherChoiceIsNoTouch) {
    newPhoto();
    open();
    panel->brushSelector()->setCurrentBrush(app::BrushSelector::square);
    close();
    ASSERT_EQ(saves, 1);
    newPhoto(); // back to round in the model; the selector still shows square
    // Opening moves the selector from square to round, which raises a notice just as a user's
    // choice would. The save count staying at 1 shows that the two are told apart.
    open();
    EXPECT_EQ(panel->brushSelector()->currentBrush(), app::BrushSelector::round);
    close();
    EXPECT_EQ(saves, 1);
}

TEST_F(OptionsPanelMediatorTest, AClosedPanelWritesNothing) {
    newPhoto();
    open();
    close();
    // The slider is moved while the panel is closed, so a listener still attached would carry 0.1
    // into the model.
    panel->contrastSlider()->setPosition(0.1);
    root->addChild(std::make_shared<platform::Sprite>()); // something else on screen
    stage.stage().addChild(panel);                        // off the context view: no mediator
    // The panel is on the stage and can be dragged, but it sits outside the context view. The
    // contrast must stay at 0.5, the value the new photo set.
    dragSlider(*panel->contrastSlider(), 0.5, 0.9, 2);
    EXPECT_DOUBLE_EQ(model->currentContrast(), 0.5);
    // Taking the panel off again and letting a frame pass would raise the save if a mediator were
    // still watching.
    stage.stage().removeChild(panel.get());
    stage.frames(1);
    EXPECT_EQ(saves, 0);
}

} // namespace
