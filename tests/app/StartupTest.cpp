/*
 * Starts the whole application on a headless stage with a hand-driven clock and checks what each
 * moment of the start-up leaves behind: views, mediators, model, log and settings file. The
 * fixture owns the storage folder, the stage and the device services, and an app is made on top of
 * them inside each test. Nothing happens until the clock is advanced, so a test chooses the moment
 * it looks at. Starting a second app in the same test finds the settings file of the first, which
 * is how a later run is played.
 */
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include "app/DocumentBase.h"
#include "app/HuvelaLite.h"
#include "app/MainContext.h"
#include "app/controller/SettingsCommand.h"
#include "app/controller/StartupCommand.h"
#include "app/events/SettingsEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "app/view/EditView.h"
#include "app/view/MainView.h"
#include "app/view/WelcomeView.h"
#include "platform/device/FakeDeviceServices.h"
#include "support/HeadlessStage.h"
#include "support/SettingsFileSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

using namespace app;

namespace {

// The whole app on a headless stage, with fake device services whose private
// storage is a fresh folder and whose install folder is the source tree.
class StartupTest : public testing::Test {
protected:
    // The folders are filled in here because the app is made later, in the test's body, and its
    // start-up already reads and writes settings under them.
    StartupTest() {
        device.answers.folders[platform::DeviceFolder::AppStorage] = storage.path();
        device.answers.folders[platform::DeviceFolder::Install] = QStringLiteral(HUVELA_SOURCE_DIR);
        device.makeCurrent();
        Devices::forgetDetectedName();
    }
    ~StartupTest() override { Devices::forgetDetectedName(); }

    // Makes the app and lets its 1 ms attachment timer fire.
    std::unique_ptr<HuvelaLite> start() {
        // The app is handed over on its own, so a test can end a run with reset() while the
        // folder, clock and device services stay for what follows.
        auto app = std::make_unique<HuvelaLite>(stage.runtime());
        stage.advance(HuvelaLite::kAttachDelayMs);
        return app;
    }
    // Works only after the attachment: before it the injector has no mapping for the model.
    std::shared_ptr<MainModel> modelOf(HuvelaLite& app) {
        return app.context().injector().getInstance<MainModel>();
    }
    QString settingsFile() const { return storage.filePath(SettingsCommand::FILE_NAME); }

    // Declaration order matters: the device services take a pointer to the stage's scheduler, so
    // the stage must be built before them and destroyed after them.
    QTemporaryDir storage;
    support::HeadlessStage stage;
    platform::FakeDeviceServices device{&stage.scheduler()};
};

} // namespace

TEST_F(StartupTest, NothingButTheViewAndTheContextExistBeforeTheAttachment) {
    // Made directly, since start() would already advance the clock past the attachment.
    HuvelaLite app(stage.runtime());
    ASSERT_NE(app.view(), nullptr);
    EXPECT_EQ(app.view()->stage(), nullptr);
    EXPECT_FALSE(app.context().started());
    EXPECT_FALSE(app.context().injector().hasMapping<MainModel>());
    EXPECT_EQ(app.context().mediatorMap().mediatorCount(), 0u);

    stage.advance(HuvelaLite::kAttachDelayMs - 0.5);
    EXPECT_EQ(app.view()->stage(), nullptr) << "attached a millisecond later, not before";
}

TEST_F(StartupTest, TheAppStartsRegistersTheSharedInstancesAndRunsTheStartupCommand) {
    // Capturing begins before the app is made, because its constructor may already log.
    support::LogCapture log;
    auto app = start();

    EXPECT_EQ(app->view()->stage(), &stage.stage());
    EXPECT_TRUE(app->context().started());
    const auto model = modelOf(*app);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model, modelOf(*app)) << "one model for the whole run";
    EXPECT_NE(app->context().injector().getInstance<AnalyticsTracker>(), nullptr);
    EXPECT_EQ(model->welcomeCount, 1) << "the start-up command counted this first start";
    EXPECT_EQ(stage.stage().opaqueBackground(), std::optional<std::uint32_t>(0x000000));
    const platform::MediatorMap& mediators = app->context().mediatorMap();
    EXPECT_NE(mediators.mediatorOf(app->view().get()), nullptr) << "made when its row was mapped";
    EXPECT_NE(mediators.mediatorOf(app->view()->editView().get()), nullptr) << "made as the canvas entered";
    EXPECT_EQ(model->stageWidth, 1024) << "the main view's mediator gave the model the window's size";
    EXPECT_EQ(model->stageHeight, 768);

    // The start-up, as the debug log tells it.
    const QStringList trace = log.startingWith("[HuvelaLite]") + log.startingWith("[MainContext]") +
                              log.startingWith("[StartupCommand]");
    // The trace joins three filtered lists, so it fixes the order of messages within each prefix
    // but not between prefixes.
    EXPECT_EQ(trace, (QStringList{"[HuvelaLite] Starting on a 1024 x 768 window",
                                  "[HuvelaLite] Attaching the main view", "[MainContext] Startup",
                                  "[MainContext] Mediators and commands mapped",
                                  "[StartupCommand] Start number 1"}));
}

TEST_F(StartupTest, FirstRunShowsTheHelpWritesTheCountAndLoadsTheSampleWhenTheHelpCloses) {
    support::LogCapture log;
    auto app = start();
    const auto model = modelOf(*app);

    EXPECT_TRUE(DialogManager::isShowing()) << "the help is up";
    EXPECT_EQ(log.startingWith("[Analytics] Event: Install").size(), 1) << "the first-run report";
    ASSERT_TRUE(QFile::exists(settingsFile()));
    // Still empty while the help is up, which shows that the sample waits for the closing and not
    // merely for the start.
    EXPECT_EQ(model->sourceData(), nullptr);

    // Plays the user closing the help. The clock is not advanced before the next check, so the
    // photo must be loaded within this call.
    DialogManager::removeDialogs();

    ASSERT_NE(model->sourceData(), nullptr) << "the sample photo came with the help's closing";
    EXPECT_EQ(model->sourceData()->width(), 600);
    EXPECT_EQ(model->sourceData()->height(), 400);
    EXPECT_FALSE(DialogManager::closeCallback) << "used once, then cleared";

    // Twice the 1000 ms after which a later run would show the welcome view.
    stage.advance(2000);
    EXPECT_EQ(app->view()->welcomeView()->stage(), nullptr) << "no welcome view on the first run";
}

TEST_F(StartupTest, LaterRunsShowTheWelcomeViewASecondLaterAndNoHelp) {
    start().reset(); // the first run writes the file with a count of 1
    // The dialog state is static and outlives the first app; its help must not be taken for one
    // opened by the second run.
    DialogManager::reset();
    const QByteArray written = support::fileBytes(settingsFile());
    ASSERT_FALSE(written.isEmpty());

    support::LogCapture log;
    auto app = start();
    const auto model = modelOf(*app);
    EXPECT_EQ(model->welcomeCount, 2);
    EXPECT_FALSE(DialogManager::isShowing()) << "no help";
    EXPECT_TRUE(log.startingWith("[Analytics] Event: Install").isEmpty());

    const auto welcome = app->view()->welcomeView();
    // start() leaves the clock at the moment the start-up ran, so the delay counts from here:
    // nothing at 998 ms, and the timer fires at exactly 1000 because one due at the target time
    // still runs.
    stage.advance(StartupCommand::kWelcomeDelayMs - 2);
    EXPECT_EQ(welcome->stage(), nullptr);
    stage.advance(2);
    EXPECT_NE(welcome->stage(), nullptr) << "shown 1000 ms after start-up";
    EXPECT_EQ(support::fileBytes(settingsFile()), written)
        << "the raised count waits for the next settings save";
}

TEST_F(StartupTest, TheLargestStoredCountStaysTheLargestAndCountsAsALaterRun) {
    // One more than 2147483647 does not fit in a signed 32-bit count, so raising it must stop
    // there; a wrapped, negative count could pass for a first run.
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    support::writeFileBytes(settingsFile(), support::settingsFileWith(largest, 3));
    auto app = start();
    const auto model = modelOf(*app);
    EXPECT_EQ(model->welcomeCount, largest);
    EXPECT_FALSE(DialogManager::isShowing()) << "no help";
    stage.advance(StartupCommand::kWelcomeDelayMs);
    EXPECT_NE(app->view()->welcomeView()->stage(), nullptr);

    // The next settings save keeps it there.
    SettingsEvent save(SettingsEvent::SAVE);
    app->context().eventBus().dispatchEvent(save);
    const auto stored = support::readSettingsFile(settingsFile());
    // Stops the test on a failed read, before the result is dereferenced.
    ASSERT_TRUE(stored.ok()) << stored.error().toStdString();
    EXPECT_EQ(stored->welcomeCount, largest);
}

TEST_F(StartupTest, TheSettingsLoadAtStartUpNeverGoesOnTheBus) {
    // The listeners must be added between construction and attachment; after start() the
    // start-up's events would already have passed.
    HuvelaLite app(stage.runtime());
    int loadsOnBus = 0;
    int savesOnBus = 0;
    app.context().eventBus().addEventListener(SettingsEvent::LOAD, [&](platform::Event&) { ++loadsOnBus; });
    app.context().eventBus().addEventListener<SettingsEvent>(SettingsEvent::SAVE,
                                                             [&](SettingsEvent&) { ++savesOnBus; });
    stage.advance(HuvelaLite::kAttachDelayMs);
    EXPECT_EQ(loadsOnBus, 0);
    EXPECT_EQ(savesOnBus, 1) << "the first run's save with the new count goes on the bus";
}

TEST_F(StartupTest, UncaughtErrorsAreReportedThroughTheDocumentsOwnTrackerAndTheNextEventRuns) {
    auto app = start();
    support::LogCapture log;
    bool nextRan = false;
    stage.scheduler().setTimeout([] { throw std::runtime_error("boom"); }, 10);
    // An int has no what() text, so the report falls back on naming the thrown type.
    stage.scheduler().setTimeout([] { throw 42; }, 20);
    stage.scheduler().setTimeout([&] { nextRan = true; }, 30);
    stage.advance(40);
    int laterListener = 0;
    platform::EventBus& bus = app->context().eventBus();
    // Listeners run in the order they were added, so the counter is reached only if the bus
    // carries on after the first one throws.
    bus.addEventListener("broken", [](platform::Event&) { throw std::logic_error("listener"); });
    bus.addEventListener("broken", [&](platform::Event&) { ++laterListener; });
    platform::Event broken("broken");
    bus.dispatchEvent(broken);

    EXPECT_TRUE(nextRan);
    EXPECT_EQ(laterListener, 1);
    EXPECT_EQ(
        log.startingWith("[Analytics] Error:"),
        (QStringList{"[Analytics] Error: Uncaught Error boom, id:std::runtime_error:boom",
                     "[Analytics] Error: Uncaught Error thrown value of type int, id:int:thrown value of "
                     "type int",
                     "[Analytics] Error: Uncaught Error listener, id:std::logic_error:listener"}));
}

TEST_F(StartupTest, TheUncaughtErrorReportEndsWithTheApp) {
    // The scheduler belongs to the fixture and still runs timers once the app is gone; the
    // exception must neither escape advance() nor reach the destroyed app's tracker.
    start().reset();
    support::LogCapture log;
    stage.scheduler().setTimeout([] { throw std::runtime_error("after the app"); }, 1);
    stage.advance(1);
    EXPECT_TRUE(log.startingWith("[Analytics] Error:").isEmpty());
}
