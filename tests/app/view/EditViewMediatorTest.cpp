/*
 * Runs the canvas, its mediator and the model together on an event bus over a headless stage, and
 * checks what passes between them in both directions. The fixture maps the model and the mediator,
 * then adds the canvas under the context's root, which is what gets the mediator created. A test
 * then loads a photo, paints with simulated presses or changes a model value, and compares canvas,
 * history list and bus counters. Time is simulated: delayed work such as the save after a stroke
 * runs when the test advances the clock.
 */
#include "app/view/EditViewMediator.h"
#include "app/assets/Brushes.h"
#include "app/data/FilterTypes.h"
#include "app/data/ToolTypes.h"
#include "app/events/EditViewEvent.h"
#include "app/events/ModelEvent.h"
#include "app/events/SettingsEvent.h"
#include "app/model/MainModel.h"
#include "platform/framework/Context.h"
#include "support/EditorTestSupport.h"

#include <QStringList>
#include <QtGlobal>

namespace {

using app::EditView;
using app::EditViewEvent;
using app::MainModel;
using app::ToolTypes;
using editor_test::alphaAt;
using editor_test::makePhoto;

// Collects the debug lines written while it lives.
class LogLines {
public:
    // The pointer is set before the handler goes in, so the first message to arrive already finds
    // its collector.
    LogLines() {
        current() = this;
        _previous = qInstallMessageHandler(&LogLines::collect);
    }
    // Undone in reverse order: the old handler is back before the pointer is cleared.
    ~LogLines() {
        qInstallMessageHandler(_previous);
        current() = nullptr;
    }
    // A copy would restore the handler a second time and clear the pointer while the first object
    // still collects.
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // Counts lines equal to the whole text; a line that merely contains it does not count.
    int count(const QString& line) const { return static_cast<int>(_lines.count(line)); }

private:
    // One collector may live at a time. A nested one would reset this to null on leaving, and the
    // outer one would receive nothing more.
    static LogLines*& current() {
        static LogLines* lines = nullptr;
        return lines;
    }
    // Qt takes a plain function pointer here, so the collector is found through current() instead
    // of a capture. Messages are kept and not passed on to the previous handler.
    static void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (LogLines* lines = current()) lines->_lines << message;
    }

    QStringList _lines;
    QtMessageHandler _previous = nullptr;
};

// The model and the canvas's mediator on a bus, as the app wires them.
class EditorContext : public platform::Context {
public:
    using Context::Context;

protected:
    void startup() override {
        // A singleton, so the mediator and the test work on the same model, and that model sends
        // its events on the bus the fixture listens to.
        injector().mapSingleton<MainModel>([this] { return std::make_shared<MainModel>(eventBus()); });
        mediatorMap().mapView<EditView, app::EditViewMediator>();
    }
};

// Compares coverage and ignores colour. The size check comes first because the loops run over the
// first bitmap's size and would otherwise read outside a smaller second one.
bool sameAlpha(const platform::Bitmap& a, const platform::Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (alphaAt(a, x, y) != alphaAt(b, x, y)) return false;
    return true;
}

// True at the first pixel that is not fully transparent, even with alpha 1; an empty bitmap gives
// false.
bool anyAlpha(const platform::Bitmap& bitmap) {
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (alphaAt(bitmap, x, y) != 0) return true;
    return false;
}

class EditViewMediatorTest : public testing::Test {
protected:
    EditViewMediatorTest()
        : device(&stage.scheduler())
        , root(std::make_shared<platform::Sprite>())
        , context(root) {
        device.makeCurrent();
        // A device name detected by an earlier test must not be reused, so it is dropped once this
        // test's fake device is current.
        app::Devices::forgetDetectedName();
        stage.stage().addChild(root);
        model = context.injector().getInstance<MainModel>();
        model->stageWidth = editor_test::kStageWidth;
        model->stageHeight = editor_test::kStageHeight;
        canvas = std::make_shared<EditView>();
        // The view mapping has to exist by now, since joining the root's tree is what registers
        // the canvas with its mediator.
        root->addChild(canvas);
        canvas->setSize(editor_test::kStageWidth, editor_test::kStageHeight);

        bus().addEventListener<app::SettingsEvent>(app::SettingsEvent::SAVE,
                                                   [this](app::SettingsEvent&) { ++saves; });
        bus().addEventListener<EditViewEvent>(EditViewEvent::TOGGLE_MENU,
                                              [this](EditViewEvent&) { ++toggles; });
        // Listens by the base event type to hear any class that carries this type string. A model
        // event may carry the same string, so the class decides whether it came from the canvas.
        bus().addEventListener(EditViewEvent::MASK_CHANGED, [this](platform::Event& e) {
            if (!dynamic_cast<app::ModelEvent*>(&e)) ++canvasEventsOnBus;
        });
    }
    // Keeps a name faked in one test, such as the iPhone below, from reaching the next.
    ~EditViewMediatorTest() override { app::Devices::forgetDetectedName(); }

    platform::EventBus& bus() { return context.eventBus(); }

    // A 4:3 photo; the model makes a 597 × 448 working copy of it. The brush
    // is set as the options panel would.
    void newPhoto() {
        model->setSourceData(makePhoto(800, 600));
        model->setCurrentBrush(app::Brushes::getBrush(app::Brushes::ROUND, 5));
        // Timers due within 2.1 s of loading have run before a test starts painting or counting.
        stage.advance(2100);
    }
    // One horizontal stroke from x 200 to 600, with the height given in stage coordinates and not
    // in mask pixels. The clock is not advanced after the release, so the stroke's delayed save is
    // still pending on return.
    void paint(double y) {
        stage.press(200, y);
        stage.move(240, y);
        stage.move(600, y);
        stage.release(600, y);
    }

    // Members are built in this order: the device needs the stage's scheduler and the context
    // needs the root. Destruction runs backwards, so canvas and model references go before the
    // context and the stage.
    support::HeadlessStage stage;
    platform::FakeDeviceServices device;
    std::shared_ptr<platform::Sprite> root;
    EditorContext context;
    std::shared_ptr<MainModel> model;
    std::shared_ptr<EditView> canvas;
    int saves = 0;
    int toggles = 0;
    int canvasEventsOnBus = 0;
};

TEST_F(EditViewMediatorTest, ANewPhotoReachesTheCanvasAndItsEmptyMaskIsTheFirstEntry) {
    // Chosen before loading, so that canvas and model can be seen to hold different tools
    // afterwards.
    model->setCurrentTool(ToolTypes::ERASE);
    newPhoto();
    EXPECT_EQ(canvas->sourceData(), model->workingData);
    EXPECT_EQ(canvas->sourceData()->width(), 597);
    ASSERT_EQ(model->historyList().size(), 1u);
    EXPECT_EQ(model->historyIndex(), 0);
    // Held across the stroke below. Were the entry the canvas's live mask instead of a snapshot,
    // painting would change it too.
    const platform::BitmapPtr entry = model->historyList().front();
    EXPECT_TRUE(sameAlpha(*entry, *canvas->maskData()));
    EXPECT_FALSE(anyAlpha(*entry));
    EXPECT_FALSE(model->undoEnabled());
    // The canvas paints colour after a new photo; the model keeps its tool.
    EXPECT_EQ(canvas->currentTool(), ToolTypes::COLOR);
    EXPECT_EQ(model->currentTool(), ToolTypes::ERASE);
    paint(300);
    EXPECT_TRUE(anyAlpha(*canvas->maskData()));
    EXPECT_FALSE(anyAlpha(*entry)) << "the entry does not follow later strokes";
}

TEST_F(EditViewMediatorTest, ANewPhotoSharesTheCanvasLayersWithTheModel) {
    newPhoto();
    // These compare pointers: the model holds the canvas's own layer objects, so it sees later
    // drawing without another copy.
    EXPECT_EQ(model->canvas.drawTarget, canvas->drawContainer());
    EXPECT_EQ(model->canvas.mainImage, canvas->image());
    EXPECT_EQ(model->canvas.greyImage, canvas->greyImage());
    EXPECT_EQ(model->canvas.greyData, canvas->greyData());
    EXPECT_EQ(model->canvas.maskBitmap, canvas->maskBitmap());
    // The session stores the softened mask, at the canvas's mask size.
    const app::SessionData session = model->currentSession();
    ASSERT_TRUE(session.rawMask);
    EXPECT_EQ(session.rawMask->width, canvas->maskData()->width());
    EXPECT_EQ(session.rawMask->height, canvas->maskData()->height());
}

TEST_F(EditViewMediatorTest, TheLayersAreSharedAgainAfterBlurHardnessAndContrastOnly) {
    newPhoto();
    // Empties two of the shared pointers, so that finding them set again proves the mediator
    // shared the layers anew.
    const auto forget = [this] {
        model->canvas.drawTarget.reset();
        model->canvas.greyData.reset();
    };
    // One clearing serves all six changes below; if any of them shared the layers again, the check
    // after them would fail.
    forget();
    model->setCurrentFilter(app::FilterTypes::SEPIA);
    model->setCurrentColor(0.3);
    model->setCurrentTint(0.3);
    model->setCurrentBrushSize(0.5);
    model->setRedMode(false);
    model->setCurrentTool(ToolTypes::MOVE);
    EXPECT_FALSE(model->canvas.drawTarget);
    for (const auto& change : std::initializer_list<std::function<void()>>{
             [this] { model->setCurrentBlur(0.2); }, [this] { model->setCurrentHardness(0.2); },
             [this] { model->setCurrentContrast(0.2); }}) {
        // Cleared before each change, so blur, hardness and contrast must each restore the layers
        // by themselves.
        forget();
        change();
        EXPECT_EQ(model->canvas.drawTarget, canvas->drawContainer());
        EXPECT_EQ(model->canvas.greyData, canvas->greyData());
    }
}

TEST_F(EditViewMediatorTest, EveryModelValueReachesTheCanvas) {
    newPhoto();
    model->setCurrentBlur(0.5);
    EXPECT_EQ(canvas->blur(), 4) << "0.5 × 800 / 100 at view scale 1";
    // The product is 5.12 and the canvas holds the whole number 5. Blur and hardness are converted
    // on the way, while the values from contrast on arrive unchanged.
    model->setCurrentHardness(0.25);
    EXPECT_EQ(canvas->brushHardness(), 5) << "0.25 × 1024 × 0.02";
    model->setCurrentContrast(0.8);
    EXPECT_DOUBLE_EQ(canvas->contrast(), 0.8);
    model->setCurrentFilter(app::FilterTypes::SEPIA);
    EXPECT_EQ(canvas->currentFilter(), app::FilterTypes::SEPIA);
    model->setCurrentColor(0.7);
    EXPECT_DOUBLE_EQ(canvas->currentColor(), 0.7);
    model->setCurrentTint(0.2);
    EXPECT_DOUBLE_EQ(canvas->currentTint(), 0.2);
    model->setCurrentBrushSize(0.9);
    EXPECT_DOUBLE_EQ(canvas->currentBrushSize(), 0.9);
    const auto brush = app::Brushes::getBrush(app::Brushes::DIAMOND, 2);
    model->setCurrentBrush(brush);
    EXPECT_EQ(canvas->currentBrush(), brush);
    model->setCurrentTool(ToolTypes::MOVE);
    EXPECT_EQ(canvas->currentTool(), ToolTypes::MOVE);
    // The model's red mode is the canvas's edit mode. Both switches are checked, so a value that
    // is merely stuck cannot pass.
    model->setRedMode(true);
    EXPECT_TRUE(canvas->editMode());
    model->setRedMode(false);
    EXPECT_FALSE(canvas->editMode());
}

TEST_F(EditViewMediatorTest, TheResetSequenceOfANewPhotoArrivesBeforeThePhoto) {
    newPhoto();
    // Moves contrast and colour off the 0.5 that the second photo has to bring back.
    model->setCurrentContrast(1);
    model->setCurrentColor(0);
    model->setSourceData(makePhoto(800, 600));
    EXPECT_DOUBLE_EQ(canvas->contrast(), 0.5);
    EXPECT_DOUBLE_EQ(canvas->currentColor(), 0.5);
    EXPECT_EQ(canvas->currentFilter(), app::FilterTypes::NORMAL);
    // Hardness 0.5 gives 0.5 × 1024 × 0.02 = 10.24, held as 10.
    EXPECT_EQ(canvas->brushHardness(), 10);
    // The new photo's colour layer shows the working copy as it came.
    EXPECT_EQ(canvas->image()->bitmapData(), model->workingData);
}

TEST_F(EditViewMediatorTest, EachStrokeIsAnEntryFollowedByOneSave1MsLater) {
    newPhoto();
    // Starts after loading, so lines logged for the photo's own first entry stay out of the count.
    LogLines log;
    paint(300);
    // The empty mask of the new photo plus this stroke.
    ASSERT_EQ(model->historyList().size(), 2u);
    EXPECT_EQ(model->historyIndex(), 1);
    EXPECT_TRUE(model->undoEnabled());
    EXPECT_TRUE(sameAlpha(*model->historyList().back(), *canvas->maskData()));
    EXPECT_EQ(model->currentMaskData, model->historyList().back());
    // The match is exact, so this text has to stay spelled as the mediator logs it.
    EXPECT_EQ(log.count(QStringLiteral("[EditVieMediator] Add History")), 1);
    EXPECT_EQ(saves, 0) << "the save runs as an event of its own";
    // The save is due 1 ms after the stroke; until the clock moves, the count above stays 0.
    stage.advance(1);
    EXPECT_EQ(saves, 1);
    paint(500);
    stage.advance(5);
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(model->historyList().size(), 3u);
    EXPECT_EQ(canvasEventsOnBus, 0) << "the canvas's own event never travels on the bus";
}

TEST_F(EditViewMediatorTest, OnIOSStrokesAreRecordedButNeverSaved) {
    // The answer is set before the name is forgotten, so the next detection reads the iPhone text.
    // Both must happen before the first stroke.
    device.answers.systemText = QStringLiteral("iPhone OS 17.2");
    app::Devices::forgetDetectedName();
    newPhoto();
    paint(300);
    paint(400);
    stage.advance(100);
    // The empty mask and two strokes: history works as elsewhere, and 100 ms is far beyond the 1
    // ms a save would take.
    EXPECT_EQ(model->historyList().size(), 3u);
    EXPECT_EQ(saves, 0);
}

TEST_F(EditViewMediatorTest, ATapAddsNoEntryAndNoSave) {
    newPhoto();
    // A press and release without a move in between, which makes no stroke.
    stage.tap(400, 400);
    stage.advance(100);
    EXPECT_EQ(model->historyList().size(), 1u);
    EXPECT_EQ(saves, 0);
}

TEST_F(EditViewMediatorTest, UndoAndRedoThroughTheModelRestoreTheCanvasMask) {
    newPhoto();
    paint(300);
    // Undo replaces the canvas's mask, so the painted state is cloned for comparison after the
    // redo.
    const platform::BitmapPtr painted = canvas->maskData()->cloneShared();
    model->previousHistory();
    EXPECT_TRUE(sameAlpha(*canvas->maskData(), *model->currentMaskData))
        << "the canvas takes the model's mask";
    // The canvas must hold a copy. Sharing the entry's bitmap would let the next stroke paint into
    // the history.
    EXPECT_NE(canvas->maskData(), model->historyList().front());
    EXPECT_FALSE(anyAlpha(*canvas->maskData()));
    EXPECT_FALSE(anyAlpha(*canvas->maskDataBuffer())) << "what is shown is softened again";
    EXPECT_EQ(model->historyList().size(), 2u) << "a history move adds no entry";

    model->nextHistory();
    EXPECT_TRUE(sameAlpha(*canvas->maskData(), *painted));
    EXPECT_TRUE(anyAlpha(*canvas->maskDataBuffer()));
    EXPECT_EQ(model->historyList().size(), 2u);
    // The clock has stood still since the stroke, so its save comes due here, after undo and redo.
    // A save from either of those would raise the count above 1.
    stage.advance(10);
    EXPECT_EQ(saves, 1) << "only the stroke saved";
}

TEST_F(EditViewMediatorTest, AStrokeAfterUndoDropsTheRedoTail) {
    newPhoto();
    paint(300);
    paint(500);
    ASSERT_EQ(model->historyList().size(), 3u);
    // Goes from index 2 back to 1, leaving the stroke at 500 as the redo tail.
    model->previousHistory();
    ASSERT_EQ(model->historyIndex(), 1);
    paint(650);
    // The size is 3 again because one entry was dropped and one added. The count alone cannot show
    // that, hence the look at the pixels below.
    EXPECT_EQ(model->historyList().size(), 3u);
    EXPECT_EQ(model->historyIndex(), 2);
    EXPECT_FALSE(model->redoEnabled());
    // The newest entry has the strokes at 300 and 650, not the one at 500.
    const platform::Bitmap& newest = *model->historyList().back();
    // Maps a stage point to a mask pixel, since the mask bitmap has its own scale and position.
    // Stage x 400 lies in the middle of the 200 to 600 stroke.
    const auto alphaUnder = [&](double y) {
        const QPointF p = canvas->maskBitmap()->globalToLocal({400, y});
        return alphaAt(newest, static_cast<int>(p.x()), static_cast<int>(p.y()));
    };
    EXPECT_EQ(alphaUnder(300), 255);
    EXPECT_EQ(alphaUnder(500), 0);
    EXPECT_EQ(alphaUnder(650), 255);
}

TEST_F(EditViewMediatorTest, AModelMaskChangeReplacesTheCanvasMaskWithoutAnEntry) {
    newPhoto();
    // The mask is written to the field and the event sent by hand, so no history move is involved.
    // The bitmap is opaque throughout, in contrast to the empty mask it replaces.
    model->currentMaskData =
        editor_test::makeBitmap(canvas->maskData()->width(), canvas->maskData()->height(), 0xFFFF0000u);
    app::ModelEvent changed(app::ModelEvent::MASK_CHANGED);
    bus().dispatchEvent(changed);
    EXPECT_TRUE(sameAlpha(*canvas->maskData(), *model->currentMaskData));
    EXPECT_EQ(alphaAt(*canvas->maskDataBuffer(), 5, 5), 255) << "and shows it";
    EXPECT_EQ(model->historyList().size(), 1u);
    EXPECT_EQ(saves, 0);
}

TEST_F(EditViewMediatorTest, APhotoChangeEmptiesTheCanvasAndANoneRecordsNothing) {
    newPhoto();
    model->setSourceData(nullptr);
    EXPECT_FALSE(canvas->sourceData());
    EXPECT_FALSE(canvas->greyData());
    EXPECT_EQ(model->historyList().size(), 1u);
}

TEST_F(EditViewMediatorTest, EachDoubleTapPutsOneToggleMenuOnTheBus) {
    newPhoto();
    // Three presses 100 ms apart make two pairs: the second press closes one and opens the next.
    stage.tap(400, 400);
    stage.advance(100);
    stage.tap(400, 400);
    stage.advance(100);
    stage.tap(400, 400);
    EXPECT_EQ(toggles, 2);
}

TEST_F(EditViewMediatorTest, TheCanvasKeepsItsOwnValuesUntilTheFirstPhoto) {
    model->setCurrentContrast(0.9);
    EXPECT_DOUBLE_EQ(canvas->contrast(), 0.9) << "changes after registration do arrive";
    // Joins after the model's contrast became 0.9 yet keeps its own 0.5, so registering does not
    // copy the model's current values. Its colour of 1 also differs from the 0.5 a new photo sets.
    auto late = std::make_shared<EditView>();
    root->addChild(late);
    EXPECT_DOUBLE_EQ(late->contrast(), 0.5) << "registration pushes nothing";
    EXPECT_DOUBLE_EQ(late->currentColor(), 1);
}

} // namespace

TEST_F(EditViewMediatorTest, AnEraseStrokeOverNoColourStillAddsAnEntryAndASave) {
    newPhoto();
    // Keeps the first entry alive, so the new one can be compared with it both by pixels and by
    // identity.
    const auto before = model->historyList().back();
    model->setCurrentTool(app::ToolTypes::ERASE);
    paint(300); // nothing painted yet: the mask stays as it was
    ASSERT_EQ(model->historyList().size(), 2u);
    EXPECT_EQ(model->historyIndex(), 1);
    EXPECT_TRUE(sameAlpha(*model->historyList().back(), *before)) << "no pixel changed";
    EXPECT_NE(model->historyList().back(), before) << "a new snapshot all the same";
    stage.advance(1);
    EXPECT_EQ(saves, 1);
}
