#include "app/HuvelaLite.h"
#include "app/MainContext.h"
#include "app/controller/SettingsCommand.h"
#include "app/data/SaveData.h"
#include "app/lib/components/Toaster.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "app/panels/BrushSelector.h"
#include "app/view/EditView.h"
#include "app/view/MainView.h"
#include "platform/device/FakeDeviceServices.h"
#include "platform/display/Stage.h"
#include "support/AppTestSupport.h"
#include "support/HeadlessStage.h"
#include "support/SettingsFileSupport.h"

#include <QColor>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

int greySpread(QRgb pixel) {
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) -
           std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
}

// The whole app on a headless stage, on its first run: the help, then the
// sample photo, then a finger painting its colour back in.
class EditorStrokeTest : public support::AppTest {
protected:
    EditorStrokeTest()
        : AppTest(1024, 768, Help::Leave) {}
};

TEST_F(EditorStrokeTest, AFingerPaintsTheSamplePhotosColourBackAndTheSessionIsSaved) {
    ASSERT_TRUE(storage.isValid());
    // Close the help: the sample photo loads.
    ASSERT_TRUE(app::DialogManager::isShowing());
    const QPointF help = app::DialogManager::dialog()->getBounds(nullptr).center();
    stage.tap(help.x(), help.y());
    stage.advance(100);
    ASSERT_TRUE(model()->sourceData()) << "the sample photo is in the model";
    ASSERT_TRUE(canvas().maskData());
    ASSERT_EQ(model()->historyList().size(), 1u) << "the new photo's empty mask";

    // The photo fades to grey.
    stage.advance(2100);
    ASSERT_FALSE(canvas().isFading());
    const QPoint under(500, 384);
    const QPoint beside(500, 300);
    for (int x = 240; x <= 760; x += 20)
        EXPECT_LE(greySpread(stage.render().pixel(x, under.y())), 3);

    // A finger drags across the middle of the photo and lifts.
    stage.drag(QPointF(200, 384), QPointF(800, 384), 30);
    EXPECT_EQ(model()->historyList().size(), 2u) << "one history entry for the stroke";
    EXPECT_TRUE(model()->undoEnabled());
    const QImage& screen = stage.render();
    // Along the stroke the screen shows the photo's own colours (each channel
    // within what the photo holds around that point, as the picture is
    // scaled smoothly); beside it, grey.
    const auto& photo = *model()->workingData;
    const auto& inner = *canvas().image()->bitmap();
    int colourful = 0;
    for (int x = 240; x <= 760; x += 20) {
        const QPointF at = inner.globalToLocal(QPointF(x, under.y()));
        const QRgb shown = screen.pixel(x, under.y());
        for (const int shift : {16, 8, 0}) {
            const auto channel = [shift](QRgb pixel) { return static_cast<int>((pixel >> shift) & 0xFF); };
            int low = 255;
            int high = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int value = channel(
                        photo.getPixel32(static_cast<int>(at.x()) + dx, static_cast<int>(at.y()) + dy));
                    low = std::min(low, value);
                    high = std::max(high, value);
                }
            EXPECT_GE(channel(shown), low - 4) << "at x " << x;
            EXPECT_LE(channel(shown), high + 4) << "at x " << x;
        }
        if (greySpread(shown) > 40) ++colourful;
        EXPECT_LE(greySpread(screen.pixel(x, beside.y())), 3) << "beside the stroke at x " << x;
    }
    EXPECT_GT(colourful, 5) << "the sample photo's red cup and brown table show";

    // A millisecond later the session is in the settings file, with the
    // canvas's mask (softened) at the canvas's mask size.
    stage.advance(2);
    const auto saved = settingsFile();
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    ASSERT_EQ(saved->sessionList.size(), 1);
    const auto& mask = saved->sessionList.front().rawMask;
    ASSERT_TRUE(mask.has_value());
    EXPECT_EQ(mask->width, canvas().maskData()->width());
    EXPECT_EQ(mask->height, canvas().maskData()->height());
    const auto pixels = mask->bitmapData();
    ASSERT_TRUE(pixels.ok());
    const QPointF onStroke = canvas().maskBitmap()->globalToLocal(QPointF(under));
    EXPECT_EQ((*pixels)->getPixel32(static_cast<int>(onStroke.x()), static_cast<int>(onStroke.y())) >> 24,
              255u)
        << "the saved mask holds the stroke";
}

TEST_F(EditorStrokeTest, ADoubleTapOnThePhotoHidesTheBarsAndLocksTheOrientation) {
    const QPointF help = app::DialogManager::dialog()->getBounds(nullptr).center();
    stage.tap(help.x(), help.y());
    stage.advance(2200); // the photo fades to grey; the bars have slid in
    const auto& view = *huvela->view();
    ASSERT_TRUE(view.isMenuOpen());
    ASSERT_TRUE(stage.stage().deviceRotated(platform::StageOrientation::RotatedLeft));
    stage.stage().setOrientation(platform::StageOrientation::Default);

    // Two taps 100 ms apart on the photo, through the canvas and both mediators.
    stage.tap(500, 400);
    stage.advance(100);
    stage.tap(500, 400);
    EXPECT_FALSE(view.isMenuOpen());
    stage.advance(300);
    EXPECT_EQ(view.toaster()->messageText()->text(), QStringLiteral("Orientation Lock: ON"));
    EXPECT_EQ(view.toaster()->toastMessage()->parent(), view.toaster().get());
    EXPECT_DOUBLE_EQ(view.toaster()->toastMessage()->alpha(), 1);
    EXPECT_FALSE(stage.stage().deviceRotated(platform::StageOrientation::RotatedLeft)) << "refused";
    EXPECT_EQ(stage.stage().orientation(), platform::StageOrientation::Default);
    EXPECT_EQ(model()->historyList().size(), 1u) << "taps paint nothing";

    // The next double tap brings the bars back and lifts the lock.
    stage.advance(500);
    stage.tap(500, 400);
    stage.advance(100);
    stage.tap(500, 400);
    EXPECT_TRUE(view.isMenuOpen());
    EXPECT_TRUE(stage.stage().deviceRotated(platform::StageOrientation::RotatedLeft));
}

} // namespace
