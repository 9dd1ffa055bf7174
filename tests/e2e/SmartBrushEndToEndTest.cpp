#include "app/HuvelaLite.h"
#include "app/MainContext.h"
#include "app/controller/LoadImageCommand.h"
#include "app/controller/SettingsCommand.h"
#include "app/data/SaveData.h"
#include "app/lib/components/Slider.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "app/panels/OptionsPanel.h"
#include "app/view/EditView.h"
#include "app/view/MainView.h"
#include "app/view/TopMenu.h"
#include "platform/device/FakeDeviceServices.h"
#include "platform/events/FileDropEvent.h"
#include "support/HeadlessStage.h"
#include "support/TwoColourFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using support::TwoColourFixture;

// The whole app on a headless stage: a red disc on a green-grey field
// dropped in, the colour tolerance set in the options panel, a stroke from
// the disc across its edge, and the session in the settings file.
class SmartBrushEndToEndTest : public testing::Test {
protected:
    SmartBrushEndToEndTest()
        : device(&stage.scheduler()) {
        device.answers.folders[platform::DeviceFolder::AppStorage] = storage.path();
        device.answers.folders[platform::DeviceFolder::Install] = QStringLiteral(HUVELA_SOURCE_DIR);
        device.answers.decodeFiles = true;
        device.makeCurrent();
        app::Devices::forgetDetectedName();
        huvela = std::make_unique<app::HuvelaLite>(stage.runtime());
        stage.advance(app::HuvelaLite::kAttachDelayMs);
    }
    ~SmartBrushEndToEndTest() override {
        huvela.reset();
        app::Devices::forgetDetectedName();
        app::MainView::viewScale = 1;
    }

    app::MainModel& model() { return *huvela->context().injector().getInstance<app::MainModel>(); }
    app::MainView& mainView() { return *huvela->view(); }
    app::EditView& canvas() { return *mainView().editView(); }
    app::OptionsPanel& panel() { return *mainView().optionsMenu(); }

    void tapOn(const platform::DisplayObject& object) {
        const QPointF at = object.getBounds(nullptr).center();
        stage.tap(at.x(), at.y());
    }
    platform::Result<app::SaveData> settingsFile() {
        QFile file(app::SettingsCommand::filePath());
        if (!file.open(QIODevice::ReadOnly))
            return platform::Result<app::SaveData>::failure(file.errorString());
        platform::AmfClassRegistry classes;
        app::SaveData::registerClassAliases(classes);
        return app::SaveData::fromFileContents(file.readAll(), classes);
    }

    QTemporaryDir storage;
    support::HeadlessStage stage{1024, 768};
    platform::FakeDeviceServices device;
    std::unique_ptr<app::HuvelaLite> huvela;
};

TEST_F(SmartBrushEndToEndTest, AStrokeStartedOnTheDiscLeavesTheFieldGreyInTheSavedSession) {
    ASSERT_TRUE(storage.isValid());
    // Close the help; then drop the fixture in, and let it fade to grey.
    ASSERT_TRUE(app::DialogManager::isShowing());
    tapOn(*app::DialogManager::dialog());
    stage.advance(2600);
    const QString photo = storage.filePath(QStringLiteral("disc.png"));
    ASSERT_TRUE(TwoColourFixture::make()->image().save(photo));
    platform::FileDropEvent dropped({photo});
    stage.stage().dispatchEvent(dropped);
    stage.advance(app::LoadImageCommand::kDecodeDelayMs + 100);
    ASSERT_TRUE(model().workingData);
    ASSERT_EQ(model().workingData->width(), TwoColourFixture::kWidth)
        << "the fixture is its own working copy";
    stage.advance(2600);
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
    EXPECT_NEAR(model().currentTolerance(), 0.5, 0.01);

    // Close the panel beside it, then paint from the disc across its right edge.
    stage.tap(900, 400);
    stage.advance(600);
    ASSERT_FALSE(mainView().isOptionsOpen());
    const int entries = static_cast<int>(model().historyList().size());
    stage.drag(QPointF(430, 384), QPointF(980, 384), 30);
    EXPECT_EQ(static_cast<int>(model().historyList().size()), entries + 1) << "one stroke";

    // The session saved a moment later: its (softened) mask shows the disc
    // under the stroke and none of the field beyond the softening.
    stage.advance(5);
    const auto saved = settingsFile();
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    ASSERT_EQ(saved->sessionList.size(), 1);
    const auto& raw = saved->sessionList.front().rawMask;
    ASSERT_TRUE(raw.has_value());
    const auto mask = raw->bitmapData();
    ASSERT_TRUE(mask.ok());
    const platform::Bitmap& pixels = **mask;
    ASSERT_EQ(pixels.width(), canvas().maskData()->width());
    const double toPhoto = static_cast<double>(TwoColourFixture::kWidth) / pixels.width();
    // The softening reaches half its blur on each side: a few mask pixels.
    const double reach = model().calculatedHardness / 2.0 + 2;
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
