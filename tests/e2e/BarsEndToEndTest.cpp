/*
 * Opens, paints, undoes and replaces photos in the running app, then checks the model, the mask's
 * pixels and the dialogs. Each test calls startEditing first, which closes the help and waits
 * until the photo's fade is over. To open a photo, a test queues an answer in the fake device or
 * dispatches a drop, waits past the decode delay, and answers the discard question if one is due.
 * The second fixture builds on the first and repeats its checks over several ways of opening,
 * comparing snapshots of the edit taken before and after.
 */
#include "app/HuvelaLite.h"
#include "app/MainContext.h"
#include "app/controller/LoadImageCommand.h"
#include "app/data/FilterTypes.h"
#include "app/data/ToolTypes.h"
#include "app/dialogs/DiscardPaintingQuestion.h"
#include "app/dialogs/SaveDialog.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/lib/utils/Devices.h"
#include "app/model/MainModel.h"
#include "app/panels/BrushSelector.h"
#include "app/view/EditView.h"
#include "app/view/LoadingOverlay.h"
#include "app/view/MainView.h"
#include "app/view/SaveMenu.h"
#include "app/view/TopMenu.h"
#include "platform/device/FakeDeviceServices.h"
#include "platform/events/FileDropEvent.h"
#include "platform/events/Keyboard.h"
#include "support/AppTestSupport.h"
#include "support/HeadlessStage.h"
#include "support/LabelButtonSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include <sys/stat.h>
#include <zlib.h>

namespace {

QString fixture(const char* name) {
    // HUVELA_SOURCE_DIR is a string literal joined to the folder at compile time, so the fixtures
    // are found whatever directory the test runs from.
    return QStringLiteral(HUVELA_SOURCE_DIR "/tests/fixtures/photos/") + QLatin1String(name);
}

// A PNG whose header claims 20000 × 20000 pixels and that holds no picture.
QString writeHugePngHeader(const QString& path) {
    // The chunk type goes into the same buffer as the data because a PNG checksum covers both.
    QByteArray ihdr("IHDR");
    for (const quint32 side : {20000u, 20000u}) {
        // PNG stores its integers in big-endian order, so width and height are swapped where the
        // host needs it.
        const quint32 big = qToBigEndian(side);
        ihdr.append(reinterpret_cast<const char*>(&big), 4);
    }
    // The length is given because the bytes hold zeros, and without it the text would end at the
    // first one.
    ihdr.append("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlace
    // The length counts the data alone: 4 bytes of width, 4 of height and these 5 make 13, without
    // the 4 of the type.
    const quint32 length = qToBigEndian(quint32(13));
    // The checksum runs over 17 bytes, type and data, and matches them, so a reader cannot turn
    // the file down for a damaged header. What is left to refuse is the size: 20000 × 20000 pixels
    // at 4 bytes each would take 1.6 GB.
    const quint32 crc =
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), ihdr.size())));
    QFile file(path);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns the path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG\r\n\x1a\n", 8);
    file.write(reinterpret_cast<const char*>(&length), 4);
    file.write(ihdr);
    file.write(reinterpret_cast<const char*>(&crc), 4);
    // An empty end chunk: 4 bytes of zero length, 4 of type and 4 of checksum. With zeros in
    // front, the count of 12 has to be spelled out.
    file.write("\x00\x00\x00\x00IEND\xae\x42\x60\x82", 12);
    return path;
}

// The whole app on a headless stage, driven through its two bars, the
// desktop's keys and dropped files.
class BarsEndToEndTest : public support::AppTest {
protected:
    BarsEndToEndTest()
        : AppTest(1024, 768, Help::Leave) {
        // Set in the constructor, so it holds before a test body opens its first file.
        device.answers.decodeFiles = true;
    }

    app::TopMenu& toolBar() { return *huvela->view()->topMenu(); }
    app::SaveMenu& actionBar() { return *huvela->view()->saveMenu(); }
    // A deep copy, so that later strokes on the canvas cannot change a snapshot a test has kept
    // for comparing.
    QImage mask() { return canvas().maskData()->image().copy(); }

    // Takes the centre of the object's bounds on the stage at the moment of the call, so the tap
    // follows a button that has moved.
    void tapOn(const platform::DisplayObject& object) {
        const QPointF at = object.getBounds(nullptr).center();
        stage.tap(at.x(), at.y());
    }
    // Passes both the key code and the platform's standard key, with no character code, as a
    // shortcut types nothing.
    void ctrlKey(std::uint32_t keyCode, platform::StandardKey standard) {
        stage.key(keyCode, 0, {.ctrlKey = true, .standardKey = standard});
    }
    void drop(QStringList files) {
        platform::FileDropEvent dropped(std::move(files));
        stage.stage().dispatchEvent(dropped);
    }
    // The help closed, the sample photo in and grey, the bars in.
    void startEditing() {
        // Without the help on screen the tap below would land on something else, so this is
        // checked first. The helper returns void because the ASSERT macros need that.
        ASSERT_TRUE(app::DialogManager::isShowing());
        const QPointF help = app::DialogManager::dialog()->getBounds(nullptr).center();
        stage.tap(help.x(), help.y());
        // Long enough for the photo to load and fade and for the bars to slide in; the four checks
        // after it confirm that the app has settled.
        stage.advance(2500);
        ASSERT_TRUE(model()->sourceData());
        ASSERT_TRUE(huvela->view()->isMenuOpen());
        ASSERT_FALSE(canvas().isFading());
        ASSERT_TRUE(toolBar().enabled());
    }
    // A picked photo opens after its 500 ms wait; the fake decodes it at once.
    void waitForOpening() { stage.advance(app::LoadImageCommand::kDecodeDelayMs + 100); }
    // Without a photo this gives an invalid size of -1 × -1, which differs from the size of any
    // picture that loaded.
    QSize photoSize() {
        const auto& photo = model()->sourceData();
        return photo ? QSize(photo->width(), photo->height()) : QSize();
    }
    // Answers the question that opening over unsaved painting asks, by its button.
    void answerTheDiscardQuestion(const QString& button) {
        // The cast gives null for a dialog of another kind, and the next line then stops before
        // the pointer is used.
        const auto dialog = std::dynamic_pointer_cast<app::SimpleDialog>(app::DialogManager::dialog());
        ASSERT_TRUE(dialog && app::DialogManager::isShowing()) << "no question";
        // The failure notice is a SimpleDialog too, so only the text tells the two apart.
        ASSERT_EQ(dialog->message()->text(), app::DiscardPaintingQuestion::MESSAGE);
        stage.frames(1);
        support::tapLabelButton(stage, *dialog->buttonContainer(), button);
        stage.advance(1);
    }
    // Checks the notice and then takes it down, so the next open in a loop starts with no dialog.
    // Anything a test wants to know about the dialog must be asked before this call.
    void expectFailureDialog() {
        ASSERT_TRUE(app::DialogManager::isShowing());
        const auto dialog = std::dynamic_pointer_cast<app::SimpleDialog>(app::DialogManager::dialog());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->message()->text(), app::LoadImageCommand::FAILURE_TEXT);
        app::DialogManager::removeDialogs();
    }
};

// Walks the history 2, 1, 0, 0, 1, 2, switching between buttons and keys on the way, so both must
// move the same index. The masks are compared pixel by pixel with the snapshots taken after each
// stroke.
TEST_F(BarsEndToEndTest, EraseUndoAndRedoByButtonsAndKeysGiveBackEachMask) {
    startEditing();
    const QImage unpainted = mask();
    stage.drag(QPointF(200, 384), QPointF(800, 384), 30);
    const QImage painted = mask();
    ASSERT_NE(painted, unpainted);

    // Erase on the tool bar, then across the painted stroke.
    tapOn(*toolBar().greyButton());
    // The model and the canvas each report a current tool, and the button has to reach both.
    EXPECT_EQ(model()->currentTool(), app::ToolTypes::ERASE);
    EXPECT_EQ(canvas().currentTool(), app::ToolTypes::ERASE);
    // The stroke runs down at a slant and crosses the painted line at y 384 near x 499, well
    // inside its span of 200 to 800.
    stage.drag(QPointF(400, 300), QPointF(600, 470), 30);
    const QImage erased = mask();
    ASSERT_NE(erased, painted);
    // Three entries: the empty mask the photo opened with, the painted stroke and the erasing one.
    EXPECT_EQ(model()->historyList().size(), 3u);

    tapOn(*actionBar().undoButton());
    EXPECT_EQ(mask(), painted) << "undo by the button";
    ctrlKey('Z', platform::StandardKey::Undo);
    EXPECT_EQ(mask(), unpainted) << "undo by Ctrl+Z";
    // The index is already 0 here. If this extra undo were counted, the single redo below would
    // not bring the stroke back.
    ctrlKey('Z', platform::StandardKey::Undo);
    EXPECT_EQ(mask(), unpainted) << "never past the start";
    ctrlKey('Y', platform::StandardKey::Redo);
    EXPECT_EQ(mask(), painted) << "redo by Ctrl+Y";
    tapOn(*actionBar().redoButton());
    EXPECT_EQ(mask(), erased) << "redo by the button";
    EXPECT_EQ(model()->historyIndex(), 2);
}

// Turns the mode on and off by button and key in mixed order, so that each has to undo what the
// other did.
TEST_F(BarsEndToEndTest, RedModeByTheToggleAndByR) {
    startEditing();
    tapOn(*toolBar().redModeButton());
    EXPECT_TRUE(model()->redMode());
    EXPECT_TRUE(canvas().editMode());
    // The toggle draws its state by frame: 2 is on and 1 is off.
    EXPECT_EQ(toolBar().redModeButton()->currentFrame(), 2);
    stage.key('R', 'r');
    EXPECT_FALSE(model()->redMode());
    EXPECT_FALSE(canvas().editMode());
    EXPECT_EQ(toolBar().redModeButton()->currentFrame(), 1);
    stage.key('R', 'r');
    EXPECT_TRUE(canvas().editMode());
    tapOn(*toolBar().redModeButton());
    EXPECT_FALSE(canvas().editMode());
}

TEST_F(BarsEndToEndTest, OpenByCtrlOThroughThePickerAndByADrop) {
    startEditing();
    stage.drag(QPointF(200, 384), QPointF(800, 384), 30);
    // The stroke adds a second entry to the opening one; this is the unsaved painting that makes
    // the question appear below.
    ASSERT_EQ(model()->historyList().size(), 2u);

    // The pick has to be queued before the shortcut, so the answer is there when the picker asks
    // for it.
    device.answers.picks.push_back(platform::MediaPromise::fromFile(fixture("chelsea.png")));
    ctrlKey('O', platform::StandardKey::Open);
    waitForOpening();
    answerTheDiscardQuestion(app::DiscardPaintingQuestion::DISCARD);
    EXPECT_EQ(photoSize(), QImage(fixture("chelsea.png")).size());
    EXPECT_EQ(model()->historyList().size(), 1u) << "a new photo, a new history";
    EXPECT_EQ(model()->currentTool(), app::ToolTypes::COLOR);
    EXPECT_EQ(toolBar().currentTool(), app::ToolTypes::COLOR);
    EXPECT_EQ(huvela->view()->loadingView()->parent(), nullptr) << "the overlay is down";
    EXPECT_EQ(device.calls().picks, 1);

    // Several files dropped at once: the first opens, with no picker.
    tapOn(*toolBar().greyButton());
    // Erase was chosen just before, so finding the colour tool afterwards shows that opening reset
    // it. Nothing was painted since the last photo, so no question is due.
    drop({fixture("rocket.jpg"), fixture("chelsea.png")});
    waitForOpening();
    EXPECT_EQ(photoSize(), QImage(fixture("rocket.jpg")).size());
    EXPECT_EQ(model()->currentImage, fixture("rocket.jpg"));
    EXPECT_EQ(model()->currentTool(), app::ToolTypes::COLOR);
    EXPECT_FALSE(app::DialogManager::isShowing());
    EXPECT_EQ(device.waitingPicks(), 0) << "the picker never opened";

    // A folder is no photo: the failure notice, and the photo stays.
    drop({QStringLiteral(HUVELA_SOURCE_DIR "/tests/fixtures/photos")});
    waitForOpening();
    // The dialog is checked before the size because only a finished, failed attempt proves that
    // the photo was kept.
    expectFailureDialog();
    EXPECT_EQ(photoSize(), QImage(fixture("rocket.jpg")).size());
}

TEST_F(BarsEndToEndTest, ADroppedFileThatIsNoPhotoGetsTheFailureDialog) {
    startEditing();
    const QString huge = writeHugePngHeader(storage.filePath(QStringLiteral("huge.png")));
    // Three ways to fail: content that is no image, a picture cut short, and a valid header with a
    // size too large. Nothing is painted, so no discard question can hide the notice.
    for (const QString& broken : {fixture("not_an_image.jpg"), fixture("coffee_truncated.jpg"), huge}) {
        SCOPED_TRACE(broken.toStdString());
        drop({broken});
        waitForOpening();
        expectFailureDialog();
        // The loading view is taken off its parent when it is down, so a null parent means that no
        // overlay is left.
        EXPECT_EQ(huvela->view()->loadingView()->parent(), nullptr);
    }
    // The next good drop opens as usual.
    drop({fixture("chelsea.png")});
    waitForOpening();
    EXPECT_EQ(photoSize(), QImage(fixture("chelsea.png")).size());
    EXPECT_FALSE(app::DialogManager::isShowing());
}

} // namespace

// ---- Opening over a painting -----------------------------------------------------------------

namespace {

// What the user has on screen: the photo, its mask and history, the options.
struct Painting {
    platform::BitmapPtr photo;
    QImage mask;
    std::size_t entries;
    int index;
    QString image, filter;
    double blur, contrast, color;
    // Compares member by member. The masks compare by their pixels, and the doubles exactly, which
    // is right because a kept painting has had no arithmetic done on it.
    bool operator==(const Painting&) const = default;
};

// The three roads a photo comes in by: the picker (Ctrl+O), a drop, the camera.
class OpenOverPaintingTest : public BarsEndToEndTest {
protected:
    // Holds a way of opening as a member pointer, so one loop can run the same checks over all
    // three. The name goes into the failure trace.
    struct Road {
        const char* name;
        void (OpenOverPaintingTest::*open)(const QString& file);
    };
    static std::array<Road, 3> roads() {
        return {{{"picker", &OpenOverPaintingTest::openByPicker},
                 {"drop", &OpenOverPaintingTest::openByDrop},
                 {"camera", &OpenOverPaintingTest::openByCamera}}};
    }

    void openByPicker(const QString& file) {
        device.answers.picks.push_back(platform::MediaPromise::fromFile(file));
        ctrlKey('O', platform::StandardKey::Open);
        waitForOpening();
    }
    void openByDrop(const QString& file) {
        drop({file});
        waitForOpening();
    }
    // Queues the capture before the tap and turns the camera on for this one opening only, so the
    // other roads run without it.
    void openByCamera(const QString& file) {
        device.answers.cameraCapture = true;
        device.answers.captures.push_back(platform::MediaPromise::fromFile(file));
        tapOn(*actionBar().photoButton());
        waitForOpening();
        device.answers.cameraCapture = false;
    }
    // The row can be chosen, so that repeated strokes need not fall on each other.
    void paintAStroke(double y = 384) { stage.drag(QPointF(250, y), QPointF(750, y), 20); }
    Painting painting() {
        const auto& m = *model();
        return {m.sourceData(),    mask(),          m.historyList().size(), m.historyIndex(), m.currentImage,
                m.currentFilter(), m.currentBlur(), m.currentContrast(),    m.currentColor()};
    }
    // False for no dialog, for one of another kind and for the failure notice, so it can be asked
    // at any time.
    bool questionShown() {
        const auto* dialog = dynamic_cast<app::SimpleDialog*>(app::DialogManager::dialog().get());
        return dialog && app::DialogManager::isShowing() &&
               dialog->message()->text() == app::DiscardPaintingQuestion::MESSAGE;
    }
};

} // namespace

TEST_F(OpenOverPaintingTest, AFailedOpenByAnyRoadKeepsThePaintingAndUndoRedoAndSaveGoOn) {
    startEditing();
    const QImage unpainted = mask();
    paintAStroke();
    const QImage painted = mask();
    // Blur and filter are set before the snapshot, so a failed open may not change these either.
    model()->setCurrentBlur(0.4);
    model()->setCurrentFilter(app::FilterTypes::VINTAGE);
    const Painting before = painting();

    const QString text = storage.filePath(QStringLiteral("notes.jpg"));
    QFile notes(text);
    // The name says photo but the content is text, so going by the extension would not be enough
    // to refuse it.
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly) && notes.write("a shopping list\n") > 0);
    notes.close();
    const QString fifo = storage.filePath(QStringLiteral("pipe.png"));
    // Opening a pipe for reading normally blocks until someone writes, and /dev/zero in the list
    // below has no end. Code that simply read either one would hang the test instead of failing
    // it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString broken[] = {fixture("coffee_truncated.jpg"), text,
                              QStringLiteral(HUVELA_SOURCE_DIR "/tests/fixtures/photos"),
                              QStringLiteral("/dev/zero"), fifo};
    // Five files by three roads make fifteen failed opens over one painting, compared each time
    // with the same snapshot, so even a small change that builds up would show.
    for (const Road& road : roads()) {
        for (const QString& file : broken) {
            SCOPED_TRACE(std::string(road.name) + ", " + file.toStdString());
            (this->*road.open)(file);
            // Asked before expectFailureDialog, which removes the dialog.
            EXPECT_FALSE(questionShown()) << "a failed open replaces nothing, so it asks nothing";
            expectFailureDialog();
            stage.advance(1);
            EXPECT_TRUE(painting() == before);
            EXPECT_EQ(huvela->view()->loadingView()->parent(), nullptr);
        }
    }

    // The edit goes on as before: undo, redo, and the save dialog.
    tapOn(*actionBar().undoButton());
    EXPECT_EQ(mask(), unpainted);
    tapOn(*actionBar().redoButton());
    EXPECT_EQ(mask(), painted);
    tapOn(*actionBar().saveButton());
    EXPECT_TRUE(std::dynamic_pointer_cast<app::SaveDialog>(app::DialogManager::dialog()));
}

TEST_F(OpenOverPaintingTest, OverUnsavedPaintingEveryRoadAsksAndOnlyDiscardReplacesIt) {
    startEditing();
    const QString photos[] = {fixture("chelsea.png"), fixture("rocket.jpg"), fixture("coffee.png")};
    int next = 0;
    for (const Road& road : roads()) {
        SCOPED_TRACE(road.name);
        // The rows are 300, 340 and 380 for the three rounds. The counter moves on only when the
        // photo is picked below, so both use the same number.
        paintAStroke(300 + 40 * next);
        const Painting before = painting();
        const QString& photo = photos[next++];

        (this->*road.open)(photo);
        ASSERT_TRUE(questionShown());
        EXPECT_TRUE(painting() == before) << "decoded, and nothing replaced yet";
        EXPECT_EQ(huvela->view()->loadingView()->parent(), nullptr) << "the question over the painting";
        // Cancel comes first and Discard second, on the same file, so the second opening also
        // shows that a cancelled one can be repeated.
        answerTheDiscardQuestion(app::DiscardPaintingQuestion::CANCEL);
        EXPECT_FALSE(app::DialogManager::isShowing());
        EXPECT_TRUE(painting() == before) << "Cancel keeps everything";

        (this->*road.open)(photo);
        answerTheDiscardQuestion(app::DiscardPaintingQuestion::DISCARD);
        EXPECT_EQ(photoSize(), QImage(photo).size());
        EXPECT_EQ(model()->currentImage, photo);
        EXPECT_EQ(model()->historyList().size(), 1u) << "a new photo, a new history";
        stage.advance(2500); // the fade, before the next stroke
    }
}

TEST_F(OpenOverPaintingTest, NeitherReturnNorEscapeDiscardsThePainting) {
    startEditing();
    paintAStroke();
    const Painting before = painting();
    // The question is opened anew for each key, as the first key has closed it. One snapshot
    // serves both rounds, since neither may change anything.
    for (const std::uint32_t key : {platform::Keyboard::ENTER, platform::Keyboard::ESCAPE}) {
        SCOPED_TRACE(key);
        openByDrop(fixture("chelsea.png"));
        ASSERT_TRUE(questionShown());
        stage.key(key, key);
        stage.advance(1);
        EXPECT_FALSE(app::DialogManager::isShowing());
        EXPECT_TRUE(painting() == before) << "the key kept everything";
    }
}

TEST_F(OpenOverPaintingTest, NothingIsAskedWithoutUnsavedPainting) {
    startEditing();
    // A photo just opened.
    openByDrop(fixture("chelsea.png"));
    // A newly opened photo has only its opening entry, so there is nothing to lose.
    EXPECT_FALSE(app::DialogManager::isShowing());
    EXPECT_EQ(photoSize(), QImage(fixture("chelsea.png")).size());
    // Painted, then undone back to the photo as it opened.
    stage.advance(2500);
    paintAStroke();
    // Undo keeps the stroke in the list for redo, so the length of the history is no sign of
    // unsaved painting; here the mask is back where it began.
    tapOn(*actionBar().undoButton());
    openByPicker(fixture("rocket.jpg"));
    EXPECT_FALSE(app::DialogManager::isShowing());
    EXPECT_EQ(photoSize(), QImage(fixture("rocket.jpg")).size());
}
