/*
 * Checks the road from opening the save dialog to the save request on the event bus. The flow
 * takes the photo's size from the model, proposes an output size and shows a locked dialog.
 * Confirming turns that dialog into a progress notice, and one second later the chosen size goes
 * out as an event, which the fixture records. The tests move the clock by hand around that second
 * to see what a cancel, a wait or a second opening does to the request.
 */
#include "app/view/SaveDialogFlow.h"

#include "app/events/SaveImageEvent.h"
#include "app/events/SettingsEvent.h"
#include "app/lib/components/LabelButton.h"
#include "app/lib/dialogs/DialogEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/model/MainModel.h"
#include "platform/framework/EventBus.h"
#include "support/LabelButtonSupport.h"
#include "support/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using app::DialogManager;
using app::SaveDialogFlow;

struct Proposal {
    int photoWidth, photoHeight;
    int width, height;
};

class SaveDialogProposalTest : public testing::TestWithParam<Proposal> {};

// The width is 1600 for every photo, smaller ones included, and the height follows: 900 x 1200
// gives 1600 * 1200 / 900 = 2133.33, rounded to 2133. The height does not fall below 1, so 6400 x
// 1, which works out at 0.25, still gives one row.
TEST_P(SaveDialogProposalTest, ProposesSixteenHundredAcrossAtThePhotosProportions) {
    const Proposal& c = GetParam();
    EXPECT_EQ(SaveDialogFlow::proposedSize(c.photoWidth, c.photoHeight), QSize(c.width, c.height));
}

INSTANTIATE_TEST_SUITE_P(Photos, SaveDialogProposalTest,
                         testing::Values(Proposal{1200, 900, 1600, 1200}, Proposal{900, 1200, 1600, 2133},
                                         Proposal{1200, 600, 1600, 800}, Proposal{600, 1200, 1600, 3200},
                                         // 1066.67; 0.5 rounds up; 0.25 still keeps a row.
                                         Proposal{600, 400, 1600, 1067}, Proposal{3200, 1, 1600, 1},
                                         Proposal{6400, 1, 1600, 1}));

class SaveDialogFlowTest : public shell::DialogHostTest {
protected:
    void SetUp() override {
        DialogHostTest::SetUp();
        model = std::make_shared<app::MainModel>(bus);
        model->stageWidth = 1024;
        model->stageHeight = 768;
        // Both events carry the type text "save". Recording them through separate listeners lets a
        // test show that the event class keeps them apart.
        requests.push_back(
            bus.connect<app::SaveImageEvent>(app::SaveImageEvent::SAVE, [this](app::SaveImageEvent& e) {
                sizes.emplace_back(e.width, e.height);
            }));
        requests.push_back(bus.connect<app::SettingsEvent>(app::SettingsEvent::SAVE,
                                                           [this](platform::Event&) { ++settingsSaves; }));
        flow = std::make_unique<SaveDialogFlow>(model, bus);
    }

    // The pixels are one flat colour, since only the size matters to the flow. A failed ASSERT
    // leaves just this helper, not the test that called it.
    void loadPhoto(int width, int height) {
        auto made = platform::Bitmap::createShared(width, height, true, 0xFF336699u);
        ASSERT_TRUE(made.ok());
        model->setSourceData(std::move(made.value()));
    }

    void clickButton(const app::SaveDialog& dialog, const QString& label) {
        support::tapLabelButton(stage(), *dialog.buttonRow(), label);
    }

    // Declared first and therefore destroyed last, after the connections and the flow that use it.
    platform::EventBus bus;
    std::shared_ptr<app::MainModel> model;
    std::unique_ptr<SaveDialogFlow> flow;
    std::vector<platform::ListenerConnection> requests;
    std::vector<std::pair<int, int>> sizes;
    int settingsSaves = 0;
};

TEST_F(SaveDialogFlowTest, NothingWithoutAPhoto) {
    EXPECT_FALSE(flow->open());
    EXPECT_FALSE(DialogManager::isShowing());
}

TEST_F(SaveDialogFlowTest, ShowsTheProposalLockedAndScaled) {
    // A static setting that the dialog takes on when it is shown, so it has to be set before the
    // flow opens one.
    DialogManager::viewScale = 0.85;
    loadPhoto(900, 1200);
    const auto dialog = flow->open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(flow->saveDialog(), dialog);
    EXPECT_EQ(DialogManager::dialog(), dialog);
    EXPECT_TRUE(DialogManager::lockModal());
    EXPECT_DOUBLE_EQ(dialog->scaleX(), 0.85);
    EXPECT_TRUE(dialog->lockRatio());
    EXPECT_EQ(dialog->imageWidth(), 1600);
    EXPECT_EQ(dialog->imageHeight(), 2133);
    stage().tap(3, 3); // the overlay
    EXPECT_TRUE(DialogManager::isShowing());
}

TEST_F(SaveDialogFlowTest, SaveTurnsTheDialogIntoProgressAndASecondLaterPutsTheRequestOnTheBus) {
    loadPhoto(600, 1200);
    const auto dialog = flow->open();
    ASSERT_TRUE(dialog);
    // `proposedSize` gives 1600 x 3200 for this photo, but the dialog offers a tenth less on both
    // sides, which keeps the 1:2 proportions. The request must carry these reduced numbers.
    EXPECT_EQ(dialog->imageWidth(), 1440);
    EXPECT_EQ(dialog->imageHeight(), 2880);
    clickButton(*dialog, QStringLiteral("Save"));
    EXPECT_EQ(dialog->progress(), 0);
    EXPECT_FALSE(dialog->resizeControl()->parent());
    stage().advance(999);
    EXPECT_TRUE(sizes.empty());
    stage().advance(1);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes.front(), std::make_pair(1440, 2880));
    EXPECT_EQ(settingsSaves, 0) << "the settings save is another class of \"save\"";
    EXPECT_TRUE(DialogManager::isShowing()) << "the notice stays until the save command replaces it";
    stage().advance(5000);
    // The long extra wait shows that the delayed request fires once and does not repeat.
    EXPECT_EQ(sizes.size(), 1u);
}

TEST_F(SaveDialogFlowTest, CancelClosesTheDialogAndNothingIsSaved) {
    loadPhoto(1200, 900);
    const auto dialog = flow->open();
    clickButton(*dialog, QStringLiteral("Cancel"));
    EXPECT_FALSE(DialogManager::isShowing());
    // Twice the delay of a confirmed save, so a request still waiting after the cancel would have
    // shown up by now.
    stage().advance(2000);
    EXPECT_TRUE(sizes.empty());
}

TEST_F(SaveDialogFlowTest, OpeningWhileAConfirmedSaveWaitsKeepsThatSave) {
    loadPhoto(1200, 900);
    const auto dialog = flow->open();
    clickButton(*dialog, QStringLiteral("Save"));
    stage().advance(500);
    // Opening again returns the waiting dialog and does not restart its second: 500 ms before and
    // 500 ms after still add up to the request.
    EXPECT_EQ(flow->open(), dialog);
    EXPECT_EQ(DialogManager::dialog(), dialog);
    stage().advance(500);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes.front(), std::make_pair(1600, 1200));
    EXPECT_NE(flow->open(), dialog) << "once the request is out, a new dialog";
}

TEST_F(SaveDialogFlowTest, OpeningAgainMakesANewDialog) {
    loadPhoto(1200, 900);
    const auto first = flow->open();
    const auto second = flow->open();
    EXPECT_NE(first, second);
    EXPECT_EQ(DialogManager::dialog(), second);
    clickButton(*second, QStringLiteral("Save"));
    stage().advance(1000);
    // The replaced first dialog adds no request of its own; only the confirmed second one does.
    EXPECT_EQ(sizes.size(), 1u);
}

} // namespace
