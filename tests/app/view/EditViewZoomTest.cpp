/*
 * Checks the zoom arithmetic as plain functions and then the same rules on a canvas driven by
 * simulated wheel, pinch, drag and tap input. Zoom runs from 0.5 to 4, and from any zoom below
 * 0.65 the next request leads to 0.65, whatever it asked for. The canvas fixture loads a photo and
 * starts with a painting tool, so tests that zoom by wheel or pinch choose the move tool first,
 * while setZoom works with either. Pinch gaps and double taps are timed on the simulated clock.
 */
#include "app/view/EditViewZoom.h"
#include "app/data/ToolTypes.h"
#include "app/events/EditViewEvent.h"
#include "app/lib/utils/SpriteUtils.h"
#include "support/EditorTestSupport.h"

#include <vector>

namespace {

using app::EditViewZoom;
using editor_test::CanvasTest;
using editor_test::makePhoto;

// The zoom before and the zoom asked for, then the expected outcome. The flag is false for a
// snap-back, where the scroll offsets must stay as they are.
struct StepCase {
    const char* name;
    double current;
    double requested;
    double zoom;
    bool scalesOffsets;
};

class ZoomStepTest : public testing::TestWithParam<StepCase> {};

TEST_P(ZoomStepTest, ClampsAndSnapsBack) {
    const StepCase& c = GetParam();
    const EditViewZoom::Step step = EditViewZoom::next(c.current, c.requested);
    EXPECT_DOUBLE_EQ(step.zoom, c.zoom);
    EXPECT_EQ(step.scalesOffsets, c.scalesOffsets);
}

// The current zoom decides, not the request: 0.7 asked for 0.2 is clamped to 0.5, but 0.6 asked
// for 3 gives 0.65. Exactly 0.65 is not below the limit and may go down to 0.6. In binary, 0.7 -
// 0.05 can end a hair under 0.65, which would turn the next step into a snap-back, so results must
// land on the decimal. The names become test names, which googletest restricts to letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomStepTest,
                         testing::Values(StepCase{"inRange", 1, 2.5, 2.5, true},
                                         StepCase{"clampedAbove", 3, 4.5, 4, true},
                                         StepCase{"clampedBelow", 0.7, 0.2, 0.5, true},
                                         StepCase{"belowTheSnapBackAnyRequestSnapsBack", 0.6, 3, 0.65, false},
                                         StepCase{"belowTheSnapBackDownToo", 0.5, 0.45, 0.65, false},
                                         StepCase{"atTheSnapBackItMayGoBelow", 0.65, 0.6, 0.6, true},
                                         StepCase{"decimalStepsLandOnDecimals", 0.7, 0.7 - 0.05, 0.65, true},
                                         StepCase{"notANumberKeepsTheZoom", 2, std::nan(""), 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZoomRequestTest, WheelAndPinch) {
    // The sign of the delta decides and its size does not: 120 and -3 both move the zoom by 0.05.
    EXPECT_DOUBLE_EQ(EditViewZoom::wheelRequest(1, 120), 1.05);
    EXPECT_DOUBLE_EQ(EditViewZoom::wheelRequest(1, -3), 0.95);
    EXPECT_DOUBLE_EQ(EditViewZoom::wheelRequest(1, 0), 0.95) << "no delta counts as down";
    // The zoom is multiplied by the mean of the two scale factors: (1.5 + 1.1) / 2 = 1.3, and 2 ×
    // 1.3 = 2.6.
    EXPECT_DOUBLE_EQ(EditViewZoom::pinchRequest(2, 1.5, 1.1), 2.6);
}

class PanZoomTest : public CanvasTest {
protected:
    PanZoomTest() {
        toggles =
            canvas->connect(app::EditViewEvent::TOGGLE_MENU, [this](platform::Event&) { ++doubleTaps; });
        canvas->setBitmapData(makePhoto());
        waitForFade();
    }

    void chooseMove() { canvas->setCurrentTool(app::ToolTypes::MOVE); }
    void wheel(int delta) { stage.wheel(512, 384, delta); }
    // Sends a single report, which lets a test choose the time between reports. Both axes get the
    // same factor, so their mean is the factor itself.
    void pinchReport(double factor, platform::GesturePhase phase = platform::GesturePhase::Update) {
        stage.stage().gestureZoom(512, 384, phase, factor, factor);
    }

    platform::ListenerConnection toggles;
    int doubleTaps = 0;
};

TEST_F(PanZoomTest, WheelStepsSnapBackBelow065) {
    chooseMove();
    // Going down from here: 0.65 is still allowed, then 0.6 lies below the limit, so the next step
    // returns to 0.65 and the cycle repeats.
    canvas->setZoom(0.7);
    std::vector<double> seen;
    for (int i = 0; i < 5; ++i) {
        wheel(-120);
        seen.push_back(canvas->zoom());
    }
    const std::vector<double> expected{0.65, 0.6, 0.65, 0.6, 0.65};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_DOUBLE_EQ(seen[i], expected[i]) << "step " << i;
    wheel(-120);
    ASSERT_DOUBLE_EQ(canvas->zoom(), 0.6);
    wheel(120);
    EXPECT_DOUBLE_EQ(canvas->zoom(), 0.65) << "up from 0.6 snaps back too";
}

TEST_F(PanZoomTest, TheWheelStopsAtFour) {
    chooseMove();
    canvas->setZoom(4);
    wheel(120);
    EXPECT_DOUBLE_EQ(canvas->zoom(), 4);
    // The clamped 4.05 was not remembered; the step down starts from 4.
    wheel(-120);
    EXPECT_DOUBLE_EQ(canvas->zoom(), 3.95);
}

TEST_F(PanZoomTest, ASidewaysTouchpadScrollDoesNotZoom) {
    chooseMove();
    canvas->setZoom(2);
    // The vertical delta is 0 and the horizontal one is not. Passed on to the wheel arithmetic, a
    // 0 would count as down and give 1.95, so such scrolls must be stopped earlier.
    stage.wheel(512, 384, 0, -3);
    stage.wheel(512, 384, 0, 2);
    EXPECT_DOUBLE_EQ(canvas->zoom(), 2);
}

TEST_F(PanZoomTest, ThePlainWheelNeverZoomsWithAPaintingTool) {
    // The move tool has not been chosen, so the fixture's painting tool is still active.
    wheel(120);
    EXPECT_DOUBLE_EQ(canvas->zoom(), 1);
}

TEST_F(PanZoomTest, APinchDropsItsFirstReportAndStopsAtFour) {
    chooseMove();
    canvas->setZoom(3);
    stage.pinch(512, 384, {1.5, 1.5});
    EXPECT_DOUBLE_EQ(canvas->zoom(), 4) << "3 × 1.5 is clamped; the first 1.5 was dropped";

    canvas->setZoom(2);
    // More than half a second has to pass, or the next pinch would continue the last one. As a new
    // pinch it loses its 1.25 and gives 2 × 1.2 = 2.4; with both reports counted it would reach 3.
    stage.advance(600);
    stage.pinch(512, 384, {1.25, 1.2});
    EXPECT_DOUBLE_EQ(canvas->zoom(), 2.4);
}

TEST_F(PanZoomTest, PinchReportsMoreThanHalfASecondApartNeverZoom) {
    chooseMove();
    // The opening report, which is dropped like the first of any pinch.
    pinchReport(1.5, platform::GesturePhase::Begin);
    for (int i = 0; i < 4; ++i) {
        // One millisecond over the limit makes each report the first of a new pinch, so it is
        // dropped again.
        stage.advance(501);
        pinchReport(1.5);
        EXPECT_DOUBLE_EQ(canvas->zoom(), 1);
    }
    // The gap is measured from the last report, even though that one was dropped.
    stage.advance(500);
    pinchReport(1.5);
    EXPECT_DOUBLE_EQ(canvas->zoom(), 1.5) << "500 ms exactly is not more than the gap";
}

TEST_F(PanZoomTest, APinchWithAPaintingToolChangesNothing) {
    stage.pinch(512, 384, {1.5, 1.5, 1.5});
    EXPECT_DOUBLE_EQ(canvas->zoom(), 1);
    // Nor does it count as the start of a pinch for the move tool.
    chooseMove();
    // Had the reports made while painting been noted, this one would pass as a follow-up and zoom
    // to 1.5.
    pinchReport(1.5);
    EXPECT_DOUBLE_EQ(canvas->zoom(), 1);
}

TEST_F(PanZoomTest, ZoomingKeepsTheTopLeftContentPoint) {
    // At zoom 1 the offsets are a quarter of the 1024 × 768 view. Doubling the zoom doubles both,
    // which keeps the same content point under the view's top left corner.
    ASSERT_DOUBLE_EQ(canvas->scrollPane()->horizontalScrollPosition(), 256);
    ASSERT_DOUBLE_EQ(canvas->scrollPane()->verticalScrollPosition(), 192);
    const QPointF before = canvas->moveContainer()->globalToLocal({0, 0});
    canvas->setZoom(2);
    EXPECT_DOUBLE_EQ(canvas->scrollPane()->horizontalScrollPosition(), 512);
    EXPECT_DOUBLE_EQ(canvas->scrollPane()->verticalScrollPosition(), 384);
    const QPointF after = canvas->moveContainer()->globalToLocal({0, 0});
    EXPECT_NEAR(after.x(), before.x(), 1e-6);
    EXPECT_NEAR(after.y(), before.y(), 1e-6);
}

TEST_F(PanZoomTest, ASnapBackLeavesTheOffsetsAlone) {
    canvas->setZoom(0.6);
    const double x = canvas->scrollPane()->horizontalScrollPosition();
    canvas->setZoom(3);
    EXPECT_DOUBLE_EQ(canvas->zoom(), 0.65);
    EXPECT_DOUBLE_EQ(canvas->scrollPane()->horizontalScrollPosition(), x);

    // Below 0.65 the canvas's own content is narrower than the view, so the
    // pane holds both offsets at 0 either way. Content four views wide lets
    // them stand elsewhere: the snap-back must not scale them.
    auto wide = app::SpriteUtils::getUnderlay(0, 0);
    wide->setWidth(4 * 1024);
    wide->setHeight(4 * 768);
    // Placed inside the zoomed container, so it grows and shrinks with the content and widens the
    // scroll range.
    canvas->moveContainer()->addChild(wide);
    canvas->setZoom(1);
    canvas->scrollPane()->setHorizontalScrollPosition(300);
    canvas->scrollPane()->setVerticalScrollPosition(200);
    canvas->setZoom(0.6);
    // Read after the step to 0.6, which is an ordinary step and may scale the offsets; the
    // snap-back is compared with these values.
    const double belowX = canvas->scrollPane()->horizontalScrollPosition();
    const double belowY = canvas->scrollPane()->verticalScrollPosition();
    // An offset of 0 would stay 0 even if it were scaled, so the comparison below needs both to be
    // above it.
    ASSERT_GT(belowX, 0);
    ASSERT_GT(belowY, 0);
    canvas->setZoom(3);
    EXPECT_DOUBLE_EQ(canvas->zoom(), 0.65);
    EXPECT_DOUBLE_EQ(canvas->scrollPane()->horizontalScrollPosition(), belowX);
    EXPECT_DOUBLE_EQ(canvas->scrollPane()->verticalScrollPosition(), belowY);
}

TEST_F(PanZoomTest, ANewPhotoReturnsToZoomOneWithThePictureFillingTheView) {
    chooseMove();
    // Zoom and drag first move the view away from the values a new photo must restore.
    canvas->setZoom(3);
    stage.drag({500, 400}, {300, 250});
    canvas->setBitmapData(makePhoto(400, 300));
    EXPECT_DOUBLE_EQ(canvas->zoom(), 1);
    EXPECT_DOUBLE_EQ(canvas->scrollPane()->horizontalScrollPosition(), 256);
    EXPECT_DOUBLE_EQ(canvas->scrollPane()->verticalScrollPosition(), 192);
    // The 400 × 300 photo has the same 4:3 shape as the view, so filling the width of 1024 also
    // puts its top at 0.
    const QRectF picture = canvas->image()->bitmap()->getBounds(nullptr);
    EXPECT_NEAR(picture.width(), 1024, 1e-6);
    EXPECT_NEAR(picture.top(), 0, 1e-6);
}

TEST_F(PanZoomTest, TheMoveToolPansAndPaintsNothing) {
    int strokes = 0;
    const auto masks =
        canvas->connect(app::EditViewEvent::MASK_CHANGED, [&](platform::Event&) { ++strokes; });
    chooseMove();
    EXPECT_FALSE(canvas->scratchLayer()->parent());
    EXPECT_TRUE(canvas->moveContainer()->cacheAsBitmapMatrix().has_value());
    // The finger goes 100 to the left and 50 up, so the offsets grow by at most that much.
    stage.drag({500, 400}, {400, 350});
    // The content follows the finger (less the pane's own drag threshold).
    const double panned = canvas->scrollPane()->horizontalScrollPosition();
    EXPECT_GT(panned, 256 + 50);
    EXPECT_LE(panned, 256 + 100);
    EXPECT_GT(canvas->scrollPane()->verticalScrollPosition(), 192 + 25);
    EXPECT_EQ(strokes, 0);

    canvas->setCurrentTool(app::ToolTypes::ERASE);
    EXPECT_EQ(canvas->scratchLayer()->parent(), canvas.get());
    // The last child is drawn on top, so with a painting tool the scratch layer lies above the
    // rest of the canvas.
    EXPECT_EQ(canvas->getChildIndex(canvas->scratchLayer().get()), canvas->numChildren() - 1);
    EXPECT_FALSE(canvas->moveContainer()->isCached());
    // The same drag as before now makes one stroke and leaves the offset where panning put it.
    stage.drag({500, 400}, {400, 350});
    EXPECT_DOUBLE_EQ(canvas->scrollPane()->horizontalScrollPosition(), panned) << "painting tools do not pan";
    EXPECT_EQ(strokes, 1);
}

// A list of gaps makes one press more than it has entries, and the expected count is the number of
// gaps under 285 ms.
struct TapCase {
    const char* name;
    const char* tool;
    std::vector<double> gapsMs; // between presses
    int doubleTaps;
};

// Takes the parameter through WithParamInterface because the canvas fixture already brings the
// googletest base class; TestWithParam would add a second one.
class DoubleTapTest : public PanZoomTest, public testing::WithParamInterface<TapCase> {};

TEST_P(DoubleTapTest, CountsPressesLessThan285MsApart) {
    const TapCase& c = GetParam();
    canvas->setCurrentTool(QString::fromLatin1(c.tool));
    stage.advance(1000);
    stage.tap(400, 400);
    for (const double gap : c.gapsMs) {
        stage.advance(gap);
        stage.tap(400, 400);
    }
    EXPECT_EQ(doubleTaps, c.doubleTaps);
}

// The limit is strict: 284 counts and 285 does not. With 400 then 50, the slow pair is ignored but
// its second press still opens the quick one.
INSTANTIATE_TEST_SUITE_P(Cases, DoubleTapTest,
                         testing::Values(TapCase{"threeQuickPressesGiveTwo", "color", {100, 100}, 2},
                                         TapCase{"withTheMoveTool", "move", {100, 100}, 2},
                                         TapCase{"withErase", "erase", {284}, 1},
                                         TapCase{"at285MsNone", "color", {285, 285}, 0},
                                         TapCase{"slowThenQuick", "move", {400, 50}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanZoomTest, ADoubleTapIsRecognisedInRedModeAndDuringAStrokesPress) {
    canvas->setEditMode(true);
    chooseMove();
    stage.advance(1000);
    stage.tap(400, 400);
    stage.advance(100);
    stage.tap(400, 400);
    EXPECT_EQ(doubleTaps, 1) << "presses land on the zoom container itself in red mode";

    canvas->setCurrentTool(app::ToolTypes::COLOR);
    // Far enough from the last tap that the stroke's press does not pair with it and the count
    // stays at 1.
    stage.advance(1000);
    stage.press(300, 300);
    stage.move(360, 300);
    stage.release(360, 300);
    stage.advance(100);
    // Pairs with the press that began the stroke, and the count rises on the press itself, before
    // the release.
    stage.press(300, 300);
    EXPECT_EQ(doubleTaps, 2);
    stage.release(300, 300);
}

TEST_F(PanZoomTest, TheFirstPressEverIsNoDoubleTap) {
    // The fixture's clock has already moved while waiting for the fade, so a stage of its own is
    // needed. A press at time 0 must not seem to follow an earlier one, as it could if an unset
    // press time were read as 0.
    support::HeadlessStage fresh;
    auto canvasAtStart = std::make_shared<app::EditView>();
    int taps = 0;
    const auto counted =
        canvasAtStart->connect(app::EditViewEvent::TOGGLE_MENU, [&](platform::Event&) { ++taps; });
    fresh.stage().addChild(canvasAtStart);
    canvasAtStart->setSize(1024, 768);
    fresh.tap(100, 100);
    EXPECT_EQ(taps, 0) << "at clock time 0";
}

} // namespace

TEST_F(PanZoomTest, AResetFromBelowOneReturnsToZoomOneWithThePictureFillingTheView) {
    const QRectF fitted = canvas->image()->bitmap()->getBounds(nullptr);
    for (const double zoom : {0.6, 0.5}) {
        SCOPED_TRACE(zoom);
        canvas->setZoom(0.7);
        // Reached from 0.7, which is not below 0.65, so the request is taken as it stands.
        canvas->setZoom(zoom);
        // From here an ordinary request for 1 would end at 0.65, so a reset has to get past the
        // snap-back rule.
        ASSERT_LT(canvas->zoom(), 0.65);
        // The size is the one the canvas already has; the reset happens all the same.
        canvas->setSize(1024, 768); // a layout resets, as a new photo does
        EXPECT_DOUBLE_EQ(canvas->zoom(), 1);
        EXPECT_DOUBLE_EQ(canvas->scrollPane()->horizontalScrollPosition(), 256);
        EXPECT_DOUBLE_EQ(canvas->scrollPane()->verticalScrollPosition(), 192);
        const QRectF picture = canvas->image()->bitmap()->getBounds(nullptr);
        EXPECT_NEAR(picture.left(), fitted.left(), 1e-6);
        EXPECT_NEAR(picture.top(), fitted.top(), 1e-6);
        EXPECT_NEAR(picture.width(), fitted.width(), 1e-6);
        EXPECT_NEAR(picture.height(), fitted.height(), 1e-6);
    }
}
