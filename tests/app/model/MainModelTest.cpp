/*
 * Checks how MainModel stores the editing values, announces them and derives others from them.
 * Setting a photo makes a working copy sized after the window, resets the values to their defaults
 * and announces all this in a fixed order between bitmapChanging and bitmapChanged. The fixture
 * subscribes to the model's announcements and sets a 1024 x 768 window, since the size of the copy
 * and the hardness radius depend on it. The last test turns the current values and the canvas mask
 * into a session record.
 */
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include "app/assets/Brush.h"
#include "app/events/ModelEvent.h"
#include "app/model/MainModel.h"
#include "app/panels/BrushSelector.h"
#include "platform/display/BitmapView.h"
#include "platform/display/Sprite.h"
#include "platform/framework/EventBus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

using namespace app;
using platform::Bitmap;
using platform::BitmapPtr;

namespace {

BitmapPtr filled(int width, int height, std::uint32_t argb) {
    return *Bitmap::createShared(width, height, true, argb);
}

// A model on a bus that records every announcement.
class MainModelTest : public testing::Test {
protected:
    MainModelTest() {
        for (const QString& type :
             {ModelEvent::TOOL_CHANGED, ModelEvent::BITMAP_CHANGED, ModelEvent::BITMAP_CHANGING,
              ModelEvent::MODE_CHANGED, ModelEvent::MASK_CHANGED, ModelEvent::BLUR_CHANGED,
              ModelEvent::HARDNESS_CHANGED, ModelEvent::CONTRAST_CHANGED, ModelEvent::FILTER_CHANGED,
              ModelEvent::BRUSH_CHANGED, ModelEvent::BRUSH_SIZE_CHANGED, ModelEvent::HISTORY_CHANGED,
              ModelEvent::COLOR_CHANGED, ModelEvent::TINT_CHANGED})
            bus.addEventListener<ModelEvent>(type, [this](ModelEvent& event) { announced << event.type(); });
        // The window size must be known before a photo or a hardness is set. Here a quarter of
        // width plus height is (1024 + 768) / 4 = 448.
        model.stageWidth = 1024;
        model.stageHeight = 768;
    }

    // Declared before the model, which takes it by reference in its constructor.
    platform::EventBus bus;
    MainModel model{bus};
    QStringList announced;
};

} // namespace

// Some of these differ from the defaults a photo brings: contrast goes from 0 to 0.5 and brush
// size from 0.5 to 0.35.
TEST_F(MainModelTest, ValuesBeforeTheFirstPhoto) {
    EXPECT_EQ(model.sourceData(), nullptr);
    EXPECT_EQ(model.workingData, nullptr);
    EXPECT_TRUE(model.currentFilter().isNull());
    EXPECT_EQ(model.currentContrast(), 0);
    EXPECT_EQ(model.currentBrushSize(), 0.5);
    EXPECT_EQ(model.currentBrush(), nullptr);
    EXPECT_EQ(model.currentTool(), ToolTypes::COLOR);
    EXPECT_FALSE(model.redMode());
    EXPECT_EQ(model.historyIndex(), -1);
    EXPECT_EQ(model.imageCycle, -1);
    EXPECT_FALSE(model.undoEnabled());
    EXPECT_FALSE(model.redoEnabled());
}

TEST_F(MainModelTest, WorkingCopyShorterSideIsAQuarterOfTheWindowsWidthPlusHeight) {
    struct Case {
        int stageWidth, stageHeight, photoWidth, photoHeight, workingWidth, workingHeight;
    };
    // The longer side follows in proportion and loses its fraction: 1600 x 448 / 1200 = 597.33
    // gives 597, and 3264 x 320 / 2448 = 426.67 gives 426, not 427.
    const Case cases[] = {
        {1024, 768, 1600, 1200, 597, 448}, // landscape: f = 448 / 1200
        {1024, 768, 1200, 1600, 448, 597}, // portrait
        {1024, 768, 300, 200, 300, 200},   // smaller than M: copied at its own size, never enlarged
        {1024, 768, 448, 900, 448, 900},   // shorter side exactly M
        {1024, 768, 449, 449, 448, 448},   {800, 480, 3264, 2448, 426, 320}, // M = 320
        {1023, 768, 1600, 1200, 596, 447}, // M = 447 (1791 / 4, fraction cut off)
    };
    for (const Case& c : cases) {
        // Set before the photo, as the copy is sized when setSourceData() runs.
        model.stageWidth = c.stageWidth;
        model.stageHeight = c.stageHeight;
        // A new capture per case, so exactly one resolution line is expected each time.
        support::LogCapture log;
        model.setSourceData(filled(c.photoWidth, c.photoHeight, 0xFF336699));
        ASSERT_NE(model.workingData, nullptr);
        EXPECT_EQ(model.workingData->width(), c.workingWidth) << c.photoWidth << "x" << c.photoHeight;
        EXPECT_EQ(model.workingData->height(), c.workingHeight) << c.photoWidth << "x" << c.photoHeight;
        EXPECT_TRUE(model.workingData->transparent());
        EXPECT_EQ(
            log.startingWith("Working Resolution:"),
            QStringList{
                QStringLiteral("Working Resolution: %1 x %2").arg(c.workingWidth).arg(c.workingHeight)});
    }
}

TEST_F(MainModelTest, WorkingCopyIsANewBitmapWithThePhotoDrawnIn) {
    auto photo = filled(1600, 1200, 0xFF336699);
    model.setSourceData(photo);
    ASSERT_NE(model.workingData, nullptr);
    // The photo and the copy must not share pixels, or painting on one would change the other.
    EXPECT_NE(model.workingData, photo);
    for (const auto& [x, y] : {std::pair{0, 0}, {596, 447}, {300, 200}})
        EXPECT_EQ(model.workingData->getPixel32(x, y), 0xFF336699u) << x << "," << y;
    EXPECT_EQ(photo->getPixel32(1599, 1199), 0xFF336699u) << "the photo itself is left alone";
}

TEST_F(MainModelTest, WorkingCopyOfOnePixelStripesIsTheirMeanGrey) {
    // 1600 × 1200 to 597 × 448 on a 1024 × 768 window: a bilinear draw gives
    // bands up to 124 levels from the mean, an averaging shrink none.
    auto photo = filled(1600, 1200, 0xFF000000);
    // Even columns become white and odd ones stay black, so the mean is 127.5.
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; x += 2)
            photo->setPixel32(x, y, 0xFFFFFFFF);
    model.setSourceData(photo);
    ASSERT_NE(model.workingData, nullptr);
    ASSERT_EQ(model.workingData->width(), 597);
    int worst = 0;
    // Rows are alike because the stripes are vertical, so every seventh is enough, and green
    // stands for all of a grey. Values are doubled to keep the mean whole, 255. The limit of 16
    // thus lets green lie between 120 and 135.
    for (int y = 0; y < model.workingData->height(); y += 7)
        for (int x = 0; x < model.workingData->width(); ++x)
            worst = std::max(worst, std::abs(qGreen(model.workingData->getPixel32(x, y)) * 2 - 255));
    EXPECT_LE(worst, 16) << "twice the distance from the mean grey";
}

TEST_F(MainModelTest, WorkingCopyKeepsTransparencyOfThePhoto) {
    // A photo that is transparent on its right half: the copy starts from
    // transparent black, so nothing opaque appears there.
    auto photo = filled(1200, 1200, 0x00000000);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 600; ++x)
            photo->setPixel32(x, y, 0xFFFF0000);
    model.setSourceData(photo);
    // The copy is 448 wide with the edge at 224, so columns 10 and 440 lie well away from any
    // blending there.
    EXPECT_EQ(model.workingData->getPixel32(10, 10), 0xFFFF0000u);
    EXPECT_EQ(model.workingData->getPixel32(440, 10) >> 24, 0u);
}

TEST_F(MainModelTest, ANewPhotoAnnouncesTheDefaultsInOrderBetweenChangingAndChanged) {
    // Tool, red mode and history get values of their own first, so the end of the test can show
    // that a new photo leaves them alone.
    model.setCurrentTool(ToolTypes::MOVE);
    model.setRedMode(true);
    model.addHistory(filled(4, 3, 1));
    // The round brush is static and shared by the whole program, so it is kept here and put back
    // after its last use below.
    const auto previousRound = BrushSelector::round;
    BrushSelector::round = std::make_shared<Brush>(std::make_shared<platform::Sprite>());
    // A brush other than the round one, so that the reset to the round brush is visible.
    model.setCurrentBrush(std::make_shared<Brush>(std::make_shared<platform::Sprite>()));
    announced.clear();

    // The filter is still null before the first photo. Reading null during bitmapChanging shows
    // that the announcement goes out before the defaults are stored.
    std::vector<QString> seenFilterAtChanging;
    bus.addEventListener(ModelEvent::BITMAP_CHANGING,
                         [&](platform::Event&) { seenFilterAtChanging.push_back(model.currentFilter()); });
    model.setSourceData(filled(1600, 1200, 0xFF000000));

    EXPECT_EQ(announced, (QStringList{"bitmapChanging", "filterChanged", "hardnessChanged", "colorChanged",
                                      "tintChanged", "blurChanged", "contrastChanged", "brushSizeChanged",
                                      "brushChanged", "bitmapChanged"}));
    EXPECT_EQ(seenFilterAtChanging, std::vector<QString>{QString()}) << "announced before anything is stored";
    EXPECT_EQ(model.currentFilter(), "Normal");
    EXPECT_EQ(model.currentHardness(), 0.5);
    EXPECT_EQ(model.currentColor(), 0.5);
    EXPECT_EQ(model.currentTint(), 0);
    EXPECT_EQ(model.currentBlur(), 0);
    EXPECT_EQ(model.currentContrast(), 0.5);
    EXPECT_EQ(model.currentBrushSize(), 0.35);
    EXPECT_EQ(model.currentBrush(), BrushSelector::round) << "the selector's own round record";
    BrushSelector::round = previousRound;
    // Tool, red mode and history are the load command's business.
    EXPECT_EQ(model.currentTool(), ToolTypes::MOVE);
    EXPECT_TRUE(model.redMode());
    EXPECT_EQ(model.historyList().size(), 1u);
}

TEST_F(MainModelTest, NoPhotoMeansNoWorkingCopy) {
    model.setSourceData(filled(1600, 1200, 0xFF000000));
    announced.clear();
    model.setSourceData(nullptr);
    EXPECT_EQ(model.workingData, nullptr);
    // The surrounding pair is announced without a photo too, so listeners also learn that the
    // picture is gone.
    EXPECT_EQ(announced.first(), "bitmapChanging");
    EXPECT_EQ(announced.last(), "bitmapChanged");
}

TEST_F(MainModelTest, DerivedRadii) {
    model.setCurrentHardness(0.5);
    EXPECT_EQ(model.calculatedHardness, 10) << "0.5 x 1024 x 0.02 = 10.24";

    // A value that the formula did not produce, so that an untouched radius can be recognised.
    model.calculatedBlur = 3;
    model.setCurrentBlur(0.5);
    EXPECT_EQ(model.calculatedBlur, 3) << "without a photo the radius keeps its previous value";

    model.setSourceData(filled(1600, 1200, 0xFF000000));
    // The photo is 1600 wide, one hundredth is 16, and half of that is 8. The photo's own width
    // counts, not that of the 597 wide copy.
    model.setCurrentBlur(0.5);
    EXPECT_EQ(model.calculatedBlur, 8);
    model.setCurrentBlur(1);
    EXPECT_EQ(model.calculatedBlur, 16) << "at most one hundredth of the photo's width";

    // A window taller than wide: using its width would give 0.75 x 480 x 0.02 = 7.2 and not 12.
    model.stageWidth = 480;
    model.stageHeight = 800;
    model.setCurrentHardness(0.75);
    EXPECT_EQ(model.calculatedHardness, 12) << "the larger side: 0.75 x 800 x 0.02";
}

TEST_F(MainModelTest, EverySetAnnouncesEvenWhenTheValueStays) {
    struct Case {
        const char* type;
        std::function<void()> set;
    };
    // Each lambda reads the current value when it runs and sets it again, so nothing changes and
    // only the announcement can be seen.
    const Case cases[] = {
        {"filterChanged", [&] { model.setCurrentFilter(model.currentFilter()); }},
        {"contrastChanged", [&] { model.setCurrentContrast(model.currentContrast()); }},
        {"colorChanged", [&] { model.setCurrentColor(model.currentColor()); }},
        {"tintChanged", [&] { model.setCurrentTint(model.currentTint()); }},
        {"blurChanged", [&] { model.setCurrentBlur(model.currentBlur()); }},
        {"hardnessChanged", [&] { model.setCurrentHardness(model.currentHardness()); }},
        {"brushSizeChanged", [&] { model.setCurrentBrushSize(model.currentBrushSize()); }},
        {"brushChanged", [&] { model.setCurrentBrush(model.currentBrush()); }},
        {"toolChanged", [&] { model.setCurrentTool(model.currentTool()); }},
        {"modeChanged", [&] { model.setRedMode(model.redMode()); }},
    };
    for (const Case& c : cases) {
        announced.clear();
        c.set();
        c.set();
        // Two calls, two announcements: equal values are not filtered out, and no setter here
        // announces a second type.
        EXPECT_EQ(announced, (QStringList{c.type, c.type}));
    }
}

TEST_F(MainModelTest, AValueIsStoredBeforeItIsAnnounced) {
    double seen = -1;
    // The listener reads the model during the announcement, as a real view would; the old value
    // here would mean that storing came too late.
    bus.addEventListener(ModelEvent::CONTRAST_CHANGED,
                         [&](platform::Event&) { seen = model.currentContrast(); });
    model.setCurrentContrast(0.8);
    EXPECT_EQ(seen, 0.8);
}

TEST_F(MainModelTest, SessionDescribesTheCurrentEdit) {
    QTemporaryDir dir;
    const QString photo = dir.filePath("photo.jpg");
    {
        // Only the file's existence matters for the session, so one byte will do. The block closes
        // it before the model looks.
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // The five numbers all differ, so two fields exchanged in the session would be noticed.
    model.setCurrentFilter("Sepia");
    model.setCurrentBlur(0.1);
    model.setCurrentColor(0.2);
    model.setCurrentContrast(0.3);
    model.setCurrentHardness(0.4);
    model.setCurrentTint(0.6);
    model.currentImage = photo;
    auto mask = filled(3, 2, 0x80FF0000);
    // The session takes its mask from the canvas, not from the history, which stays empty here.
    model.canvas.maskBitmap = std::make_shared<platform::BitmapView>(mask);

    SessionData session = model.currentSession();
    EXPECT_EQ(session.imageFile, photo);
    EXPECT_EQ(session.filter, "Sepia");
    EXPECT_EQ(session.blur, 0.1);
    EXPECT_EQ(session.color, 0.2);
    EXPECT_EQ(session.contrast, 0.3);
    EXPECT_EQ(session.hardness, 0.4);
    EXPECT_EQ(session.tint, 0.6);
    ASSERT_TRUE(session.rawMask.has_value());
    EXPECT_EQ(session.rawMask->width, 3);
    EXPECT_EQ(session.rawMask->height, 2);
    // Three by two pixels of four bytes each.
    EXPECT_EQ(session.rawMask->bytes.size(), 24);
    // The cast matters where char is signed: the byte 0x80 would then be -128 and not equal 0x80.
    EXPECT_EQ(static_cast<unsigned char>(session.rawMask->bytes[0]), 0x80) << "alpha first";

    // Both optional parts are taken away, and the session has to be asked for again because the
    // first one is a finished record.
    model.currentImage = dir.filePath("gone.jpg");
    model.canvas.maskBitmap.reset();
    session = model.currentSession();
    EXPECT_TRUE(session.imageFile.isNull()) << "a file that does not exist is left out";
    EXPECT_FALSE(session.rawMask.has_value());
}
