/*
 * Follows the smart brush's two controls, the colour tolerance slider and the colour selection
 * switch, from the panel through the model to the canvas. A small context maps one shared model
 * and the mediators of both views, so a simulated drag or tap takes the same path as in the
 * editor. Adding the panel to the root opens it and removing it closes it, and a counter on the
 * event bus shows whether closing asked for a save. A photo is set before each test, and the panel
 * stays closed until a test opens it.
 */
#include "app/events/ModelEvent.h"
#include "app/events/SettingsEvent.h"
#include "app/lib/components/Slider.h"
#include "app/lib/components/Toggle.h"
#include "app/model/MainModel.h"
#include "app/panels/OptionsPanel.h"
#include "app/panels/OptionsPanelMediator.h"
#include "app/view/EditView.h"
#include "app/view/EditViewMediator.h"
#include "platform/framework/Context.h"
#include "support/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using app::MainModel;
using app::ModelEvent;
using app::OptionsPanel;

// Maps just what these tests need: the model, and a mediator for each of the two views.
class SmartBrushContext : public platform::Context {
public:
    using Context::Context;

protected:
    void startup() override {
        // A singleton, so the model the fixture asks for is the one the mediators work with; with
        // separate instances the tests would watch a model that no control changes.
        injector().mapSingleton<MainModel>([this] { return std::make_shared<MainModel>(eventBus()); });
        mediatorMap().mapView<OptionsPanel, app::OptionsPanelMediator>();
        mediatorMap().mapView<app::EditView, app::EditViewMediator>();
    }
};

// The smart brush's control from the panel through the model to the canvas.
class SmartBrushOptionTest : public testing::Test {
protected:
    SmartBrushOptionTest()
        : device(&stage.scheduler())
        , root(std::make_shared<platform::Sprite>())
        , context(root)
        , panel(std::make_shared<OptionsPanel>())
        , canvas(std::make_shared<app::EditView>()) {
        // The fake device services are made current before the model and the views are put to use.
        device.makeCurrent();
        stage.stage().addChild(root);
        model = context.injector().getInstance<MainModel>();
        model->stageWidth = editor_test::kStageWidth;
        model->stageHeight = editor_test::kStageHeight;
        // The canvas joins the root before the photo is set, so it is already in place when the
        // model changes. The panel is only given its size here.
        root->addChild(canvas);
        canvas->setSize(editor_test::kStageWidth, editor_test::kStageHeight);
        panel->setSize(editor_test::kStageWidth, editor_test::kStageHeight);
        // Saves are only counted; nothing is written.
        context.eventBus().addEventListener<app::SettingsEvent>(app::SettingsEvent::SAVE,
                                                                [this](app::SettingsEvent&) { ++saves; });
        model->setSourceData(editor_test::makePhoto(800, 600));
    }

    void open() {
        root->addChild(panel);
        // The section is the column's last: scroll it into view.
        panel->scrollPane().setVerticalScrollPosition(panel->scrollPane().maxVerticalScrollPosition());
    }
    // A frame runs after the removal, so that work left for the next frame is done before the save
    // counter is read.
    void close() {
        root->removeChild(panel.get());
        stage.frames(1);
    }
    // Drags between two fractions of the track's length. The track is measured once in stage
    // coordinates, so the panel must be open and scrolled before the call.
    void dragTolerance(double from, double to) {
        const QRectF track = panel->toleranceSlider()->track()->getBounds(nullptr);
        stage.press(track.left() + track.width() * from, track.center().y());
        stage.move(track.left() + track.width() * to, track.center().y());
        stage.frames(1);
        stage.release(track.left() + track.width() * to, track.center().y());
    }

    // The order of these members matters: the device services take the stage's scheduler and the
    // context takes the root, so the stage and the root must be built first.
    support::HeadlessStage stage;
    platform::FakeDeviceServices device;
    std::shared_ptr<platform::Sprite> root;
    SmartBrushContext context;
    std::shared_ptr<OptionsPanel> panel;
    std::shared_ptr<app::EditView> canvas;
    std::shared_ptr<MainModel> model;
    int saves = 0;
};

TEST_F(SmartBrushOptionTest, TheSectionFollowsBackgroundBlurAtTheEndOfTheColumn) {
    const auto below = [](const platform::DisplayObject& above) { return above.y() + above.height() + 10; };
    // As with the image section, a header stands 30 below the slider before it: the usual 10 and
    // 20 more.
    EXPECT_DOUBLE_EQ(panel->smartHeader()->y(), below(*panel->blurSlider()) + 20);
    EXPECT_DOUBLE_EQ(panel->toleranceSlider()->y(), below(*panel->smartHeader()));
    EXPECT_EQ(panel->toleranceSlider()->titleText()->text(), "Colour Tolerance");
    EXPECT_EQ(panel->smartHeader()->parent(), panel->content().get());
    EXPECT_EQ(panel->toleranceSlider()->parent(), panel->content().get());
    // Laid out as the other sliders, and the header's band spans the panel.
    EXPECT_DOUBLE_EQ(panel->toleranceSlider()->trackWidth(), panel->blurSlider()->trackWidth());
    EXPECT_DOUBLE_EQ(panel->toleranceSlider()->x(), 20);
    EXPECT_DOUBLE_EQ(panel->smartHeader()->width(), panel->bg()->width());
}

TEST_F(SmartBrushOptionTest, TheSliderSetsTheModelAndTheCanvasAndAsksForNoSave) {
    EXPECT_DOUBLE_EQ(model->currentTolerance(), 0) << "off by default";
    open();
    EXPECT_DOUBLE_EQ(panel->toleranceSlider()->position(), 0);
    int announced = 0;
    const auto counted = context.eventBus().connect<ModelEvent>(ModelEvent::TOLERANCE_CHANGED,
                                                                [&announced](ModelEvent&) { ++announced; });
    dragTolerance(0, 0.7);
    // A dragged position is compared within 0.01, while the canvas below must equal the model
    // exactly.
    EXPECT_NEAR(model->currentTolerance(), 0.7, 0.01);
    // At least one announcement is asked for, since a single drag may set the value more than
    // once.
    EXPECT_GE(announced, 1);
    EXPECT_DOUBLE_EQ(canvas->currentTolerance(), model->currentTolerance());
    close();
    EXPECT_EQ(saves, 0) << "the tolerance is not in the settings file";

    // The next opening shows the model's value; a real option change still saves.
    open();
    EXPECT_DOUBLE_EQ(panel->toleranceSlider()->position(), model->currentTolerance());
    const QRectF blur = panel->blurSlider()->track()->getBounds(nullptr);
    // Starts 2 inside the track's left end and stops at its middle, a clear change to an option
    // that is saved.
    stage.press(blur.left() + 2, blur.center().y());
    stage.move(blur.left() + blur.width() / 2, blur.center().y());
    stage.frames(1);
    stage.release(blur.left() + blur.width() / 2, blur.center().y());
    close();
    // Exactly one save for both closings together: the first added none, and the press and move of
    // the second must not add one each.
    EXPECT_EQ(saves, 1);
}

TEST_F(SmartBrushOptionTest, TheSelectColourSwitchEndsTheSectionAndArmsTheCanvasWithoutASave) {
    const app::Toggle& toggle = *panel->selectColourToggle();
    EXPECT_EQ(toggle.titleText()->text(), "Select Colour");
    EXPECT_EQ(toggle.parent(), panel->content().get());
    EXPECT_DOUBLE_EQ(toggle.y(), panel->toleranceSlider()->y() + panel->toleranceSlider()->height() + 10);
    EXPECT_DOUBLE_EQ(toggle.x(), 20);
    // The switch's button is as wide as a slider's track, so the column keeps one right edge.
    EXPECT_DOUBLE_EQ(toggle.button()->width(), panel->toleranceSlider()->trackWidth());

    open();
    ASSERT_FALSE(toggle.isOn()) << "off by default";
    // Read after opening, because opening scrolls the column and moves the switch on the stage.
    const QPointF at = toggle.getBounds(nullptr).center();
    stage.tap(at.x(), at.y());
    EXPECT_TRUE(model->selectColourNext());
    EXPECT_TRUE(canvas->selectsColourNext());
    close();
    EXPECT_EQ(saves, 0) << "the switch is not in the settings file";

    // Turned off elsewhere (its tap used), the next opening shows it off.
    model->setSelectColourNext(false);
    EXPECT_FALSE(canvas->selectsColourNext());
    open();
    EXPECT_FALSE(toggle.isOn());
}

TEST_F(SmartBrushOptionTest, TheToleranceOutlivesANewPhoto) {
    model->setCurrentTolerance(0.4);
    int announced = 0;
    // Counting starts after the first change to 0.4, so only announcements caused by the new photo
    // are seen.
    const auto counted = context.eventBus().connect<ModelEvent>(ModelEvent::TOLERANCE_CHANGED,
                                                                [&announced](ModelEvent&) { ++announced; });
    model->setSourceData(editor_test::makePhoto(640, 480));
    EXPECT_DOUBLE_EQ(model->currentTolerance(), 0.4) << "not one of the per-photo defaults";
    EXPECT_EQ(announced, 0) << "a new photo announces what the app always did, no more";
    EXPECT_DOUBLE_EQ(canvas->currentTolerance(), 0.4);
    // Setting it announces, also to the same value.
    model->setCurrentTolerance(0.4);
    EXPECT_EQ(announced, 1);
}

} // namespace
