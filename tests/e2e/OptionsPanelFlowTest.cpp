/*
 * Plays one editing session through the app's own widgets and follows each choice from the tap to
 * the model, the rendered pixels and finally the settings file. The steps build on each other: the
 * grey row is the starting point for sepia, the sepia row is the measure for the contrast, and the
 * contrast read from the model is the value expected in the file. Moving or dropping a step
 * therefore changes what the later checks compare.
 */
#include "app/HuvelaLite.h"
#include "app/MainContext.h"
#include "app/controller/SettingsCommand.h"
#include "app/data/SaveData.h"
#include "app/lib/components/Image.h"
#include "app/lib/components/Slider.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "app/panels/OptionsPanel.h"
#include "app/renderers/FilterStrip.h"
#include "app/view/MainView.h"
#include "app/view/TopMenu.h"
#include "platform/device/FakeDeviceServices.h"
#include "support/AppTestSupport.h"
#include "support/HeadlessStage.h"

#include <QColor>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The whole app on a headless stage: the sample photo, then the options
// panel opened, a filter and a contrast picked in it, and the panel closed.
class OptionsPanelFlowTest : public support::AppTest {
protected:
    // The help is left up at the start, since closing it is the test's own first step.
    OptionsPanelFlowTest()
        : AppTest(1024, 768, Help::Leave) {}

    // The panel object outlives its time on screen: after closing, the test still reads its
    // parent, which is then null.
    app::OptionsPanel& panel() { return *mainView().optionsMenu(); }

    // The screen's colours along a row right of the panel.
    std::vector<QRgb> screenRow() {
        // Holds 95 colours, from x = 620 to x = 996 in steps of 4. They are copied by value, so an
        // earlier row can be compared after later renders.
        std::vector<QRgb> row;
        const QImage& screen = stage.render();
        for (int x = 620; x < 1000; x += 4)
            row.push_back(screen.pixel(x, 300));
        return row;
    }
};

// Zero for a grey and positive for a warm tone: red 120 and blue 80 give 40.
int warmth(QRgb pixel) {
    return qRed(pixel) - qBlue(pixel);
}

// The limits start reversed so that the first pixel replaces both; greys of 60, 90 and 140 give
// 80. An empty row would give -255.
int spread(const std::vector<QRgb>& row) {
    int low = 255;
    int high = 0;
    for (const QRgb pixel : row) {
        low = std::min(low, qGray(pixel));
        high = std::max(high, qGray(pixel));
    }
    return high - low;
}

TEST_F(OptionsPanelFlowTest, SepiaAndAContrastPickedInThePanelReachTheCanvasAndTheSettingsFile) {
    ASSERT_TRUE(storage.isValid());
    // Close the help: the sample photo loads and fades to grey; the bars come in.
    ASSERT_TRUE(app::DialogManager::isShowing());
    const QPointF help = app::DialogManager::dialog()->getBounds(nullptr).center();
    stage.tap(help.x(), help.y());
    stage.advance(2600);
    ASSERT_TRUE(model()->workingData);
    // A tween still running would leave colour in the row taken next, and every later comparison
    // rests on that row.
    ASSERT_FALSE(mainView().isTweening());
    const std::vector<QRgb> normal = screenRow();
    for (const QRgb pixel : normal)
        ASSERT_LE(std::abs(warmth(pixel)), 3) << "the background starts grey";

    // The tool bar's options button.
    const QPointF options = mainView().topMenu()->optionsButton()->getBounds(nullptr).center();
    stage.tap(options.x(), options.y());
    stage.advance(600);
    ASSERT_TRUE(mainView().isOptionsOpen());
    ASSERT_EQ(panel().parent(), &mainView());
    EXPECT_DOUBLE_EQ(panel().x(), 0) << "slid in";
    EXPECT_FALSE(mainView().isMenuOpen()) << "the bars made room";

    // Tap "Sepia".
    const auto& strip = *panel().filterSelector();
    // The count is checked before an index is used; position 1 is then confirmed as Sepia by the
    // model's filter name.
    ASSERT_EQ(strip.thumbnails().size(), 12u);
    const QPointF sepia = strip.thumbnails()[1]->getBounds(nullptr).center();
    stage.tap(sepia.x(), sepia.y());
    stage.advance(1);
    EXPECT_EQ(model()->currentFilter(), "Sepia");
    const std::vector<QRgb> sepiaRow = screenRow();
    for (const QRgb pixel : sepiaRow) {
        EXPECT_GE(warmth(pixel), 15) << "sepia warms the background";
        EXPECT_GE(qGreen(pixel), qBlue(pixel));
    }

    // Drag the contrast slider towards its right end.
    const auto& contrast = *panel().contrastSlider();
    // The place along the track is the value, so letting go at 0.9 of its width should give a
    // contrast near 0.9.
    const QRectF track = contrast.track()->getBounds(nullptr);
    stage.press(track.left() + track.width() * 0.5, track.center().y());
    stage.move(track.left() + track.width() * 0.9, track.center().y());
    stage.frames(2);
    stage.release(track.left() + track.width() * 0.9, track.center().y());
    const double chosen = model()->currentContrast();
    EXPECT_NEAR(chosen, 0.9, 0.01);
    EXPECT_DOUBLE_EQ(contrast.position(), chosen);
    const std::vector<QRgb> contrasted = screenRow();
    EXPECT_GT(spread(contrasted), spread(sepiaRow) + 10) << "more contrast spreads the greys";
    // The middle sample is number 47, at x = 808. The bound is lower than the 15 above because
    // stretched channels can reach their limits and move closer together.
    EXPECT_GE(warmth(contrasted[contrasted.size() / 2]), 5) << "still sepia";

    // Tap beside the panel: it slides out, and the settings are saved.
    stage.tap(900, 400);
    stage.advance(600);
    EXPECT_FALSE(mainView().isOptionsOpen());
    EXPECT_EQ(panel().parent(), nullptr);
    stage.frames(2);
    const auto saved = settingsFile();
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    ASSERT_EQ(saved->sessionList.size(), 1);
    EXPECT_EQ(saved->sessionList.front().filter, "Sepia");
    // Compared with the value read from the model, not with 0.9, so the exact number has to
    // survive being written and read back.
    EXPECT_DOUBLE_EQ(saved->sessionList.front().contrast, chosen);
}

} // namespace
