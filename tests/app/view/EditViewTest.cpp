/*
 * Drives the whole canvas on a simulated stage with presses, moves and advancing time, then reads
 * its bitmaps and the rendered screen. A new photo fades from colour to grey; after that a stroke
 * gathers in the erase data, is merged into the mask data at the release and is announced by
 * MASK_CHANGED. The mask layer shows a second bitmap, the buffer, whose edges the hardness
 * softens, and it masks the colour image lying over the grey one. Moves during the fade paint
 * nothing, so tests that paint usually wait for its end.
 */
#include "app/data/ToolTypes.h"
#include "app/events/EditViewEvent.h"
#include "app/view/MainView.h"
#include "platform/events/MouseEvent.h"
#include "support/EditorTestSupport.h"

#include <QImage>

#include <cmath>
#include <cstring>

namespace {

using editor_test::alphaAt;
using editor_test::CanvasTest;
using editor_test::greySpread;
using editor_test::makeBitmap;
using editor_test::makePhoto;

// The round brush of size 5 is 32 pixels wide; at the canvas's initial size
// 0.35 its stamp has a radius of 16 × 0.825 mask pixels.
constexpr double kStampRadius = 16 * 0.825;

// Compares the alpha alone, since that is what says how much of a mask is painted; a difference in
// colour goes unnoticed. Bitmaps of different sizes are never equal.
bool sameAlpha(const platform::Bitmap& a, const platform::Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (alphaAt(a, x, y) != alphaAt(b, x, y)) return false;
    return true;
}

bool allTransparent(const platform::Bitmap& bitmap) {
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (alphaAt(bitmap, x, y) != 0) return false;
    return true;
}

// The largest difference of one channel, not the sum, so a limit of 6 allows each of red, green
// and blue to be off by 6. Alpha is left out.
int channelDistance(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

class EditViewTest : public CanvasTest {
protected:
    // Counting the announcements lets a test tell a committed stroke from a gesture that came to
    // nothing, even where the mask's pixels stay the same.
    EditViewTest() {
        maskChanges =
            canvas->connect(app::EditViewEvent::MASK_CHANGED, [this](platform::Event&) { ++strokes; });
    }

    // Renders a fresh frame at each call, so the value reflects the state at that moment and can
    // be kept for comparison with a later one.
    QRgb screenAt(QPointF point) { return stage.render().pixel(point.toPoint()); }
    // Maps the screen point to a pixel of the working copy, which gives the colour to expect
    // wherever the photo shows through.
    QRgb photoAt(QPointF screen) {
        const QPoint p = photoPixelAt(screen);
        return canvas->sourceData()->getPixel32(p.x(), p.y());
    }
    // Reads the stored mask, not the softened buffer on display, so the hardness has no influence
    // on the value.
    int maskAlphaAt(QPointF screen) {
        const QPoint p = maskPixelAt(screen);
        return alphaAt(*canvas->maskData(), p.x(), p.y());
    }

    platform::ListenerConnection maskChanges;
    int strokes = 0;
};

// ---- New photo and fade -------------------------------------------------------------------

TEST_F(EditViewTest, APhotoShowsInColourForASecondThenTurnsGrey) {
    canvas->setBitmapData(makePhoto());
    const QPointF at(600, 300);
    EXPECT_TRUE(canvas->isFading());
    EXPECT_LE(channelDistance(screenAt(at), photoAt(at)), 6);
    // The steps add up: 990 ms is just inside the delay of one second, 1490 ms is about the middle
    // of the fade, and 2100 ms is past its end.
    stage.advance(990);
    EXPECT_LE(channelDistance(screenAt(at), photoAt(at)), 6) << "still in colour during the delay";
    stage.advance(500);
    EXPECT_GT(greySpread(screenAt(at)), 20) << "half way through the fade";
    // Half way, the colour has to be clearly weaker than the photo's and, by the line above, still
    // clearly there. A sudden switch at either end would fail one of the two.
    EXPECT_LT(greySpread(screenAt(at)), greySpread(photoAt(at)) - 20);
    stage.advance(610);
    EXPECT_FALSE(canvas->isFading());
    EXPECT_LE(greySpread(screenAt(at)), 2);
    // The picture is in grey, not gone: its light follows the photo's.
    const QRgb grey = screenAt(at);
    EXPECT_NEAR(qRed(grey), qGray(photoAt(at)), 8);
}

TEST_F(EditViewTest, ANewPhotoBuildsTheMaskAtHalfTheDisplayedPicture) {
    canvas->setBitmapData(makePhoto());
    // 597 × 448 fitted into 1024 × 768 is shown 1023.4 × 768.
    const double shownWidth = canvas->image()->width();
    const double shownHeight = canvas->image()->height();
    EXPECT_NEAR(shownWidth, 597 * (768.0 / 448), 1e-6);
    for (const auto& bitmap : {canvas->maskData(), canvas->maskDataBuffer(), canvas->eraseData()}) {
        ASSERT_TRUE(bitmap);
        // The size is cut to whole pixels: half of about 1023.4 is 511.7, which gives 511, and
        // half of 768 gives 384.
        EXPECT_EQ(bitmap->width(), static_cast<int>(shownWidth * 0.5));
        EXPECT_EQ(bitmap->height(), static_cast<int>(shownHeight * 0.5));
        EXPECT_TRUE(allTransparent(*bitmap));
    }
    // Stored mask and shown mask need separate bitmaps, because softening the edge for display
    // must not alter what was painted.
    EXPECT_NE(canvas->maskData(), canvas->maskDataBuffer());
    // The mask and stroke layers lie over the picture as it is shown.
    const QRectF picture = canvas->image()->bitmap()->getBounds(nullptr);
    for (const auto& layer : {canvas->maskBitmap(), canvas->eraseBitmap()}) {
        // The scale is not simply 2: the 511 mask pixels have to span about 1023.4, so the layer
        // is stretched to the picture's exact size. Otherwise colour would appear slightly beside
        // the painted place.
        const QRectF bounds = layer->getBounds(nullptr);
        EXPECT_NEAR(bounds.left(), picture.left(), 1e-6);
        EXPECT_NEAR(bounds.top(), picture.top(), 1e-6);
        EXPECT_NEAR(bounds.width(), picture.width(), 1e-6);
        EXPECT_NEAR(bounds.height(), picture.height(), 1e-6);
    }
    // The mask layer displays the buffer, so changes to the stored mask show only once they are
    // carried over to it. The stroke layer displays its own data directly.
    EXPECT_EQ(canvas->maskBitmap()->bitmapData(), canvas->maskDataBuffer());
    EXPECT_EQ(canvas->eraseBitmap()->bitmapData(), canvas->eraseData());
    EXPECT_DOUBLE_EQ(canvas->eraseBitmap()->alpha(), app::EditView::ERASE_MASK_ALPHA);
    // During the fade the colour layer is whole and unmasked; at its end the mask is in force.
    EXPECT_FALSE(canvas->image()->bitmap()->mask());
    EXPECT_FALSE(canvas->maskBitmap()->visible());
    waitForFade();
    EXPECT_EQ(canvas->image()->bitmap()->mask(), canvas->maskBitmap());
    EXPECT_TRUE(canvas->maskBitmap()->visible());
    EXPECT_DOUBLE_EQ(canvas->maskBitmap()->alpha(), 1);
    EXPECT_DOUBLE_EQ(canvas->image()->alpha(), 1);
}

// Compares pointers, not pixels. The colour layer can share the photo because nothing writes into
// it, while the grey layer needs a bitmap of its own for the filter to write to.
TEST_F(EditViewTest, TheColourLayerShowsTheWorkingCopyItselfAndTheGreyLayerACopy) {
    const auto photo = makePhoto();
    canvas->setBitmapData(photo);
    EXPECT_EQ(canvas->sourceData(), photo);
    EXPECT_EQ(canvas->image()->bitmapData(), photo);
    ASSERT_TRUE(canvas->greyData());
    EXPECT_NE(canvas->greyData(), photo);
    EXPECT_EQ(canvas->greyImage()->bitmapData(), canvas->greyData());
}

TEST_F(EditViewTest, NoneClearsThePixelsKeepsTheBoxesAndResetsTheZoom) {
    loadPhotoAndWait();
    // Kept to show that removing the photo empties this display object and does not replace it.
    const auto inner = canvas->image()->bitmap();
    canvas->setZoom(2);
    canvas->setBitmapData(nullptr);
    EXPECT_FALSE(canvas->sourceData());
    EXPECT_FALSE(canvas->greyData());
    EXPECT_FALSE(canvas->image()->bitmapData());
    EXPECT_FALSE(canvas->greyImage()->bitmapData());
    EXPECT_EQ(canvas->image()->bitmap(), inner);
    EXPECT_DOUBLE_EQ(canvas->zoom(), 1);
    // Without pixels nothing paints.
    stroke({{200, 300}, {260, 300}, {400, 300}});
    EXPECT_EQ(strokes, 0);
}

// ---- Strokes --------------------------------------------------------------------------------

TEST_F(EditViewTest, AColourStrokeRevealsColourExactlyUnderItsStamps) {
    loadPhotoAndWait();
    // Without softening, the shown mask has the same hard edge as the stored one, so the checks on
    // screen and in the mask agree.
    canvas->setBrushHardness(0);
    // The press at 200 does not paint: the first stamp lands at 240, where the
    // threshold was passed.
    stroke({{200, 400}, {240, 400}, {400, 400}});
    EXPECT_EQ(strokes, 1);
    EXPECT_TRUE(allTransparent(*canvas->eraseData())) << "the stroke layer is empty between strokes";

    // Across the stroke, the mask is opaque within the stamp's radius and
    // untouched beyond it (one pixel of anti-aliasing either side).
    const QPointF line = canvas->maskBitmap()->globalToLocal({320, 400});
    // The column under x = 320 lies in the middle of the painted stretch from 240 to 400, away
    // from its round ends, so the distance to the line alone decides what is painted.
    const int column = static_cast<int>(line.x());
    for (int row = static_cast<int>(line.y()) - 20; row <= static_cast<int>(line.y()) + 20; ++row) {
        // The distance is measured from the middle of the pixel, hence the 0.5. With a radius of
        // 13.2, rows nearer than 11.7 must be opaque and rows beyond 14.7 untouched; those between
        // are not checked.
        const double distance = std::abs(row + 0.5 - line.y());
        const int alpha = alphaAt(*canvas->maskData(), column, row);
        if (distance < kStampRadius - 1.5) {
            EXPECT_EQ(alpha, 255) << "row " << row;
        } else if (distance > kStampRadius + 1.5) {
            EXPECT_EQ(alpha, 0) << "row " << row;
        }
    }
    EXPECT_EQ(maskAlphaAt({200, 400}), 0) << "the stretch before the trigger is not painted";
    // A mask pixel covers two screen pixels, so the radius of 13.2 is 26.4 on screen. The stroke's
    // round end stops near 426 and this point, near 432, is just outside it.
    EXPECT_EQ(maskAlphaAt({400 + 2 * kStampRadius + 6, 400}), 0);

    // On screen: colour under the stroke, grey beside it.
    EXPECT_LE(channelDistance(screenAt({320, 400}), photoAt({320, 400})), 6);
    EXPECT_LE(greySpread(screenAt({320, 470})), 2);
    EXPECT_LE(greySpread(screenAt({200, 400})), 2);
}

TEST_F(EditViewTest, TheHardnessSoftensTheEdgeOfWhatIsShownNotTheMask) {
    loadPhotoAndWait();
    canvas->setBrushHardness(0);
    stroke({{200, 400}, {240, 400}, {400, 400}});
    // A clone is needed, as the comparison would otherwise hold the mask against itself.
    const platform::BitmapPtr hard = canvas->maskData()->cloneShared();
    canvas->setBrushHardness(8);
    EXPECT_TRUE(sameAlpha(*hard, *canvas->maskData()));
    const QPoint centre = maskPixelAt({320, 400});
    // Looks at the shown buffer, straight down from the middle of the stroke, with the offset in
    // mask pixels.
    const auto softAt = [&](int offset) {
        return alphaAt(*canvas->maskDataBuffer(), centre.x(), centre.y() + offset);
    };
    EXPECT_EQ(softAt(0), 255);
    // The softening is confined to a band around the radius: 7 pixels from the middle is still
    // opaque, 19 is fully clear, and the edge at 13 lies in between.
    EXPECT_EQ(softAt(static_cast<int>(kStampRadius) - 6), 255);
    EXPECT_EQ(softAt(static_cast<int>(kStampRadius) + 6), 0);
    const int edge = softAt(static_cast<int>(std::lround(kStampRadius)));
    EXPECT_GT(edge, 40);
    EXPECT_LT(edge, 215);
    // The ramp rises steadily across the edge.
    for (int offset = static_cast<int>(kStampRadius) - 5; offset < kStampRadius + 5; ++offset)
        EXPECT_GE(softAt(offset), softAt(offset + 1)) << offset;
}

TEST_F(EditViewTest, AnEraseStrokeCoversTheColourAgain) {
    loadPhotoAndWait();
    canvas->setBrushHardness(0);
    // Size 1 gives a stamp scale of 2.125 and a radius of 34 mask pixels, 68 on screen. The
    // erasing stroke at 0.35 reaches only about 26 to either side of x = 400, so the paint at 250
    // must survive.
    canvas->setCurrentBrushSize(1);
    stroke({{100, 400}, {140, 400}, {700, 400}});
    ASSERT_EQ(maskAlphaAt({400, 400}), 255);
    canvas->setCurrentTool(app::ToolTypes::ERASE);
    canvas->setCurrentBrushSize(0.35);
    stroke({{400, 200}, {400, 240}, {400, 600}});
    EXPECT_EQ(strokes, 2);
    EXPECT_EQ(maskAlphaAt({400, 400}), 0);
    EXPECT_EQ(maskAlphaAt({250, 400}), 255) << "only the crossing is erased";
    EXPECT_LE(greySpread(screenAt({400, 400})), 2);
    EXPECT_LE(channelDistance(screenAt({250, 400}), photoAt({250, 400})), 6);
}

// The announcement follows the completed stroke, not a comparison of pixels, so listeners have to
// expect it even when the mask is unchanged.
TEST_F(EditViewTest, AnEraseStrokeOverUnpaintedPartsChangesNoPixelButIsAnnounced) {
    loadPhotoAndWait();
    const platform::BitmapPtr before = canvas->maskData()->cloneShared();
    canvas->setCurrentTool(app::ToolTypes::ERASE);
    stroke({{200, 300}, {240, 300}, {500, 300}});
    EXPECT_EQ(strokes, 1);
    EXPECT_TRUE(sameAlpha(*before, *canvas->maskData()));
}

TEST_F(EditViewTest, ATapPaintsNothingAndAnnouncesNothing) {
    loadPhotoAndWait();
    const platform::BitmapPtr before = canvas->maskData()->cloneShared();
    stage.tap(400, 400);
    stage.press(500, 400);
    // The offsets of 10 and 5 both stay under the 16 pixels needed at zoom 1. The release then has
    // no stroke to commit and must leave no trace in the stroke layer.
    stage.move(510, 405); // within the threshold
    stage.release(510, 405);
    EXPECT_EQ(strokes, 0);
    EXPECT_TRUE(sameAlpha(*before, *canvas->maskData()));
    EXPECT_TRUE(allTransparent(*canvas->eraseData()));
}

struct ThresholdCase {
    const char* name;
    double zoom;
    double move;
    bool paints;
};

class StrokeThresholdTest : public EditViewTest, public testing::WithParamInterface<ThresholdCase> {};

// The same limit as in the stroke arithmetic, here through real mouse events: 16 screen pixels
// times the zoom, to be exceeded in either direction. A single move beyond it is enough for a
// stroke to be announced.
TEST_P(StrokeThresholdTest, AtA160DpiScreen) {
    const ThresholdCase& c = GetParam();
    loadPhotoAndWait();
    canvas->setZoom(c.zoom);
    stroke({{400, 400}, {400 + c.move, 400}});
    EXPECT_EQ(strokes, c.paints ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrokeThresholdTest,
                         testing::Values(ThresholdCase{"exactly16AtZoom1", 1, 16, false},
                                         ThresholdCase{"past16AtZoom1", 1, 17, true},
                                         ThresholdCase{"exactly32AtZoom2", 2, 32, false},
                                         ThresholdCase{"past32AtZoom2", 2, 33, true},
                                         ThresholdCase{"backwardsPast16", 1, -17, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditViewTest, ReportsBeforeTheTriggerGoNoFurther) {
    loadPhotoAndWait();
    int reached = 0;
    // Listens on a layer inside the canvas, to see which moves are let through to it and which are
    // held back further up.
    const auto below = canvas->scratchLayer()->connect(platform::MouseEvent::MOUSE_MOVE,
                                                       [&](platform::Event&) { ++reached; });
    stage.press(400, 400);
    stage.move(405, 400);
    stage.move(410, 400);
    EXPECT_EQ(reached, 0);
    stage.move(430, 400);
    stage.move(440, 400);
    // Both moves past the threshold arrive, including the one to 430 that crosses it. The two at
    // 405 and 410 are not delivered later.
    EXPECT_EQ(reached, 2);
    stage.release(440, 400);
}

TEST_F(EditViewTest, MovesDuringTheFadePaintNothing) {
    canvas->setBitmapData(makePhoto());
    // At 1500 ms the delay is over but the fade is still running. The stroke made now is dropped
    // and not postponed, so the count after the wait is 1 and not 2.
    stage.advance(1500);
    stroke({{200, 300}, {240, 300}, {500, 300}});
    EXPECT_EQ(strokes, 0);
    EXPECT_TRUE(allTransparent(*canvas->maskData()));
    waitForFade();
    stroke({{200, 300}, {240, 300}, {500, 300}});
    EXPECT_EQ(strokes, 1);
}

TEST_F(EditViewTest, WithoutABrushNothingPaints) {
    loadPhotoAndWait();
    // With no brush there is nothing to stamp, and the whole gesture passes without an
    // announcement, even though it goes well beyond the threshold.
    canvas->setCurrentBrush(nullptr);
    stroke({{200, 300}, {240, 300}, {500, 300}});
    EXPECT_EQ(strokes, 0);
}

TEST_F(EditViewTest, AStrokeThatEndsOutsideTheCanvasIsCommitted) {
    // The canvas is made smaller than the stage, so the bar placed from y = 650 downwards lies
    // outside it and can receive the release.
    canvas->setSize(800, 600);
    loadPhotoAndWait();
    auto bar = std::make_shared<platform::Sprite>();
    bar->graphics().beginFill(0x202020);
    bar->graphics().drawRect(0, 650, 1024, 118);
    bar->graphics().endFill();
    stage.stage().addChild(bar);
    int pressesOnBar = 0;
    // Counts releases, not presses: the handler is connected to MOUSE_UP. The canvas must
    // therefore notice the end of the stroke although the event goes to another object.
    const auto onBar =
        bar->connect(platform::MouseEvent::MOUSE_UP, [&](platform::Event&) { ++pressesOnBar; });
    stroke({{300, 300}, {340, 300}, {400, 500}, {600, 700}, {900, 720}});
    EXPECT_EQ(pressesOnBar, 1) << "the release happened over the bar";
    EXPECT_EQ(strokes, 1);
    // Steps are cut toward zero, so the steep stretch runs straight down from 340.
    EXPECT_EQ(maskAlphaAt({340, 400}), 255);
    // This point lies on the stretch from (400, 500) to (600, 700) and still within the canvas
    // height of 600, so moves after the steep part were painted too.
    EXPECT_EQ(maskAlphaAt({480, 580}), 255) << "the stroke went on towards the bar";
}

TEST_F(EditViewTest, EveryReleaseSetsTheUsualFrameRate) {
    loadPhotoAndWait();
    // A rate other than the usual one is set by hand, so that the reset at the release can be
    // seen. A tap resets it as well, although it paints nothing.
    stage.stage().setFrameRate(60);
    stage.tap(300, 300);
    EXPECT_DOUBLE_EQ(stage.stage().frameRate(), app::EditView::kFrameRate);
    stage.stage().setFrameRate(60);
    stage.press(300, 300);
    stage.move(340, 300);
    // The move of 40 pixels has started a stroke by now, so the rate would have changed here if
    // painting lowered it on this device.
    EXPECT_DOUBLE_EQ(stage.stage().frameRate(), 60) << "only Android lowers it while painting";
    stage.release(340, 300);
    EXPECT_DOUBLE_EQ(stage.stage().frameRate(), app::EditView::kFrameRate);
}

TEST_F(EditViewTest, OnAndroidPaintingRunsAtTwelveFrames) {
    device.answers.systemText = QStringLiteral("Android 14");
    // The detected name is remembered, so it has to be forgotten after the system text changes;
    // otherwise the earlier answer would still count.
    app::Devices::forgetDetectedName();
    loadPhotoAndWait();
    stage.press(300, 300);
    stage.move(310, 300);
    // At 10 pixels the trigger is not passed and the rate stays as it was. It drops with the move
    // that starts the stroke, not with the press.
    EXPECT_DOUBLE_EQ(stage.stage().frameRate(), app::EditView::kFrameRate);
    stage.move(340, 300);
    EXPECT_DOUBLE_EQ(stage.stage().frameRate(), app::EditView::kPaintingFrameRate);
    stage.release(340, 300);
    EXPECT_DOUBLE_EQ(stage.stage().frameRate(), app::EditView::kFrameRate);
}

TEST_F(EditViewTest, TheStrokeInProgressShowsAtThreeQuartersInTheBrushColour) {
    loadPhotoAndWait();
    const QRgb grey = screenAt({400, 400});
    stage.press(300, 400);
    stage.move(340, 400);
    stage.move(420, 400);
    // The stroke bitmap itself is painted opaque and the three quarters come from the layer's
    // alpha. Overlapping stamps therefore do not add up to darker patches.
    EXPECT_GT(alphaAt(*canvas->eraseData(), maskPixelAt({400, 400}).x(), maskPixelAt({400, 400}).y()), 250);
    EXPECT_EQ(maskAlphaAt({400, 400}), 0) << "the mask changes only at the release";
    const QRgb shown = screenAt({400, 400});
    // The artwork's red (0xFF1E1E) over the grey at 0.75.
    EXPECT_NEAR(qRed(shown), 0.75 * 0xFF + 0.25 * qRed(grey), 4);
    EXPECT_NEAR(qGreen(shown), 0.75 * 0x1E + 0.25 * qGreen(grey), 4);
    stage.release(420, 400);
    EXPECT_TRUE(allTransparent(*canvas->eraseData()));
}

TEST_F(EditViewTest, TheBackgroundShownFollowsEveryChangeBetweenStrokes) {
    loadPhotoAndWait();
    stroke({{200, 400}, {240, 400}, {400, 400}});
    // A point well away from both strokes, so it shows the grey background alone throughout.
    const QPointF unpainted(600, 200);
    EXPECT_LE(greySpread(screenAt(unpainted)), 2);
    canvas->setContrast(0);
    // Contrast 0 maps every channel to 128, a value that is easy to recognise. After the next
    // stroke it must still be there, so painting does not bring back an older background.
    EXPECT_EQ(screenAt(unpainted), qRgb(128, 128, 128));
    stroke({{200, 600}, {240, 600}, {400, 600}});
    EXPECT_EQ(screenAt(unpainted), qRgb(128, 128, 128));
    canvas->setCurrentColor(0.9);
    canvas->setContrast(0.5);
    EXPECT_NE(screenAt(unpainted), qRgb(128, 128, 128));
    // The contrast is back and the grey varies again, but the colour value of 0.9 must not reach
    // the background, which still has no tint.
    EXPECT_LE(greySpread(screenAt(unpainted)), 2);
}

// ---- Mask ------------------------------------------------------------------------------------

TEST_F(EditViewTest, AMaskHandedInIsTakenAsItIsAtItsOwnSize) {
    loadPhotoAndWait();
    canvas->setBrushHardness(0);
    const auto small = makeBitmap(100, 50, 0xFFFF0000u);
    canvas->setMaskData(small);
    ASSERT_EQ(canvas->maskData()->rect().size(), QSize(100, 50));
    EXPECT_TRUE(sameAlpha(*canvas->maskData(), *small));
    const auto& shown = *canvas->maskDataBuffer();
    // The shown buffer keeps the display size, while the smaller mask is copied to its top left
    // corner unscaled. Pixel (99, 49) is the last one covered; (100, 10) and (10, 50) are just
    // past the edge and stay clear.
    EXPECT_EQ(shown.width(), 511);
    EXPECT_EQ(alphaAt(shown, 10, 10), 255);
    EXPECT_EQ(alphaAt(shown, 99, 49), 255);
    EXPECT_EQ(alphaAt(shown, 100, 10), 0);
    EXPECT_EQ(alphaAt(shown, 10, 50), 0);
    EXPECT_EQ(alphaAt(shown, 400, 300), 0);
    // The next stroke paints into the mask it was given.
    stroke({{40, 40}, {80, 40}, {100, 60}});
    // Painting must not replace the given mask with one of the display size.
    EXPECT_EQ(canvas->maskData()->rect().size(), QSize(100, 50));
}

// ---- Red mode ----------------------------------------------------------------------------------

TEST_F(EditViewTest, RedModeShowsTheMaskInTheBrushColourAtHalfOpacity) {
    loadPhotoAndWait();
    canvas->setBrushHardness(0);
    // Sampled before painting, as the background part of the blend expected below.
    const QRgb grey = screenAt({320, 400});
    stroke({{200, 400}, {240, 400}, {400, 400}});
    canvas->setEditMode(true);
    const QRgb painted = screenAt({320, 400});
    EXPECT_NEAR(qRed(painted), 0.5 * 0xFF + 0.5 * qRed(grey), 4);
    EXPECT_NEAR(qGreen(painted), 0.5 * 0x1E + 0.5 * qGreen(grey), 4);
    EXPECT_NEAR(qBlue(painted), 0.5 * 0x1E + 0.5 * qBlue(grey), 4);
    EXPECT_LE(greySpread(screenAt({320, 470})), 2) << "unpainted areas stay grey";
    // Red mode also shuts the container's children off from the mouse, and leaving it has to open
    // them again.
    EXPECT_FALSE(canvas->moveContainer()->mouseChildren());

    canvas->setEditMode(false);
    // The photo's colour returns under the stroke, so red mode changes only how the mask is
    // displayed and not what it holds.
    EXPECT_LE(channelDistance(screenAt({320, 400}), photoAt({320, 400})), 6);
    EXPECT_TRUE(canvas->moveContainer()->mouseChildren());
}

TEST_F(EditViewTest, TheFadeEndsInRedModeWhenRedModeIsOn) {
    canvas->setBitmapData(makePhoto());
    stage.advance(500);
    // Red mode is switched on during the delay, before the colour has begun to fade. The end of
    // the fade must respect it and not install the normal mask over it.
    canvas->setEditMode(true);
    waitForFade();
    EXPECT_FALSE(canvas->isFading());
    EXPECT_FALSE(canvas->image()->bitmap()->mask());
    // In red mode the colour image is invisible and unmasked, and the mask layer is drawn as a
    // visible layer of its own at reduced alpha.
    EXPECT_DOUBLE_EQ(canvas->image()->alpha(), 0);
    EXPECT_DOUBLE_EQ(canvas->maskBitmap()->alpha(), app::EditView::EDIT_MASK_ALPHA);
    EXPECT_TRUE(canvas->maskBitmap()->visible());
    canvas->setBrushHardness(0);
    stroke({{200, 400}, {240, 400}, {400, 400}});
    const QRgb painted = screenAt({320, 400});
    EXPECT_GT(qRed(painted), qGreen(painted) + 60) << "painted areas show red, not the photo";
}

TEST_F(EditViewTest, TheFadeEndsInTheNormalCompositionOtherwise) {
    canvas->setBitmapData(makePhoto());
    stage.advance(500);
    // Switched on and off again before the fade ends, so what counts is the mode at the end and
    // not whether red mode was ever on.
    canvas->setEditMode(true);
    canvas->setEditMode(false);
    waitForFade();
    EXPECT_EQ(canvas->image()->bitmap()->mask(), canvas->maskBitmap());
    EXPECT_DOUBLE_EQ(canvas->image()->alpha(), 1);
    EXPECT_DOUBLE_EQ(canvas->maskBitmap()->alpha(), 1);
}

// ---- Values and layout ---------------------------------------------------------------------------

TEST_F(EditViewTest, TheBlurIsTheAmountTimesTheViewScale) {
    // The view scale is static and shared with other tests, so it is put back at the end.
    const double saved = app::MainView::viewScale;
    app::MainView::viewScale = 1.5;
    canvas->setBlur(3);
    // The scale is read when the blur is set: the same 3 gives 3 × 1.5 = 4.5, cut to 4, and then 3
    // × 2 = 6.
    EXPECT_EQ(canvas->blur(), 4) << "4.5, truncated";
    app::MainView::viewScale = 2;
    canvas->setBlur(3);
    EXPECT_EQ(canvas->blur(), 6);
    app::MainView::viewScale = saved;
}

TEST_F(EditViewTest, ARotationFitsThePictureAnewAndKeepsTheMasksPixels) {
    loadPhotoAndWait();
    const QSize maskSize(canvas->maskData()->width(), canvas->maskData()->height());
    canvas->setZoom(2);
    canvas->setSize(768, 1024);
    // The mask keeps its pixels when the canvas turns, so no painting is resampled or lost. Only
    // the stretch of its layer follows the newly fitted picture.
    EXPECT_EQ(QSize(canvas->maskData()->width(), canvas->maskData()->height()), maskSize);
    EXPECT_DOUBLE_EQ(canvas->zoom(), 1);
    // With a quarter view of margin on each side the content is 1.5 views wide. Centred at zoom 1,
    // it is scrolled by half the excess: (1152 − 768) / 2 = 192, which is 768 / 4.
    EXPECT_DOUBLE_EQ(canvas->scrollPane()->horizontalScrollPosition(), 768 / 4.0);
    EXPECT_DOUBLE_EQ(canvas->scrollPane()->verticalScrollPosition(), 1024 / 4.0);
    const QRectF picture = canvas->image()->bitmap()->getBounds(nullptr);
    // In the upright canvas the width is the limit: 597 × 448 is shown 768 wide and about 576
    // high.
    EXPECT_NEAR(picture.width(), 768, 1e-6);
    const QRectF mask = canvas->maskBitmap()->getBounds(nullptr);
    EXPECT_NEAR(mask.width(), picture.width(), 1e-6);
    EXPECT_NEAR(mask.height(), picture.height(), 1e-6);
    EXPECT_NEAR(mask.top(), picture.top(), 1e-6);
}

TEST_F(EditViewTest, TheLayoutLeavesAQuarterViewOfMarginAroundThePicture) {
    EXPECT_DOUBLE_EQ(canvas->drawContainer()->x(), 256);
    EXPECT_DOUBLE_EQ(canvas->drawContainer()->y(), 192);
    // Two margins of 256 and 192 around a view of 1024 × 768 give 1536 × 1152. The scratch layer
    // and the viewport cover just the view, without the margins.
    const QRectF extent = canvas->moveContainer()->getBounds(canvas->moveContainer().get());
    EXPECT_DOUBLE_EQ(extent.width(), 1536);
    EXPECT_DOUBLE_EQ(extent.height(), 1152);
    const QRectF scratch = canvas->scratchLayer()->getBounds(canvas.get());
    EXPECT_DOUBLE_EQ(scratch.width(), 1024);
    EXPECT_DOUBLE_EQ(scratch.height(), 768);
    EXPECT_DOUBLE_EQ(canvas->scrollPane()->viewportWidth(), 1024);
}

} // namespace
