/*
 * Drives the whole app through pointer, touch and key input to check the helpers around painting:
 * the brush outline, the peek at the colour photo, the hand on the space key, zoom, the brush size
 * keys and the loupe. Much is judged from rendered pictures compared pixel by pixel, so the tests
 * move the pointer off the stage before taking one, unless the outline is what they look for.
 * startEditing() has to run first: it loads the photo and gets past the opening fade. The history
 * then holds one entry, and each painted stroke adds one.
 */
#include "app/controller/SettingsCommand.h"
#include "app/data/ToolTypes.h"
#include "app/dialogs/SaveDialog.h"
#include "app/lib/components/Slider.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/panels/OptionsPanel.h"
#include "app/view/ClickAnimation.h"
#include "app/view/SaveMenu.h"
#include "app/view/TopMenu.h"
#include "platform/events/CursorEvent.h"
#include "platform/events/Keyboard.h"
#include "support/EditorTestSupport.h"
#include "support/SaveAppTestSupport.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using platform::Keyboard;

using editor_test::greySpread;

// The largest difference in any one channel, alpha left out: (10, 20, 30) against (12, 50, 29)
// gives 30. A shift in a single channel is thus not averaged away.
int channelDistance(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The whole app on a headless stage with a photo of our own: saturated
// colours everywhere (so every painted pixel shows), or grey waves whose value
// changes quickly across the screen (so a picture shifted or scaled the wrong
// way shows too).
class PaintingAidsTest : public save_test::SaveAppTest {
protected:
    enum class Photo { Colourful, Waves };

    // Our photo in and grey, with sharp stroke edges, the bars in.
    void startEditing(Photo kind = Photo::Colourful) {
        loadPhoto(makePhoto(kind));
        // Lets the opening fade run out; pictures taken during it would differ from one another
        // with no input at all.
        stage.advance(500);
        ASSERT_TRUE(model()->sourceData());
        ASSERT_FALSE(canvas().isFading());
        ASSERT_TRUE(mainView().isMenuOpen());
        model()->setCurrentHardness(0);
    }
    static platform::BitmapPtr makePhoto(Photo kind) {
        if (kind == Photo::Colourful) return save_test::makePhoto(400, 300);
        auto made = platform::Bitmap::createShared(400, 300, true, 0xFF000000u);
        EXPECT_TRUE(made.ok());
        platform::BitmapPtr photo = std::move(made.value());
        for (int y = 0; y < photo->height(); ++y)
            for (int x = 0; x < photo->width(); ++x) {
                // The wave stays between 28 and 228, so the value fits in one byte and the shifts
                // below can't spill into the next channel. At x = 0 the sine is 0, which gives
                // 128, a middle grey.
                const auto v = static_cast<std::uint32_t>(128 + 100 * std::sin(x / 5.0) * std::cos(y / 6.0));
                photo->setPixel32(x, y, 0xFF000000u | v << 16 | v << 8 | v);
            }
        return photo;
    }

    // A deep copy, so later drawing can't change a picture kept for comparison.
    QImage render() { return stage.render().copy(); }
    // A position outside the stage stands for a pointer that has left the window, which takes the
    // outline out of the picture.
    void pointerOff() { stage.move(-1, -1); }
    // Press and release are sent separately, so a test can act while the key is down. A press
    // without its release leaves the key held.
    void keyDown(std::uint32_t keyCode, const platform::KeyModifiers& modifiers = {}) {
        stage.stage().keyDown(keyCode, 0, modifiers);
    }
    void keyUp(std::uint32_t keyCode) { stage.stage().keyUp(keyCode, 0); }

    // The width of the outline under the pointer at `at`, line to line
    // through its centre: the pixels on the row that differ from the picture
    // without it, less the halo's pixel on each side.
    int outlineWidthAt(QPointF at) {
        pointerOff();
        const QImage without = render();
        stage.move(at.x(), at.y());
        const QImage with = render();
        const int y = static_cast<int>(at.y());
        int left = -1, right = -1;
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                // The first differing column stays in left while right moves on to the last, so
                // the gap inside a hollow outline doesn't matter.
                if (left < 0) left = x;
                right = x;
            }
        pointerOff();
        // With differences from column 490 to 533 there are 44 columns, and less the two of the
        // halo the width is 42. If nothing differs the result is 0, not a negative width.
        return left < 0 ? 0 : right - left + 1 - 2;
    }
    // The width of a vertical stroke painted through `at`, on its row.
    int paintedWidthAt(QPointF at) {
        // The stroke runs 120 pixels above and below the point, so the row measured crosses its
        // straight middle and not its round ends.
        stage.drag(at - QPointF(0, 120), at + QPointF(0, 120), 24);
        pointerOff();
        const QImage shown = render();
        const int y = static_cast<int>(at.y());
        int width = 0;
        // Counts every coloured pixel on the row, so an earlier stroke crossing it would be added
        // to the width.
        for (int x = 0; x < shown.width(); ++x)
            if (greySpread(shown.pixel(x, y)) > 40) ++width;
        return width;
    }
};

// ---- Brush outline -------------------------------------------------------------------------

TEST_F(PaintingAidsTest, TheOutlineIsAsWideAsTheStrokeABrushPaintsAtTwoSizesAndTwoZooms) {
    startEditing();
    struct Case {
        double size;
        double zoom;
    };
    std::vector<int> widths;
    // The order matters: the checks after the loop pick the widths by index, with both sizes at
    // zoom 1 first and then both at zoom 2.
    for (const Case& c : {Case{0.2, 1}, Case{0.8, 1}, Case{0.2, 2}, Case{0.8, 2}}) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", zoom " << c.zoom);
        model()->setCurrentBrushSize(c.size);
        canvas().setZoom(c.zoom);
        ASSERT_DOUBLE_EQ(canvas().zoom(), c.zoom);
        const QPointF at(512, 384);
        // Measured before painting, while the row is still grey under the outline.
        const int outline = outlineWidthAt(at);
        const int painted = paintedWidthAt(at);
        // Takes the stroke away again, or the next case would measure it together with its own.
        stage.key('Z', 0, {.ctrlKey = true, .standardKey = platform::StandardKey::Undo});
        // Rules out a match between two widths of nearly nothing, such as 0 against 0 when neither
        // outline nor paint shows.
        EXPECT_GT(outline, 8);
        // A stroke's edges land on whole mask pixels, two screen pixels wide
        // at zoom 1 and four at zoom 2.
        EXPECT_NEAR(outline, painted, 2 * c.zoom + 1);
        widths.push_back(outline);
    }
    EXPECT_GT(widths[1], widths[0] * 2) << "a larger brush, a larger outline";
    EXPECT_NEAR(widths[2], widths[0], 2) << "a brush has its size on screen whatever the zoom";
}

TEST_F(PaintingAidsTest, TheOutlineIsGoneWithTheMoveToolOverABarAndOutsideTheWindow) {
    startEditing();
    const QPointF at(512, 384);
    pointerOff();
    const QImage bare = render();
    stage.move(at.x(), at.y());
    EXPECT_NE(render(), bare) << "the outline is drawn over the canvas";
    EXPECT_TRUE(canvas().hover().outline()->visible());

    // Over the tool bar.
    const QPointF bar = mainView().topMenu()->moveButton()->getBounds(nullptr).center();
    stage.move(bar.x(), bar.y());
    EXPECT_FALSE(canvas().hover().outline()->visible());
    // Coming back from the bar has to show the outline again, so the bar hides it only for as long
    // as the pointer is there.
    stage.move(at.x(), at.y());
    EXPECT_TRUE(canvas().hover().outline()->visible());

    // The move tool, chosen by its key with the pointer still over the canvas.
    stage.key('M', 'm');
    // The pointer hasn't moved since the last check, so the change of tool alone has to hide the
    // outline.
    EXPECT_FALSE(canvas().hover().outline()->visible());
    // Taken with the pointer over the canvas and compared with one taken after it has left; equal
    // pictures mean the move tool draws nothing at the pointer.
    const QImage underMove = render();
    pointerOff();
    EXPECT_EQ(render(), underMove) << "nothing follows the pointer";
    stage.move(at.x(), at.y());
    // Again no pointer move follows the key, so the outline has to come back at the last known
    // position.
    stage.key('E', 'e');
    EXPECT_TRUE(canvas().hover().outline()->visible()) << "and back with the erase tool";

    // The pointer left the window (the host reports it so).
    pointerOff();
    const QImage left = render();
    stage.move(at.x(), at.y());
    EXPECT_NE(render(), left);
    pointerOff();
    EXPECT_EQ(render(), left);
}

TEST_F(PaintingAidsTest, TheOutlineGoesWhenADialogComesUpUnderAStillPointer) {
    startEditing();
    stage.move(512, 384);
    ASSERT_TRUE(canvas().hover().outline()->visible());
    // No pointer move comes between the key and the check; the dialog itself has to take the
    // outline away.
    stage.key('S', 0, {.ctrlKey = true, .standardKey = platform::StandardKey::Save});
    ASSERT_TRUE(app::DialogManager::isShowing());
    EXPECT_FALSE(canvas().hover().outline()->visible());
}

TEST_F(PaintingAidsTest, TheOutlineIsGoneOverTheOptionsPanelAndBesideIt) {
    startEditing();
    const QPointF options = mainView().topMenu()->optionsButton()->getBounds(nullptr).center();
    stage.tap(options.x(), options.y());
    // Gives the panel time to open, since its bounds are read next to find a point over it.
    stage.advance(600);
    ASSERT_TRUE(mainView().isOptionsOpen());
    const QRectF panel = mainView().optionsMenu()->getBounds(nullptr);
    stage.move(panel.center().x(), panel.center().y());
    EXPECT_FALSE(canvas().hover().outline()->visible()) << "over the panel";
    stage.move(900, 384);
    EXPECT_FALSE(canvas().hover().outline()->visible()) << "beside it, where a tap closes it";
}

TEST_F(PaintingAidsTest, AFingerShowsNoOutline) {
    startEditing();
    stage.touchPress(512, 384);
    // Checked during the touch and again after it, because the last touch position must not be
    // taken for a hovering pointer.
    stage.touchMove(530, 384);
    EXPECT_FALSE(canvas().hover().outline()->visible());
    stage.touchRelease(530, 384);
    EXPECT_FALSE(canvas().hover().outline()->visible());
}

// ---- Peek ------------------------------------------------------------------------------------

TEST_F(PaintingAidsTest, BackslashHeldShowsTheColourPhotoAndTheEditAfterWithoutHistoryOrSave) {
    startEditing();
    // Paints along y = 300, so (512, 300) is coloured in the edit while (512, 500) stays grey. The
    // peek is judged at these two points.
    stage.drag(QPointF(300, 300), QPointF(700, 300), 20);
    stage.advance(100);
    pointerOff();
    const QImage edit = render();
    const auto history = model()->historyList().size();
    // Read before the peek, so that any write to the settings during it shows as a difference in
    // the bytes.
    QFile settings(app::SettingsCommand::filePath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray saved = settings.readAll();
    settings.close();
    const QPoint grey(512, 500);
    ASSERT_LT(greySpread(edit.pixel(grey)), 10) << "unpainted: grey";

    keyDown(Keyboard::BACKSLASH);
    // A repeat must not switch the peek off again, as it would if each key press toggled it.
    keyDown(Keyboard::BACKSLASH); // the key repeats while held
    const QImage peek = render();
    EXPECT_GT(greySpread(peek.pixel(grey)), 60) << "the photo in colour";
    EXPECT_EQ(peek.pixel(QPoint(512, 300)), edit.pixel(QPoint(512, 300))) << "painted: the same colour";
    keyUp(Keyboard::BACKSLASH);
    // The whole picture has to be the same again, not just the two sample points.
    EXPECT_EQ(render(), edit);

    // Leaves time for a save that is put off rather than made at once, so the comparison below
    // would catch that too.
    stage.advance(1000);
    EXPECT_EQ(model()->historyList().size(), history);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), saved) << "no settings save";
}

TEST_F(PaintingAidsTest, APeekAskedForDuringAStrokeWaitsForItsEnd) {
    startEditing();
    stage.press(300, 500);
    stage.move(400, 500);
    keyDown(Keyboard::BACKSLASH);
    EXPECT_FALSE(canvas().peek().showing());
    stage.move(500, 500);
    stage.release(500, 500);
    // No new key press comes here: the key is still down from the middle of the stroke, and the
    // release of the pointer lets the peek begin.
    EXPECT_TRUE(canvas().peek().showing());
    // One entry from the opening and one from the stroke; the peek adds none.
    EXPECT_EQ(model()->historyList().size(), 2u) << "the stroke itself counts";
    keyUp(Keyboard::BACKSLASH);
    EXPECT_FALSE(canvas().peek().showing());
}

TEST_F(PaintingAidsTest, ThePeekKeyDoesNothingWhileADialogIsUp) {
    startEditing();
    stage.key('S', 0, {.ctrlKey = true, .standardKey = platform::StandardKey::Save});
    ASSERT_TRUE(app::DialogManager::isShowing());
    keyDown(Keyboard::BACKSLASH);
    EXPECT_FALSE(canvas().peek().showing());
}

// The tap rings on the display root: the feedback played where the pointer is.
int tapRings(const platform::Stage& stage) {
    int rings = 0;
    // Looks only at the stage's direct children. The cast gives null for a child of another type,
    // so just the rings are counted.
    for (int i = 0; i < stage.numChildren(); ++i)
        if (dynamic_cast<const app::ClickAnimation*>(stage.getChildAt(i).get())) ++rings;
    return rings;
}

TEST_F(PaintingAidsTest, KeysThatWorkTheSaveDialogDrawNothingAtThePointerOverIt) {
    startEditing();
    stage.move(512, 300); // over the canvas, where the dialog comes up
    stage.key('S', 0, {.ctrlKey = true, .standardKey = platform::StandardKey::Save});
    // The cast gives null if another kind of dialog is up, so the assertion below checks the type
    // as well as the presence.
    const auto dialog = std::dynamic_pointer_cast<app::SaveDialog>(app::DialogManager::dialog());
    ASSERT_TRUE(dialog && app::DialogManager::isShowing());
    stage.key(Keyboard::TAB, Keyboard::TAB);
    stage.type(QStringLiteral("100"));
    stage.key(Keyboard::TAB, Keyboard::TAB);
    EXPECT_EQ(tapRings(stage.stage()), 0) << "Tab took no tap";
    stage.key(Keyboard::ENTER, Keyboard::ENTER);
    // Shows that Return did reach the dialog; otherwise the missing ring would only mean that the
    // key had no effect.
    ASSERT_EQ(dialog->message()->text(), app::SaveDialog::PROGRESS_MESSAGE);
    EXPECT_EQ(tapRings(stage.stage()), 0) << "nor did Return, over the encoding notice";
    app::DialogManager::removeDialogs();

    // A tap still plays its ring.
    const QPointF save = mainView().saveMenu()->saveButton()->getBounds(nullptr).center();
    stage.tap(save.x(), save.y());
    // The counterpart to the zeros above: it proves that tapRings() finds a ring when one is
    // played.
    EXPECT_EQ(tapRings(stage.stage()), 1);
}

// ---- Hand and zoom ---------------------------------------------------------------------------

TEST_F(PaintingAidsTest, SpaceDragPansWithoutPaintingAndLeavesTheTool) {
    startEditing();
    std::vector<platform::CursorShape> cursors;
    // The handler writes to cursors by reference. Being declared after it, the connection is
    // destroyed first, so the vector outlives it.
    auto listening = stage.stage().connect<platform::CursorEvent>(
        platform::CursorEvent::CURSOR_REQUEST,
        [&](platform::CursorEvent& request) { cursors.push_back(request.shape); });
    canvas().setZoom(2);
    const auto& pane = canvas().scrollPane();
    const double before = pane->horizontalScrollPosition();
    // The mask holds what has been painted, so an unchanged copy proves more than an unchanged
    // history does.
    const QImage mask = canvas().maskData()->image().copy();

    keyDown(Keyboard::SPACE);
    // Only the canvas's active tool changes while the key is down; the model keeps the chosen one,
    // as the checks after the release show.
    EXPECT_EQ(canvas().activeTool(), app::ToolTypes::MOVE);
    stage.drag(QPointF(600, 400), QPointF(400, 400), 20);
    EXPECT_NE(pane->horizontalScrollPosition(), before) << "the drag panned";
    EXPECT_EQ(canvas().maskData()->image(), mask) << "and painted nothing";
    EXPECT_EQ(model()->historyList().size(), 1u);
    keyUp(Keyboard::SPACE);

    EXPECT_EQ(model()->currentTool(), app::ToolTypes::COLOR);
    EXPECT_EQ(mainView().topMenu()->currentTool(), app::ToolTypes::COLOR);
    EXPECT_EQ(canvas().activeTool(), app::ToolTypes::COLOR);
    // Exactly two requests, the hand on the press and the arrow on the release; the drag in
    // between must not ask for another.
    EXPECT_EQ(cursors, (std::vector{platform::CursorShape::OpenHand, platform::CursorShape::Arrow}));
    // The same drag the other way round, now without the key, has to paint and add the second
    // entry.
    stage.drag(QPointF(400, 400), QPointF(600, 400), 20);
    EXPECT_EQ(model()->historyList().size(), 2u) << "painting again";
}

TEST_F(PaintingAidsTest, SpaceUnderTheMoveToolOrDuringAStrokeGivesNoHand) {
    startEditing();
    stage.press(300, 500);
    stage.move(400, 500);
    keyDown(Keyboard::SPACE);
    // The stroke began before the key, so it keeps its tool to the end instead of turning into a
    // pan halfway.
    EXPECT_EQ(canvas().activeTool(), app::ToolTypes::COLOR);
    stage.release(400, 500);
    keyUp(Keyboard::SPACE);

    stage.key('M', 'm');
    keyDown(Keyboard::SPACE);
    keyUp(Keyboard::SPACE);
    // The release must not put back a painting tool, since the move tool was the user's own choice
    // and not lent by the key.
    EXPECT_EQ(canvas().activeTool(), app::ToolTypes::MOVE) << "the move tool stays";
}

TEST_F(PaintingAidsTest, CtrlWheelZoomsWithTheColourToolByTheWheelSteps) {
    startEditing();
    ASSERT_EQ(canvas().currentTool(), app::ToolTypes::COLOR);
    stage.wheel(512, 384, 1);
    EXPECT_DOUBLE_EQ(canvas().zoom(), 1) << "a plain wheel does not zoom while painting";
    stage.wheel(512, 384, 1, 0, {.ctrlKey = true});
    EXPECT_DOUBLE_EQ(canvas().zoom(), 1.05);
    // A delta of -3 still takes one step, from 1.05 back to 1.
    stage.wheel(512, 384, -3, 0, {.ctrlKey = true});
    EXPECT_DOUBLE_EQ(canvas().zoom(), 1);
    // 60 steps of 0.05 lead from 1 to 4, so the last 20 of the 80 push against the limit.
    for (int i = 0; i < 80; ++i)
        stage.wheel(512, 384, 1, 0, {.ctrlKey = true});
    EXPECT_DOUBLE_EQ(canvas().zoom(), 4) << "within the move tool's limits";
    stage.key('M', 'm');
    stage.wheel(512, 384, -1, 0, {.ctrlKey = true});
    // 4 - 0.05 = 3.95. If the move tool's plain wheel zoom also answered the event, the result
    // would be 3.9.
    EXPECT_DOUBLE_EQ(canvas().zoom(), 3.95) << "one step under the move tool too, not two";
}

// ---- Brush size keys -------------------------------------------------------------------------

TEST_F(PaintingAidsTest, BracketsStepTheModelsBrushSizeWithinItsRangeAndTheOutlineFollows) {
    startEditing();
    // Starts between two tenths on purpose: the key goes to the next tenth, 0.4, and doesn't add
    // 0.1 to make 0.45.
    model()->setCurrentBrushSize(0.35);
    stage.move(512, 384);
    const int before = canvas().hover().outline()->picture()->bitmapData()->width();
    stage.key(Keyboard::RIGHT_BRACKET, ']');
    EXPECT_DOUBLE_EQ(model()->currentBrushSize(), 0.4);
    EXPECT_DOUBLE_EQ(canvas().currentBrushSize(), 0.4);
    // The pointer has stayed still, so the outline is redrawn because of the new size and not
    // because of a move.
    EXPECT_GT(canvas().hover().outline()->picture()->bitmapData()->width(), before);
    // Six presses lead from 0.4 to 1, and the other six must leave it there.
    for (int i = 0; i < 12; ++i)
        stage.key(Keyboard::RIGHT_BRACKET, ']');
    EXPECT_DOUBLE_EQ(model()->currentBrushSize(), 1);
    for (int i = 0; i < 3; ++i)
        stage.key(Keyboard::LEFT_BRACKET, '[');
    // Three steps down from exactly 1. Had the presses beyond the limit been counted somewhere,
    // the size would still be 1 here.
    EXPECT_NEAR(model()->currentBrushSize(), 0.7, 1e-12);
    // Seven presses lead from 0.7 to 0, and the other five must not take it below.
    for (int i = 0; i < 12; ++i)
        stage.key(Keyboard::LEFT_BRACKET, '[');
    EXPECT_DOUBLE_EQ(model()->currentBrushSize(), 0);

    // The options panel shows the model's size when it opens; while it is
    // open the keys do nothing.
    stage.key(Keyboard::RIGHT_BRACKET, ']');
    const QPointF options = mainView().topMenu()->optionsButton()->getBounds(nullptr).center();
    stage.tap(options.x(), options.y());
    stage.advance(600);
    ASSERT_TRUE(mainView().isOptionsOpen());
    // One press up from 0 gives 0.1, which the slider has to show although the keys and not the
    // slider set it.
    EXPECT_NEAR(mainView().optionsMenu()->sizeSlider()->position(), 0.1, 1e-12);
    stage.key(Keyboard::RIGHT_BRACKET, ']');
    EXPECT_NEAR(model()->currentBrushSize(), 0.1, 1e-12);
}

// ---- Loupe -----------------------------------------------------------------------------------

TEST_F(PaintingAidsTest, TheLoupeShowsTheAreaUnderTheFingerAtTwiceTheZoomInTheFarCorner) {
    startEditing(Photo::Waves);
    // The smallest brush keeps the outline small, so it covers little of what the loupe shows and
    // the sample points lie clear of it.
    model()->setCurrentBrushSize(0);
    const auto& loupe = canvas().loupe();
    const QPointF finger(300, 260);
    stage.touchPress(finger.x(), finger.y());
    stage.touchMove(finger.x() + 30, finger.y());
    ASSERT_TRUE(loupe->showing());
    const QPointF at = finger + QPointF(30, 0);
    const QImage shown = render();

    // The finger is in the top-left quarter: the loupe stands bottom right.
    const QRectF box = loupe->getBounds(nullptr);
    // The stage is 1024 x 768, so the loupe's right and bottom edges are measured from there, with
    // 3 pixels allowed.
    EXPECT_NEAR(box.right(), 1024 - app::Loupe::kMargin, 3);
    EXPECT_NEAR(box.bottom(), 768 - app::Loupe::kMargin, 3);
    const QPointF centre = loupe->localToGlobal({app::Loupe::kDiameter / 2.0, app::Loupe::kDiameter / 2.0});
    // Away from the brush outline in its middle and inside its rim.
    for (const QPointF offset :
         {QPointF(12, 0), QPointF(-15, 8), QPointF(0, -20), QPointF(18, 14), QPointF(-9, -22)}) {
        SCOPED_TRACE(testing::Message() << "offset " << offset.x() << ", " << offset.y());
        const QPoint onCanvas = (at + offset).toPoint();
        // Twice the scale means twice the distance from the centre: what lies 12 pixels right of
        // the finger, at (342, 260), appears 24 pixels right of the loupe's middle.
        const QPoint inLoupe = (centre + offset * 2).toPoint();
        // Allows up to 16 levels a channel for the enlarged drawing. The waves change quickly, so
        // a wrong offset or scale would differ by far more at some of the points.
        EXPECT_LE(channelDistance(shown.pixel(inLoupe), shown.pixel(onCanvas)), 16);
    }
    stage.touchRelease(at.x(), at.y());
    EXPECT_FALSE(loupe->showing());

    // A finger low on the right: the loupe stands top left.
    stage.advance(500);
    stage.touchPress(900, 600);
    stage.touchMove(880, 600);
    ASSERT_TRUE(loupe->showing());
    // The corner is chosen by where the finger is, so the loupe has to change sides between one
    // touch and the next.
    EXPECT_NEAR(loupe->getBounds(nullptr).left(), app::Loupe::kMargin, 3);
    EXPECT_NEAR(loupe->getBounds(nullptr).top(), app::Loupe::kMargin, 3);
    stage.touchRelease(880, 600);
}

TEST_F(PaintingAidsTest, TheMouseShowsNoLoupe) {
    startEditing();
    stage.press(300, 260);
    stage.move(340, 260);
    // The same kind of press and move as in the finger test, so the only difference is the device
    // that makes it.
    EXPECT_FALSE(canvas().loupe()->showing());
    stage.release(340, 260);
}

} // namespace
