/*
 * Sends wheel, pinch, key and middle-button input to the whole app on a headless stage, then reads
 * back zoom, scroll position and the rendered picture. Anchoring is measured with two opposite
 * mappings: the photo point under a stage point is noted before the gesture, and afterwards it
 * must map back to that stage point within a pixel. The tests build on the photo the fixture loads
 * and on a view that starts at zoom 1. Expected values mix the app's own constants with literal
 * numbers, so a changed zoom step breaks literals such as 1.05 too.
 */
#include "app/data/ToolTypes.h"
#include "app/model/MainModel.h"
#include "app/view/EditViewPanZoom.h"
#include "app/view/EditViewZoom.h"
#include "app/view/ZoomKeys.h"
#include "support/SaveAppTestSupport.h"

#include <QImage>
#include <QPointF>

#include <gtest/gtest.h>

namespace {

// Moving about the photo as desktop editors do, through the whole app: zoom
// about the pointer and the zoom keys, the middle-button drag and the wheel.
class NavigationTest : public save_test::SaveAppTest {
protected:
    // A failed assertion here makes GoogleTest skip the test body, so the tests can count on a
    // loaded photo.
    void SetUp() override {
        loadPhoto(save_test::makePhoto(400, 300));
        stage.advance(500);
        ASSERT_TRUE(model()->sourceData());
    }

    // Looked up again on every call, so the mappings follow the bitmap on show even after a test
    // loads a second photo.
    const platform::BitmapView& shown() { return *canvas().image()->bitmap(); }
    // The photo point under a stage point, and where a photo point is on the stage.
    QPointF photoPointAt(QPointF at) { return shown().globalToLocal(at); }
    // Uses the view's current position and scale, so a photo point noted before a zoom tells where
    // it has moved to.
    QPointF onStage(QPointF photoPoint) { return shown().localToGlobal(photoPoint); }
    double scrollX() { return canvas().scrollPane()->horizontalScrollPosition(); }
    double scrollY() { return canvas().scrollPane()->verticalScrollPosition(); }
    // Zooming takes only the sign of delta: 120 here, like 1 in other tests, gives one step of
    // 0.05.
    void ctrlWheel(QPointF at, int delta) { stage.wheel(at.x(), at.y(), delta, 0, {.ctrlKey = true}); }
    void ctrlKey(std::uint32_t keyCode) { stage.key(keyCode, 0, {.ctrlKey = true}); }
    QPointF viewCentre() { return canvas().scrollPane()->getBounds(&stage.stage()).center(); }
};

TEST_F(NavigationTest, CtrlWheelKeepsThePhotoPointUnderThePointerWithEveryTool) {
    struct Case {
        const QString& tool;
        QPointF at;
        int delta;
    };
    const Case cases[] = {
        {app::ToolTypes::COLOR, {300, 250}, 120},
        {app::ToolTypes::MOVE, {700, 500}, 120},
        {app::ToolTypes::ERASE, {650, 300}, -120},
    };
    for (const Case& c : cases) {
        model()->setCurrentTool(c.tool);
        // Brings the view back to zoom 1, so one case's steps don't carry into the next; the held
        // point has to be taken after it.
        canvas().resetScrollpane();
        const QPointF held = photoPointAt(c.at);
        for (int step = 0; step < 5; ++step) {
            ctrlWheel(c.at, c.delta);
            const QPointF now = onStage(held);
            // Checked after every step, so a drift that later steps would cancel out still shows.
            EXPECT_NEAR(now.x(), c.at.x(), 1) << c.tool.toStdString() << " step " << step;
            EXPECT_NEAR(now.y(), c.at.y(), 1) << c.tool.toStdString() << " step " << step;
        }
        // Five steps of 0.05 from 1 give 1.25 inwards and 0.75 outwards.
        EXPECT_DOUBLE_EQ(canvas().zoom(), c.delta > 0 ? 1.25 : 0.75) << c.tool.toStdString();
    }
}

TEST_F(NavigationTest, APinchZoomsAboutItsCentre) {
    model()->setCurrentTool(app::ToolTypes::MOVE);
    const QPointF centre(620, 280);
    const QPointF held = photoPointAt(centre);
    stage.pinch(centre.x(), centre.y(), {1, 1.2, 1.2, 1.1});
    // The pinch's factors multiply: 1 x 1.2 x 1.2 x 1.1 = 1.584.
    ASSERT_NEAR(canvas().zoom(), 1.584, 1e-6);
    const QPointF now = onStage(held);
    EXPECT_NEAR(now.x(), centre.x(), 1);
    EXPECT_NEAR(now.y(), centre.y(), 1);
}

TEST_F(NavigationTest, CtrlZeroGivesBackTheOpeningFit) {
    const QImage opening = stage.render().copy();
    ctrlWheel({300, 250}, 120);
    ctrlWheel({300, 250}, 120);
    // Without Ctrl the wheel pans, so the scroll position is off as well as the zoom, and the key
    // has both to restore.
    stage.wheel(500, 400, -3);
    // The brush's outline at the pointer is no part of the fit.
    stage.move(-1, -1);
    // Without this the last comparison could pass with a view that had never changed.
    ASSERT_NE(stage.render(), opening);
    ctrlKey('0');
    EXPECT_DOUBLE_EQ(canvas().zoom(), 1);
    EXPECT_EQ(stage.render(), opening);
}

TEST_F(NavigationTest, CtrlOneShowsOnePhotoPixelPerScreenPixel) {
    // A working copy that the view shows larger than one to one, within the zoom's range.
    loadPhoto(save_test::makePhoto(800, 600));
    ctrlKey('1');
    // Two neighbouring photo points lie as far apart on the stage as one photo pixel is wide,
    // which is the scale itself.
    const double perPixel = onStage({1, 0}).x() - onStage({0, 0}).x();
    EXPECT_NEAR(perPixel, 1, 1e-6);
    EXPECT_NEAR(onStage({0, 1}).y() - onStage({0, 0}).y(), 1, 1e-6);
    EXPECT_LT(canvas().zoom(), 1);
    // Smaller than the view, the whole working copy is in sight.
    const QRectF picture = shown().getBounds(&stage.stage());
    EXPECT_TRUE(QRectF(0, 0, 1024, 768).contains(picture)) << picture.x() << ", " << picture.y();
    // Worked out again from the view as it now stands, so a second press would change nothing.
    const auto zoom = app::ZoomKeys::actualPixelsZoom(canvas());
    ASSERT_TRUE(zoom);
    EXPECT_NEAR(*zoom, canvas().zoom(), 1e-9) << "at one to one it stays";
}

TEST_F(NavigationTest, CtrlEqualsAndMinusStepAboutTheCentreWithinTheLimits) {
    const QPointF centre = viewCentre();
    const QPointF held = photoPointAt(centre);
    ctrlKey('=');
    // The keys share the wheel's step: 1 to 1.05, then 1.1 with plus, and back to 1.05 with minus.
    EXPECT_DOUBLE_EQ(canvas().zoom(), 1 + app::EditViewZoom::kWheelStep);
    ctrlKey('+');
    EXPECT_DOUBLE_EQ(canvas().zoom(), 1.1);
    ctrlKey('-');
    EXPECT_DOUBLE_EQ(canvas().zoom(), 1.05);
    EXPECT_NEAR(onStage(held).x(), centre.x(), 1);
    EXPECT_NEAR(onStage(held).y(), centre.y(), 1);

    // Set directly, since the keys would need 60 steps of 0.05 to get from 1 to 4.
    canvas().setZoom(app::EditViewZoom::kMaxZoom);
    ctrlKey('=');
    EXPECT_DOUBLE_EQ(canvas().zoom(), 4);
    canvas().setZoom(app::EditViewZoom::kMinZoom);
    ctrlKey('-');
    EXPECT_DOUBLE_EQ(canvas().zoom(), app::EditViewZoom::kSnapBackZoom)
        << "below the snap-back, as the wheel";
}

TEST_F(NavigationTest, TheZoomKeysWaitWhileTheOptionsPanelIsOpenOrThePointerIsHeld) {
    mainView().showOptions(true);
    stage.advance(1000);
    ASSERT_TRUE(mainView().isOptionsOpen());
    ctrlKey('=');
    ctrlKey('1');
    EXPECT_DOUBLE_EQ(canvas().zoom(), 1);
    mainView().showOptions(false);
    stage.advance(1000);
    stage.press(500, 400);
    ctrlKey('=');
    stage.release(500, 400);
    // Still 1 after the release: the key pressed during the hold was dropped, not kept for later.
    // The next press shows that the keys work again.
    EXPECT_DOUBLE_EQ(canvas().zoom(), 1);
    ctrlKey('=');
    EXPECT_DOUBLE_EQ(canvas().zoom(), 1.05);
}

TEST_F(NavigationTest, AMiddleDragPansWithAPaintingToolAndPaintsNothing) {
    const std::size_t history = model()->historyList().size();
    const double x = scrollX(), y = scrollY();
    stage.stage().middleDown(500, 400);
    stage.move(450, 370);
    stage.move(400, 350);
    stage.stage().middleUp(400, 350);
    // The photo follows the pointer, so the scroll position grows as the pointer goes left and up:
    // 500 to 400 adds 100, and 400 to 350 adds 50.
    EXPECT_DOUBLE_EQ(scrollX(), x + 100);
    EXPECT_DOUBLE_EQ(scrollY(), y + 50);
    stage.move(300, 300);
    EXPECT_DOUBLE_EQ(scrollX(), x + 100) << "the drag ended with the release";
    EXPECT_EQ(model()->historyList().size(), history);
}

TEST_F(NavigationTest, TheWheelPansAPaintingToolsViewAndShiftTurnsItSideways) {
    struct Case {
        int delta;
        int deltaX;
        bool shift;
        QPointF moved;
    };
    // When panning, the size of delta counts, unlike in zooming: -2 moves two of these lengths,
    // and a sideways -3 moves three.
    const double line = app::EditViewPanZoom::kWheelPanPixels;
    const Case cases[] = {
        {-2, 0, false, {0, 2 * line}}, // towards the user: further down the photo
        {1, 0, false, {0, -line}},     {-1, 0, true, {line, 0}},
        {0, -3, false, {3 * line, 0}}, // a touchpad's sideways scroll
        {1, 1, false, {-line, -line}},
    };
    for (const Case& c : cases) {
        canvas().resetScrollpane();
        // The reset view does not start at scroll position 0, so the cases compare the change and
        // not the position.
        const double x = scrollX(), y = scrollY();
        stage.wheel(500, 400, c.delta, c.deltaX, {.shiftKey = c.shift});
        EXPECT_DOUBLE_EQ(scrollX() - x, c.moved.x()) << c.delta << ", " << c.deltaX;
        EXPECT_DOUBLE_EQ(scrollY() - y, c.moved.y()) << c.delta << ", " << c.deltaX;
        EXPECT_DOUBLE_EQ(canvas().zoom(), 1);
    }
}

TEST_F(NavigationTest, TheMoveToolsWheelStillZoomsAndDoesNotPan) {
    model()->setCurrentTool(app::ToolTypes::MOVE);
    stage.wheel(500, 400, 1);
    EXPECT_DOUBLE_EQ(canvas().zoom(), 1.05);
    // The view starts at 256, and scaling that offset by 1.05 gives 268.8. This keeps the view's
    // corner in place, where Ctrl and the wheel would keep the point under the pointer.
    EXPECT_DOUBLE_EQ(scrollX(), 256 * 1.05) << "about the view's corner, as ever";
}

} // namespace
