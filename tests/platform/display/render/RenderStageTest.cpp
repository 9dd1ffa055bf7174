/*
 * Paints a small headless stage into an image through a Renderer and checks both the pixels and
 * whether a paint took place at all. The tests share one pattern: paint once, change something on
 * the stage or let it be, paint again, then read single pixels back. The renderer and the frame
 * must outlive each paint, since the second call is judged against what the first one left. Later
 * tests drive the pointer and the focus, and find caret and selection by counting pixels by their
 * red value.
 */
#include "RenderTestSupport.h"

#include "platform/display/PushButton.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "support/HeadlessStage.h"

using namespace platform;
using namespace rendertest;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an unpainted renderer,
// a null frame and a 64 x 48 stage holding only the red square at its top left corner.
struct StagePainting : ::testing::Test {
    support::HeadlessStage headless{64, 48};
    Renderer renderer;
    QImage frame;
    std::shared_ptr<Shape> square = filledRect(0, 0, 10, 10, 0xFF0000);

    StagePainting() { headless.stage().addChild(square); }

    // True when the frame was painted, false when it was left as it stood; tests rely on both
    // answers.
    bool paint() { return renderer.paintStage(headless.stage(), frame); }
    // Gives 0xAARRGGBB with the colour not premultiplied, whatever the frame's own format.
    std::uint32_t at(int x, int y) const { return frame.pixelColor(x, y).rgba(); }
};

TEST_F(StagePainting, PaintsTheFirstFrameAtTheStagesSizeOverTheBackground) {
    ASSERT_TRUE(paint());
    EXPECT_EQ(frame.size(), QSize(64, 48));
    EXPECT_TRUE(near(at(5, 5), 0xFFFF0000u));
    EXPECT_EQ(at(30, 30), 0xFF000000u) << "opaque black under the stage";
}

TEST_F(StagePainting, AnUnchangedFrameCostsNoPainting) {
    ASSERT_TRUE(paint());
    frame.fill(Qt::green); // anything painted would show
    EXPECT_FALSE(renderer.needsPaint(headless.stage()));
    EXPECT_FALSE(paint());
    headless.frames(3);
    EXPECT_FALSE(paint());
    // Still the one paint from the start: the refused calls are not counted.
    EXPECT_EQ(renderer.stats().stagePaints, 1);
    EXPECT_EQ(at(5, 5), QColor(Qt::green).rgba());
}

TEST_F(StagePainting, AChangeAnywhereIsPaintedOnTheNextFrame) {
    ASSERT_TRUE(paint());
    square->setX(20);
    EXPECT_TRUE(renderer.needsPaint(headless.stage()));
    EXPECT_TRUE(paint());
    // The square has left columns 0 to 9, so its old place must show the background again.
    EXPECT_EQ(at(5, 5), 0xFF000000u);
    EXPECT_TRUE(near(at(25, 5), 0xFFFF0000u));
    EXPECT_FALSE(paint());
}

TEST_F(StagePainting, PixelsDrawnIntoAShownBitmapAreNoticed) {
    auto pixels = solidBitmap(4, 4, 0xFF0000FFu);
    auto view = std::make_shared<BitmapView>(pixels);
    view->setPosition(40, 0);
    headless.stage().addChild(view);
    ASSERT_TRUE(paint());
    EXPECT_FALSE(paint());
    // Only the bitmap is written to, never the view, so the change has to be found through the
    // shared pixels. Pixel (1, 1) shows at (41, 1), as the view sits at x = 40.
    pixels->setPixel32(1, 1, 0xFFFFFFFFu);
    EXPECT_TRUE(paint());
    EXPECT_EQ(at(41, 1), 0xFFFFFFFFu);
}

TEST_F(StagePainting, AResizedStageIsPaintedAtItsNewSize) {
    ASSERT_TRUE(paint());
    headless.stage().setSize(32, 32);
    EXPECT_TRUE(paint());
    EXPECT_EQ(frame.size(), QSize(32, 32));
}

TEST_F(StagePainting, TheStagesOpaqueBackgroundFillsTheWholeFrame) {
    headless.stage().setOpaqueBackground(0x336699);
    ASSERT_TRUE(paint());
    EXPECT_EQ(at(60, 40), 0xFF336699u);
}

TEST_F(StagePainting, APushButtonShowsTheStateUnderThePointer) {
    // Blue, green and white tell the states apart: at rest, under the pointer, pressed. The button
    // covers 30 to 40 both ways, so (35, 35) is inside it.
    auto button =
        std::make_shared<PushButton>(filledRect(0, 0, 10, 10, 0x0000FF), filledRect(0, 0, 10, 10, 0x00FF00),
                                     filledRect(0, 0, 10, 10, 0xFFFFFF));
    button->setPosition(30, 30);
    headless.stage().addChild(button);
    ASSERT_TRUE(paint());
    EXPECT_TRUE(near(at(35, 35), 0xFF0000FFu));
    headless.move(35, 35);
    ASSERT_TRUE(paint());
    EXPECT_TRUE(near(at(35, 35), 0xFF00FF00u));
    headless.press(35, 35);
    ASSERT_TRUE(paint());
    EXPECT_TRUE(near(at(35, 35), 0xFFFFFFFFu));
}

// An input field at (10, 20) on the stage.
std::shared_ptr<TextField> addEntry(Stage& stage, double width, double height, const QString& text) {
    auto field = std::make_shared<TextField>();
    field->setType(TextFieldType::Input);
    field->setWidth(width);
    field->setHeight(height);
    field->setPosition(10, 20);
    field->setText(text);
    stage.addChild(field);
    return field;
}

TEST_F(StagePainting, AFocusedInputFieldShowsItsCaret) {
    const auto field = addEntry(headless.stage(), 40, 20, QStringLiteral("W"));
    auto darkColumns = [&] {
        // Columns right of the text where something dark is drawn.
        const double textEnd = 10 + TextField::kGutter + field->textWidth();
        std::vector<int> columns;
        // Starts a column early, as the text's end may be fractional, and stops at the field's
        // right edge, 10 + 40.
        for (int x = static_cast<int>(textEnd) - 1; x < 50; ++x)
            for (int y = 20; y < 40; ++y)
                if (redOf(at(x, y)) < 128) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    };
    headless.stage().setOpaqueBackground(0xFFFFFF);
    ASSERT_TRUE(paint());
    // Counted before the focus, so dark edges of the W falling in these columns are in both counts
    // and cancel out.
    const auto unfocused = darkColumns();

    headless.stage().setFocus(field.get());
    ASSERT_TRUE(paint());
    const auto focused = darkColumns();
    EXPECT_EQ(focused.size(), unfocused.size() + 1) << "one more column: the caret after the W";
}

TEST_F(StagePainting, AFocusedInputFieldShowsItsSelectionBehindTheText) {
    const auto field = addEntry(headless.stage(), 80, 24, QStringLiteral("1234"));
    headless.stage().setOpaqueBackground(0xFFFFFF);
    // Pixels of the selected stretch neither white nor as dark as the text:
    // the band, in the text's colour but faint.
    const QRect selected(10 + 2, 20 + 2, static_cast<int>(field->textWidth()),
                         static_cast<int>(field->textHeight()));
    auto tinted = [&] {
        int count = 0;
        for (int y = selected.top(); y <= selected.bottom(); ++y)
            for (int x = selected.left(); x <= selected.right(); ++x)
                if (redOf(at(x, y)) > 120 && redOf(at(x, y)) < 220) ++count;
        return count;
    };
    headless.stage().setFocus(field.get()); // the focus selects the whole text
    ASSERT_EQ(field->selectionEndIndex() - field->selectionBeginIndex(), 4);
    ASSERT_TRUE(paint());
    const int withBand = tinted();
    // An empty selection at the end of the four characters: the focus stays, only the band goes.
    field->setSelection(4);
    ASSERT_TRUE(paint());
    const int without = tinted();
    // Half the area is enough, since glyphs drawn over the band hide part of it.
    EXPECT_GT(withBand, without + selected.width() * selected.height() / 2);
    EXPECT_GT(redOf(at(selected.right() + 8, selected.center().y())), 250) << "nothing beyond the text";
}

} // namespace
