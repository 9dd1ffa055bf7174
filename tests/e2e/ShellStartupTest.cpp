/*
 * Starts the app again and again over one storage folder and checks what the user meets first: the
 * help on the first run, the welcome view on the next. Each Run owns its own stage, fake device
 * and app, while the fixture owns the folder, so what one run stores is what the next one reads.
 * Some state is static and outlives a Run, such as the current brush, the detected device name and
 * the view scale, and is therefore reset around each run or test. Time moves only when a test
 * advances the stage.
 */
#include "app/HuvelaLite.h"
#include "app/MainContext.h"
#include "app/dialogs/HelpDialog.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "app/panels/BrushSelector.h"
#include "app/panels/OptionsPanel.h"
#include "app/view/MainView.h"
#include "app/view/WelcomeView.h"
#include "platform/device/FakeDeviceServices.h"
#include "support/HeadlessStage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The whole app on a headless stage, started the way the program starts it,
// with its private storage in a folder that outlives one run.
class ShellStartupTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(storage.isValid()); }
    // The scale is static, so a value set by one test would otherwise carry over into the next.
    void TearDown() override { app::MainView::viewScale = 1; }

    // One program run: a fresh stage, device and app over the same storage.
    struct Run {
        Run(const QString& storageFolder)
            : device(&stage.scheduler()) {
            app::BrushSelector::round = nullptr; // no brush left over from an earlier test
            // The answers are filled in before the device is made current and the app is built, so
            // the app finds them from its first request on.
            device.answers.folders[platform::DeviceFolder::AppStorage] = storageFolder;
            device.answers.folders[platform::DeviceFolder::Install] = QStringLiteral(HUVELA_SOURCE_DIR);
            device.makeCurrent();
            // Forgets a name detected in an earlier run, so that this app detects its own from the
            // device just made current.
            app::Devices::forgetDetectedName();
            huvela = std::make_unique<app::HuvelaLite>(stage.runtime());
            // Runs the clock up to the point where the app attaches, so a test can look for the
            // help straight after construction.
            stage.advance(app::HuvelaLite::kAttachDelayMs);
        }
        ~Run() {
            // The app goes first, while the stage and device it uses still exist; the name is
            // forgotten after that, when the app can no longer detect it again.
            huvela.reset();
            app::Devices::forgetDetectedName();
        }
        std::shared_ptr<app::MainModel> model() {
            return huvela->context().injector().getInstance<app::MainModel>();
        }
        const app::MainView& view() const { return *huvela->view(); }
        bool helpShown() const {
            // A dialog of another type or no dialog at all gives a null cast, and a help dialog
            // that is no longer showing does not count either.
            return dynamic_cast<app::HelpDialog*>(app::DialogManager::dialog().get()) &&
                   app::DialogManager::isShowing();
        }
        bool welcomeShown() const {
            const auto& welcome = view().welcomeView();
            // Being visible is not enough: the view must also be a child of the main view to be on
            // screen.
            return welcome->parent() == &view() && welcome->visible();
        }

        // Declared before the device, whose constructor takes this stage's scheduler.
        support::HeadlessStage stage{1024, 768};
        platform::FakeDeviceServices device;
        std::unique_ptr<app::HuvelaLite> huvela;
    };

    QTemporaryDir storage;
};

TEST_F(ShellStartupTest, TheFirstRunShowsTheHelpAndAClickOnItLoadsTheSamplePhoto) {
    Run run(storage.path());
    ASSERT_TRUE(run.helpShown());
    EXPECT_EQ(app::DialogManager::dialog()->parent(), run.huvela->view().get());
    EXPECT_FALSE(run.model()->sourceData());

    // Longer than the second after which a later run shows its welcome view, so the check below
    // would catch it appearing behind the help.
    run.stage.advance(1200);
    EXPECT_TRUE(run.helpShown()) << "the help waits for the user";
    EXPECT_FALSE(run.welcomeShown());

    // What the user sees: the help's picture drawn over the dimmed screen.
    const QRectF help = app::DialogManager::dialog()->getBounds(nullptr);
    const QImage& screen = run.stage.render();
    const QColor middle = screen.pixelColor(help.center().toPoint());
    const QColor corner = screen.pixelColor(3, 3);
    EXPECT_LT(corner.lightness(), 10) << "the overlay over the black window";
    EXPECT_LT(middle.lightness(), 60) << "the dark help panel";

    run.stage.tap(help.center().x(), help.center().y());
    run.stage.advance(100);
    EXPECT_FALSE(run.helpShown());
    // The dimming overlay has to leave the display tree together with the dialog, or it would
    // still cover the photo.
    EXPECT_FALSE(app::DialogManager::overlay()->parent());
    const auto photo = run.model()->sourceData();
    ASSERT_TRUE(photo) << "the sample photo lands in the model";
    EXPECT_GT(photo->width(), 0);
    EXPECT_TRUE(run.model()->workingData);
    // The brush to paint it with comes from the app itself, not from a test.
    ASSERT_TRUE(run.model()->currentBrush());
    EXPECT_EQ(run.model()->currentBrush(), run.view().optionsMenu()->brushSelector()->brushes().front());

    run.stage.advance(2000);
    EXPECT_FALSE(run.welcomeShown()) << "no welcome view on the first run";
    EXPECT_TRUE(run.view().isMenuOpen());
}

TEST_F(ShellStartupTest, ASecondRunShowsTheWelcomeViewAfterASecondAndNoHelp) {
    {
        // The inner block ends the first run completely before the second one opens the same
        // storage.
        Run first(storage.path());
        ASSERT_TRUE(first.helpShown());
    }
    Run second(storage.path());
    EXPECT_EQ(second.model()->welcomeCount, 2);
    EXPECT_FALSE(second.helpShown());
    // 999 and then 1 pin the delay to exactly 1000 ms, counted from the end of the attach delay in
    // Run's constructor.
    second.stage.advance(999);
    EXPECT_FALSE(second.welcomeShown());
    second.stage.advance(1);
    EXPECT_TRUE(second.welcomeShown());
    EXPECT_FALSE(second.helpShown());
    EXPECT_FALSE(app::DialogManager::overlay()->parent());
    // Centred at the view scale, on top of the main view.
    const auto& welcome = second.view().welcomeView();
    // The last child is drawn over its siblings, so the highest index means on top.
    EXPECT_EQ(second.view().getChildAt(second.view().numChildren() - 1), welcome);
    EXPECT_DOUBLE_EQ(welcome->scaleX(), app::MainView::viewScale);
}

TEST_F(ShellStartupTest, AWindowSizeChangeWhileTheHelpIsShownClosesItAndLoadsTheSample) {
    Run run(storage.path());
    ASSERT_TRUE(run.helpShown());
    // Turns the 1024 × 768 window on its side; the model's stageWidth must follow from 1024 to
    // 768.
    run.stage.stage().setSize(768, 1024);
    run.stage.advance(100);
    EXPECT_FALSE(run.helpShown());
    EXPECT_TRUE(run.model()->sourceData());
    EXPECT_EQ(run.model()->stageWidth, 768);
}

} // namespace
