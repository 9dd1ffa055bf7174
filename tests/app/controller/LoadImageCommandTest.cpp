#include "app/controller/LoadImageCommand.h"

#include "app/data/FilterTypes.h"
#include "app/dialogs/DiscardPaintingQuestion.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/events/LoadingOverlayEvent.h"
#include "app/events/ModelEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/net/AnalyticsTracker.h"
#include "app/lib/utils/Devices.h"
#include "app/lib/utils/KeyValueFile.h"
#include "app/model/MainModel.h"
#include "platform/device/FakeDeviceServices.h"
#include "platform/display/BitmapView.h"
#include "platform/display/Sprite.h"
#include "platform/framework/Context.h"
#include "support/HeadlessStage.h"
#include "support/LabelButtonSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <sys/stat.h>

using app::LoadImageCommand;
using app::LoadImageEvent;
using platform::DeviceFolder;
using platform::MediaPromise;

namespace {

// Builds a path without checking that the file exists, which lets the failure tests pass a name
// with nothing behind it. The folder macro has to be a string literal, because it is joined to
// "/photos/" at compile time.
QString fixture(const char* name) {
    return QStringLiteral(HUVELA_FIXTURES_DIR "/photos/") + QString::fromLatin1(name);
}

// Global because a Qt message handler is a plain function pointer and cannot carry a fixture's
// this. SetUp empties it, so lines from an earlier test are not counted in the next one.
QStringList capturedLog;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    capturedLog << message;
}

// Gives each test its own stage, fake device, context and model, wired by hand with just the
// mappings a load needs. Both request types lead to the same command, which tells them apart by
// the event's type.
class LoadImageCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sample pictures are looked up under the install folder, so it points at the source
        // tree. With decodeFiles on, the fake decodes real files, and the size and failure tests
        // depend on that.
        device.answers.folders[DeviceFolder::Install] = QStringLiteral(HUVELA_SOURCE_DIR);
        device.answers.decodeFiles = true;
        device.makeCurrent();
        model->stageWidth = 1024;
        model->stageHeight = 768;
        context.injector().mapValue(model);
        context.injector().mapValue(tracker);
        context.commandMap().mapEvent<LoadImageEvent, LoadImageCommand>(LoadImageEvent::CAMERA);
        context.commandMap().mapEvent<LoadImageEvent, LoadImageCommand>(LoadImageEvent::LIBRARY);
        // Overlay events are recorded as type, colon, text. A hide has no text and appears as
        // "hide:", while a show during opening appears as "show:Opening image...". One list
        // therefore checks the texts and their order together.
        for (const QString& type : {app::LoadingOverlayEvent::SHOW, app::LoadingOverlayEvent::HIDE})
            context.eventBus().addEventListener<app::LoadingOverlayEvent>(
                type, [this](app::LoadingOverlayEvent& e) { overlay << e.type() + u':' + e.text; });
        stage.stage().addChild(root);
        app::DialogManager::init(root);
        capturedLog.clear();
        previousHandler = qInstallMessageHandler(captureLog);
    }
    // The log handler and the dialog manager outlive the fixture, so both are put back here.
    // Otherwise the manager would still be set up for this test's root when the next test starts.
    void TearDown() override {
        qInstallMessageHandler(previousHandler);
        app::DialogManager::reset();
    }

    // The event lives on the stack and is gone when this returns, so a command that waits for a
    // picker cannot go on using it. A null bitmap sends the load to the picker or camera; a
    // carried one is used directly.
    void request(const QString& type, platform::BitmapPtr carried = nullptr) {
        LoadImageEvent event(type, std::move(carried));
        context.eventBus().dispatchEvent(event);
    }
    // Counts commands kept alive while they wait for an answer. It is 1 between a picker request
    // and its reply and must be back at 0 after success, cancel or failure, or the command would
    // leak. The cast is there because commandMap() is not const.
    std::size_t held() const { return const_cast<platform::Context&>(context).commandMap().detainedCount(); }

    // Declaration order matters here: members are built top to bottom and destroyed in reverse.
    // The device takes the stage's scheduler, the context takes root, the model takes the
    // context's bus and the tracker takes the stage, so each must follow what it uses.
    support::HeadlessStage stage;
    platform::FakeDeviceServices device{&stage.scheduler()};
    std::shared_ptr<platform::Sprite> root = std::make_shared<platform::Sprite>();
    platform::Context context{root};
    std::shared_ptr<app::MainModel> model = std::make_shared<app::MainModel>(context.eventBus());
    std::shared_ptr<app::AnalyticsTracker> tracker = std::make_shared<app::AnalyticsTracker>(&stage.stage());
    QStringList overlay;
    QtMessageHandler previousHandler = nullptr;
};

struct SizeCase {
    QSize in, out;
};

} // namespace

TEST(LoadImageScale, ShorterSideBecomes1200OnlyWhenBothSidesExceedIt) {
    for (const SizeCase c : {SizeCase{{3264, 2448}, {1600, 1200}}, SizeCase{{2448, 3264}, {1200, 1600}},
                             SizeCase{{2592, 1936}, {1606, 1200}}, SizeCase{{4000, 1000}, {4000, 1000}},
                             SizeCase{{640, 480}, {640, 480}}, SizeCase{{1200, 1200}, {1200, 1200}},
                             SizeCase{{1201, 5000}, {1200, 4995}}})
        EXPECT_EQ(LoadImageCommand::scaledSize(c.in.width(), c.in.height()), c.out)
            << c.in.width() << "x" << c.in.height();
}

TEST(LoadImageScale, ShorterSideIsExactly1200WhereAFloatingFactorWouldLoseAPixel) {
    // 1200 / 2191 × 2191 and 1200 / 2218 × 2218 both truncate to 1199 in doubles.
    for (const SizeCase c : {SizeCase{{3000, 2191}, {1643, 1200}}, SizeCase{{2218, 2218}, {1200, 1200}},
                             SizeCase{{2191, 3000}, {1200, 1643}}})
        EXPECT_EQ(LoadImageCommand::scaledSize(c.in.width(), c.in.height()), c.out)
            << c.in.width() << "x" << c.in.height();
}

TEST(LoadImageScale, DownscaleAveragesFineDetailInsteadOfAliasing) {
    // One-pixel black and white stripes, shrunk by 0.4: every new pixel covers
    // two and a half stripes, so an area average is mid grey everywhere, while
    // point or bilinear sampling would give bands of black and white.
    auto stripes = platform::Bitmap::create(3000, 3000, false, 0).value();
    for (int y = 0; y < stripes.height(); ++y) {
        std::uint32_t* row = stripes.scanLine(y);
        for (int x = 0; x < stripes.width(); ++x)
            row[x] = (x % 2) ? 0xFFFFFFFFu : 0xFF000000u;
    }
    auto scaled = LoadImageCommand::scaledCopy(stripes);
    ASSERT_TRUE(scaled.ok());
    ASSERT_EQ((*scaled)->width(), 1200);
    EXPECT_TRUE((*scaled)->transparent());
    // A new pixel spans 2.5 stripes, so white fills between 1 and 1.5 of them: a share of 0.4 or
    // 0.6, or green near 102 or 153. That is up to 26 from 128, and the limit of 30 leaves a
    // little for rounding. The first and last columns are left out.
    int worst = 0;
    for (int y = 0; y < 1200; y += 37)
        for (int x = 1; x < 1199; ++x)
            worst = std::max(worst, std::abs(qGreen((*scaled)->getPixel32(x, y)) - 128));
    EXPECT_LE(worst, 30);
}

// A bitmap inside the event skips the picker and the waiting, so everything is checked without
// advancing the clock. The old history entry is added first to show that a new photo clears it.
TEST_F(LoadImageCommandTest, CarriedBitmapIsProcessedInsideItsOwnDispatch) {
    auto sample = platform::Bitmap::createShared(600, 400, false, 0xFF804020).value();
    model->addHistory(platform::Bitmap::createShared(10, 10).value());
    request(LoadImageEvent::LIBRARY, sample);

    ASSERT_TRUE(model->sourceData());
    EXPECT_EQ(model->sourceData()->width(), 600);
    EXPECT_NE(model->sourceData(), sample); // a copy; the request's picture is not kept
    EXPECT_TRUE(model->historyList().empty());
    EXPECT_EQ(model->imageCycle, 0);
    EXPECT_TRUE(model->currentImage.endsWith("assets/screens/Desert.jpg"));
    EXPECT_EQ(model->currentTool(), app::ToolTypes::COLOR);
    EXPECT_EQ(overlay, QStringList{"hide:"});
    EXPECT_EQ(held(), 0u);
    EXPECT_EQ(device.calls().picks, 0);
    EXPECT_FALSE(app::DialogManager::isShowing());
    EXPECT_TRUE(capturedLog.contains("[LoadImageCommand] Image Resized @ 600x400"));
    // Garbage collection is put off rather than run inside the dispatch; one simulated second is
    // enough for it to have happened exactly once.
    stage.advance(1000);
    EXPECT_EQ(device.calls().garbageCollections, 1);
}

// The first request supplies a photo and uses up the first sample name, so the second request
// moves on to Flower even though it is cancelled. The tool is set to MOVE beforehand to make its
// return to COLOR visible.
TEST_F(LoadImageCommandTest, CancelledPickChangesOnlyTheSampleCycleAndTheTool) {
    request(LoadImageEvent::LIBRARY, platform::Bitmap::createShared(600, 400, false, 0xFF804020).value());
    const platform::BitmapPtr shown = model->sourceData();
    model->setCurrentTool(app::ToolTypes::MOVE);
    device.answers.picks = {std::nullopt};

    request(LoadImageEvent::LIBRARY);
    // The picker's reply comes through the scheduler, so the command is still held here. Advancing
    // by zero delivers the reply without letting any time pass.
    EXPECT_EQ(held(), 1u);
    stage.advance(0);

    EXPECT_EQ(model->sourceData(), shown);
    EXPECT_TRUE(model->currentImage.endsWith("assets/screens/Flower.jpg"));
    EXPECT_EQ(model->currentTool(), app::ToolTypes::COLOR);
    EXPECT_EQ(held(), 0u);
    EXPECT_EQ(overlay, (QStringList{"hide:", "hide:"}));
}

// The name moves on at each request whether or not a picture is chosen, so six cancelled picks are
// enough to walk the five files and see the sixth request start over at Desert.
TEST_F(LoadImageCommandTest, SampleCycleWrapsAfterTheFifthFile) {
    device.answers.picks = {std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt};
    QStringList names;
    for (int i = 0; i < 6; ++i) {
        request(LoadImageEvent::LIBRARY);
        stage.advance(0);
        names << model->currentImage.section(u'/', -1);
    }
    EXPECT_EQ(names, (QStringList{"Desert.jpg", "Flower.jpg", "ladyBugStripe.png", "Bean.png",
                                  "Umbrellas.png", "Desert.jpg"}));
}

TEST_F(LoadImageCommandTest, PickedPhotoIsOpenedAfterTheOverlayAndHalfASecond) {
    request(LoadImageEvent::LIBRARY, platform::Bitmap::createShared(600, 400).value());
    const platform::BitmapPtr previous = model->sourceData();
    device.answers.picks = {MediaPromise::fromFile(fixture("coffee_3264x2448.jpg"))};
    overlay.clear();

    request(LoadImageEvent::LIBRARY);
    stage.advance(0);
    EXPECT_EQ(model->sourceData(), previous) << "the photo shown stays until the new one has decoded";
    EXPECT_EQ(overlay, QStringList{"show:Opening image..."});
    stage.advance(499);
    EXPECT_TRUE(device.calls().decodes.empty());
    EXPECT_EQ(model->sourceData(), previous);

    stage.advance(1);
    stage.advance(0);
    ASSERT_EQ(device.calls().decodes.size(), 1u);
    ASSERT_TRUE(model->sourceData());
    EXPECT_EQ(QSize(model->sourceData()->width(), model->sourceData()->height()), QSize(1600, 1200));
    EXPECT_EQ(model->currentImage, fixture("coffee_3264x2448.jpg"));
    ASSERT_TRUE(model->currentPromise);
    EXPECT_EQ(overlay, (QStringList{"show:Opening image...", "hide:"}));
    EXPECT_EQ(held(), 0u);
    EXPECT_TRUE(capturedLog.contains("Opening Promise: " + fixture("coffee_3264x2448.jpg")));
}

TEST_F(LoadImageCommandTest, TheSampleAfterAPickedPhotoLeavesNoFileBehind) {
    device.answers.picks = {MediaPromise::fromFile(fixture("chelsea.png"))};
    request(LoadImageEvent::LIBRARY);
    stage.advance(500);
    stage.advance(0);
    ASSERT_TRUE(model->currentPromise);

    request(LoadImageEvent::LIBRARY, platform::Bitmap::createShared(600, 400).value());
    EXPECT_FALSE(model->currentPromise) << "the sample's pixels come from no file";
    EXPECT_TRUE(model->currentImage.contains("assets/screens/"));
}

TEST_F(LoadImageCommandTest, TheNextPickStartsInTheFolderOfTheLastPhotoOpenedAlsoInALaterRun) {
    QTemporaryDir storage;
    ASSERT_TRUE(storage.isValid());
    device.answers.folders[DeviceFolder::AppStorage] = storage.path();
    const QString photos = QFileInfo(fixture("chelsea.png")).absolutePath();
    device.answers.picks = {MediaPromise::fromFile(fixture("chelsea.png")), std::nullopt,
                            MediaPromise::fromFile(storage.filePath(QStringLiteral("missing.png"))),
                            std::nullopt};
    for (int i = 0; i < 4; ++i) {
        request(LoadImageEvent::LIBRARY);
        stage.advance(500);
        stage.advance(0);
        app::DialogManager::removeDialogs();
    }
    const std::vector<QString>& folders = device.calls().pickFolders;
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_TRUE(folders[0].isEmpty()) << "nothing opened yet: the picker's own start";
    EXPECT_EQ(folders[1], photos);
    EXPECT_EQ(folders[3], photos) << "a photo that failed to open moves nothing";
    // Kept in the desktop's settings file, which a later run reads.
    EXPECT_EQ(app::KeyValueFile(QDir(storage.path()).filePath(app::KeyValueFile::DESKTOP_SETTINGS))
                  .value(LoadImageCommand::OPEN_FOLDER_SETTING),
              photos);
}

// EXIF orientation 6 means the stored pixels need a quarter turn, which swaps width and height.
// The upright shorter side is 1064, under 1200, so no scaling is mixed into the expected size.
TEST_F(LoadImageCommandTest, PortraitPhotoFromAPhoneOpensUpright) {
    device.answers.picks = {MediaPromise::fromFile(fixture("chelsea_exif_orientation6.jpg"))};
    request(LoadImageEvent::LIBRARY);
    stage.advance(600);
    stage.advance(0);
    ASSERT_TRUE(model->sourceData());
    EXPECT_EQ(QSize(model->sourceData()->width(), model->sourceData()->height()), QSize(1064, 1600));
}

TEST_F(LoadImageCommandTest, UndecodablePickReportsAndKeepsThePhoto) {
    for (const char* broken : {"not_an_image.jpg", "coffee_truncated.jpg", "missing_file.jpg"}) {
        request(LoadImageEvent::LIBRARY, platform::Bitmap::createShared(600, 400).value());
        const platform::BitmapPtr previous = model->sourceData();
        capturedLog.clear();
        device.answers.picks = {MediaPromise::fromFile(fixture(broken))};
        request(LoadImageEvent::LIBRARY);
        stage.advance(600);
        stage.advance(0);
        EXPECT_EQ(model->sourceData(), previous) << broken;
        EXPECT_TRUE(model->historyList().empty());
        EXPECT_EQ(held(), 0u);
        EXPECT_TRUE(capturedLog.filter("[LoadImage] Unable to load image").size() == 1) << broken;
        EXPECT_EQ(capturedLog.filter("Load Image").size(), 1) << capturedLog.join("\n").toStdString();
        // The report: the device, the error's number, its text and its description.
        const QRegularExpression report(QStringLiteral("^\\[Analytics\\] Error: Load Image ") +
                                        QRegularExpression::escape(app::Devices::deviceName()) +
                                        QStringLiteral(":-?\\d+:.+:.*$"));
        EXPECT_EQ(capturedLog.filter(report).size(), 1) << capturedLog.join("\n").toStdString();
        auto dialog = std::dynamic_pointer_cast<app::SimpleDialog>(app::DialogManager::dialog());
        ASSERT_TRUE(dialog && app::DialogManager::isShowing()) << broken;
        EXPECT_EQ(dialog->message()->text(), "Woops, unable to open image. ");
        EXPECT_EQ(dialog->buttonContainer()->numChildren(), 1);
        app::DialogManager::removeDialogs();
    }
}

// The capture screen is off until the test turns it on, so the first camera request falls back to
// the picker. The call counts are not reset between the two halves.
TEST_F(LoadImageCommandTest, CameraOpensTheCaptureScreenOnlyWhereThereIsOne) {
    device.answers.captures = {std::nullopt};
    device.answers.picks = {std::nullopt};
    request(LoadImageEvent::CAMERA);
    stage.advance(0);
    EXPECT_EQ(device.calls().captures, 0);
    EXPECT_EQ(device.calls().picks, 1);

    device.answers.cameraCapture = true;
    request(LoadImageEvent::CAMERA);
    stage.advance(0);
    EXPECT_EQ(device.calls().captures, 1);
    EXPECT_EQ(held(), 0u);
}

TEST_F(LoadImageCommandTest, ALongPanoramaLoadsAndIsDrawn) {
    // 17000 × 1200: kept at its size by the load (its shorter side is 1200),
    // but longer than a bitmap's side, so the decoder fits it to 16384 in proportion.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("panorama.jpg"));
    {
        QImage panorama(17000, 1200, QImage::Format_RGB32);
        for (int y = 0; y < panorama.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(panorama.scanLine(y));
            for (int x = 0; x < panorama.width(); ++x)
                row[x] = x < 8500 ? qRgb(220, 40, 40) : qRgb(40, 40, 220);
        }
        ASSERT_TRUE(panorama.save(file, "JPEG", 90));
    }
    device.answers.picks = {MediaPromise::fromFile(file)};
    request(LoadImageEvent::LIBRARY);
    stage.advance(600);
    stage.advance(0);
    ASSERT_TRUE(model->sourceData()) << capturedLog.join(u'\n').toStdString();
    // The decoder's fit scales the height by 16384 / 17000: 1200 becomes 1156.5 and is cut to
    // 1156.
    EXPECT_EQ(QSize(model->sourceData()->width(), model->sourceData()->height()), QSize(16384, 1156));
    ASSERT_TRUE(model->workingData);
    EXPECT_EQ(model->workingData->height(), 448);
    // Integer arithmetic, as in the working copy: 16384 × 448 / 1156 is 6349.5 and gives 6349.
    EXPECT_EQ(model->workingData->width(), 16384 * 448 / 1156);
    EXPECT_TRUE(capturedLog.contains(QStringLiteral("[LoadImageCommand] Image Resized @ 16384x1156")));

    // Drawn at a twentieth: the red half left, the blue half right.
    auto view = std::make_shared<platform::BitmapView>(model->workingData, true);
    view->setScale(0.05);
    root->addChild(view);
    const QImage& drawn = stage.render();
    // At a twentieth the strip is about 317 × 22 pixels with the colour change near x = 159.
    // Columns 60 and 250 lie well inside their halves and row 10 is near the middle. The wide
    // limits allow for JPEG and scaling losses.
    const QRgb left = drawn.pixel(60, 10), right = drawn.pixel(250, 10);
    EXPECT_GT(qRed(left), 180) << std::hex << left;
    EXPECT_LT(qBlue(left), 80) << std::hex << left;
    EXPECT_GT(qBlue(right), 180) << std::hex << right;
    EXPECT_LT(qRed(right), 80) << std::hex << right;
}

// The decoder can save work by decoding small, but not below what the load needs: half of 2448 is
// 1224 and still covers 1200, while a quarter would be 612 and force an enlargement.
TEST_F(LoadImageCommandTest, TheDecoderIsToldTheShorterSideTheLoadKeeps) {
    device.answers.picks = {MediaPromise::fromFile(fixture("coffee_3264x2448.jpg"))};
    request(LoadImageEvent::LIBRARY);
    stage.advance(600);
    stage.advance(0);
    EXPECT_EQ(device.calls().decodeShorterSides, std::vector<int>{LoadImageCommand::kMaxShorterSide});
    ASSERT_TRUE(model->sourceData());
    // Decoded at half size in the DCT domain (1632 × 1224), then averaged to 1600 × 1200.
    EXPECT_EQ(QSize(model->sourceData()->width(), model->sourceData()->height()), QSize(1600, 1200));
}

TEST_F(LoadImageCommandTest, ADctScaledDecodeStillGivesTheSizeOfTheWholePhoto) {
    // 6400 × 4801 is decoded at a quarter, 1600 × 1201 (rounded up); the load's
    // size comes from the photo's own size: 1599 × 1200, not 1598 × 1200.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("large.jpg"));
    QImage photo(6400, 4801, QImage::Format_RGB32);
    photo.fill(qRgb(30, 140, 90));
    ASSERT_TRUE(photo.save(file, "JPEG", 80));
    // Frees the roughly 120 MB of source pixels before the file is decoded again.
    photo = QImage();
    device.answers.picks = {MediaPromise::fromFile(file)};
    request(LoadImageEvent::LIBRARY);
    stage.advance(600);
    stage.advance(0);
    ASSERT_TRUE(model->sourceData());
    // Worked from the whole photo, 6400 × 1200 / 4801 is 1599.7 and gives 1599; from the reduced
    // decode, 1600 × 1200 / 1201 is 1598.7 and would give 1598.
    EXPECT_EQ(QSize(model->sourceData()->width(), model->sourceData()->height()), QSize(1599, 1200));
}

TEST_F(LoadImageCommandTest, AJpegWithACorruptScanTakesTheFailurePath) {
    // Both pass the end check; only the decode itself sees the short scan.
    for (const char* broken : {"rocket_cut_closed.jpg", "header_8000x8000.jpg"}) {
        request(LoadImageEvent::LIBRARY, platform::Bitmap::createShared(600, 400).value());
        const platform::BitmapPtr previous = model->sourceData();
        capturedLog.clear();
        device.answers.picks = {MediaPromise::fromFile(fixture(broken))};
        request(LoadImageEvent::LIBRARY);
        stage.advance(600);
        stage.advance(0);
        EXPECT_EQ(model->sourceData(), previous) << broken;
        EXPECT_EQ(held(), 0u);
        EXPECT_EQ(capturedLog.filter("[LoadImage] Unable to load image").size(), 1) << broken;
        auto dialog = std::dynamic_pointer_cast<app::SimpleDialog>(app::DialogManager::dialog());
        ASSERT_TRUE(dialog && app::DialogManager::isShowing()) << broken;
        EXPECT_EQ(dialog->message()->text(), "Woops, unable to open image. ");
        app::DialogManager::removeDialogs();
    }
}

// The page view names the picker that really opens, not the one asked for: a camera request
// without a capture screen reports "loadImage". The library case has the capture screen on to show
// that it makes no difference there.
TEST_F(LoadImageCommandTest, EachPickerReportsItsPageView) {
    const struct {
        const char* name;
        QString type;
        bool cameraCapture;
        const char* pageView;
    } cases[] = {
        {"library", LoadImageEvent::LIBRARY, true, "loadImage"},
        {"camera", LoadImageEvent::CAMERA, true, "loadCamera"},
        {"camera without a capture screen", LoadImageEvent::CAMERA, false, "loadImage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capturedLog.clear();
        device.answers.cameraCapture = c.cameraCapture;
        device.answers.captures = {std::nullopt};
        device.answers.picks = {std::nullopt};
        request(c.type);
        stage.advance(0);
        // Comparing the whole filtered list checks the text and also that there was one page view
        // and no second.
        EXPECT_EQ(capturedLog.filter(QStringLiteral("[Analytics] PageView: ")),
                  QStringList{QStringLiteral("[Analytics] PageView: ") + app::Devices::deviceName() + u'/' +
                              QLatin1StringView(c.pageView)});
    }
}

TEST_F(LoadImageCommandTest, TheFailureDialogIs400By170WithOne150WideOkButton) {
    device.answers.picks = {MediaPromise::fromFile(fixture("not_an_image.jpg"))};
    request(LoadImageEvent::LIBRARY);
    stage.advance(600);
    stage.advance(0);
    auto dialog = std::dynamic_pointer_cast<app::SimpleDialog>(app::DialogManager::dialog());
    ASSERT_TRUE(dialog && app::DialogManager::isShowing());
    EXPECT_FALSE(app::DialogManager::lockModal());
    EXPECT_DOUBLE_EQ(dialog->background()->width(), 400);
    EXPECT_DOUBLE_EQ(dialog->background()->height(), 170);
    EXPECT_EQ(dialog->buttonWidth(), 150);
    // With a 400 × 170 background the single button's row starts at 200 - 75 - 3 = 122 and its
    // lower edge lies at 150.
    const auto& row = dialog->buttonContainer();
    ASSERT_EQ(row->numChildren(), 1);
    const auto ok = std::dynamic_pointer_cast<app::LabelButton>(row->getChildAt(0));
    ASSERT_TRUE(ok);
    EXPECT_DOUBLE_EQ(ok->width(), 150);
    EXPECT_EQ(ok->label(), QStringLiteral("Ok"));
    // Centred 3 to the left of the middle, 20 above the bottom.
    EXPECT_DOUBLE_EQ(row->x(), 400 / 2.0 - 150 / 2.0 - 3);
    EXPECT_DOUBLE_EQ(row->y() + row->height(), 170 - 20);
}

// ---- Opening over an edit ------------------------------------------------------------------

namespace {

// The edit as the user sees it: the photo, its painting and history, the options.
struct Edit {
    platform::BitmapPtr photo, working, mask;
    std::vector<platform::BitmapPtr> history;
    int historyIndex;
    QString image, filter;
    double blur, contrast, color, tint, hardness, brushSize;
    bool operator==(const Edit&) const = default;
};

// The load command with the editor's part played by a listener: each new
// photo's unpainted mask becomes its first history entry, as the editor
// mediator records it.
class LoadOverAnEditTest : public LoadImageCommandTest {
protected:
    void SetUp() override {
        LoadImageCommandTest::SetUp();
        context.eventBus().addEventListener<app::ModelEvent>(app::ModelEvent::BITMAP_CHANGED,
                                                             [this](app::ModelEvent&) {
                                                                 if (model->workingData)
                                                                     model->addHistory(mask(0));
                                                             });
        ASSERT_TRUE(folder.isValid());
    }
    static platform::BitmapPtr mask(std::uint32_t stroke) {
        return platform::Bitmap::createShared(8, 6, true, stroke).value();
    }
    // A photo with two strokes, one of them undone, and options off their defaults.
    void paint() {
        model->clearHistory(); // an earlier case's painting, as if saved
        request(LoadImageEvent::LIBRARY, platform::Bitmap::createShared(600, 400, false, 0xFF804020).value());
        for (std::uint32_t stroke : {1u, 2u})
            model->addHistory(mask(stroke));
        model->previousHistory();
        model->setCurrentFilter(app::FilterTypes::VINTAGE);
        model->setCurrentBlur(0.3);
        model->setCurrentContrast(0.8);
        model->setCurrentColor(0.1);
        model->setCurrentTint(0.6);
        model->setCurrentHardness(0.9);
        model->setCurrentBrushSize(0.2);
        ASSERT_TRUE(model->hasUnsavedPainting());
    }
    Edit edit() const {
        return {model->sourceData(),      model->workingData,    model->currentMaskData,
                model->historyList(),     model->historyIndex(), model->currentImage,
                model->currentFilter(),   model->currentBlur(),  model->currentContrast(),
                model->currentColor(),    model->currentTint(),  model->currentHardness(),
                model->currentBrushSize()};
    }
    // The request's picture, from the library or the camera, then its decode.
    void open(const QString& file, bool camera = false) {
        device.answers.cameraCapture = camera;
        auto& answers = camera ? device.answers.captures : device.answers.picks;
        answers.clear();
        answers.push_back(MediaPromise::fromFile(file));
        request(camera ? LoadImageEvent::CAMERA : LoadImageEvent::LIBRARY);
        stage.advance(600);
        stage.advance(0);
    }
    std::shared_ptr<app::SimpleDialog> shownDialog() const {
        if (!app::DialogManager::isShowing()) return nullptr;
        return std::dynamic_pointer_cast<app::SimpleDialog>(app::DialogManager::dialog());
    }
    QString makeFifo() {
        const QString path = folder.filePath(QStringLiteral("pipe.jpg"));
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(LoadOverAnEditTest, AFailedOpenLeavesThePhotoItsPaintingHistoryAndOptionsAsTheyWere) {
    const QString fifo = makeFifo();
    const QString broken[] = {fixture("coffee_truncated.jpg"),
                              fixture("not_an_image.jpg"),
                              QStringLiteral(HUVELA_FIXTURES_DIR "/photos"),
                              QStringLiteral("/dev/zero"),
                              QStringLiteral("/dev/urandom"),
                              fifo};
    for (const bool camera : {false, true}) {
        for (const QString& file : broken) {
            SCOPED_TRACE((camera ? "camera, " : "library, ") + file.toStdString());
            paint();
            const Edit before = edit();
            open(file, camera);

            EXPECT_TRUE(edit() == before) << "nothing of the edit replaced";
            const auto dialog = shownDialog();
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->message()->text(), LoadImageCommand::FAILURE_TEXT) << "no question first";
            EXPECT_EQ(held(), 0u);
            app::DialogManager::removeDialogs();
            // The history goes on from where it was.
            model->nextHistory();
            EXPECT_EQ(model->historyIndex(), 2);
        }
    }
}

TEST_F(LoadOverAnEditTest, OverUnsavedPaintingOnlyDiscardLetsTheDecodedPhotoIn) {
    const struct {
        const char* name;
        std::function<void(app::SimpleDialog&)> answer;
        bool replaced;
    } answers[] = {
        {"Discard",
         [this](app::SimpleDialog& d) {
             support::tapLabelButton(stage, *d.buttonContainer(), app::DiscardPaintingQuestion::DISCARD);
         },
         true},
        {"Cancel",
         [this](app::SimpleDialog& d) {
             support::tapLabelButton(stage, *d.buttonContainer(), app::DiscardPaintingQuestion::CANCEL);
         },
         false},
        {"closed some other way", [](app::SimpleDialog&) { app::DialogManager::removeDialogs(); }, false},
    };
    for (const auto& a : answers) {
        for (const bool camera : {false, true}) {
            SCOPED_TRACE(std::string(a.name) + (camera ? ", camera" : ", library"));
            paint();
            const Edit before = edit();
            overlay.clear();
            open(fixture("coffee_3264x2448.jpg"), camera);

            const auto question = shownDialog();
            ASSERT_TRUE(question);
            EXPECT_EQ(question->message()->text(), "Discard the painting on this photo?");
            ASSERT_EQ(question->buttonContainer()->numChildren(), 2);
            EXPECT_TRUE(support::findLabelButton(*question->buttonContainer(), "Discard"));
            EXPECT_TRUE(support::findLabelButton(*question->buttonContainer(), "Cancel"));
            EXPECT_TRUE(edit() == before) << "decoded, and nothing replaced while it asks";
            EXPECT_EQ(overlay, (QStringList{"show:Opening image...", "hide:"}))
                << "the question over the edit";
            EXPECT_EQ(held(), 1u);

            a.answer(*question);
            stage.advance(0);
            EXPECT_FALSE(app::DialogManager::isShowing());
            EXPECT_EQ(held(), 0u);
            if (a.replaced) {
                ASSERT_TRUE(model->sourceData());
                EXPECT_EQ(model->sourceData()->width(), 1600);
                EXPECT_EQ(model->currentImage, fixture("coffee_3264x2448.jpg"));
                EXPECT_EQ(model->historyList().size(), 1u) << "a new photo, a new history";
                EXPECT_EQ(model->currentFilter(), app::FilterTypes::NORMAL);
                EXPECT_FALSE(model->hasUnsavedPainting());
            } else {
                EXPECT_TRUE(edit() == before) << "everything kept, the new photo let go";
            }
        }
    }
}

TEST_F(LoadOverAnEditTest, NothingIsAskedWhenNoPaintingIsUnsaved) {
    const struct {
        const char* name;
        std::function<void()> afterPainting;
    } cases[] = {
        {"undone back to the photo as opened",
         [this] {
             while (model->undoEnabled())
                 model->previousHistory();
         }},
        {"saved", [this] { model->clearHistory(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        paint();
        c.afterPainting();
        open(fixture("coffee.png"));
        EXPECT_FALSE(app::DialogManager::isShowing());
        ASSERT_TRUE(model->sourceData());
        EXPECT_EQ(model->currentImage, fixture("coffee.png")) << "opened at once";
        EXPECT_EQ(held(), 0u);
    }
}
