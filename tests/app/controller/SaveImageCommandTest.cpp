/*
 * Exercises the saving of a picture from the request to the finished file, and checks the dialogs,
 * toasts, log lines and device calls along the way. A typical test loads a photo, paints a mask
 * with paintLeftOf, sets options on the model, saves, and compares sampled pixels with a reference
 * worked out here from the full-size photo. The save runs in timed stages, so tests that dispatch
 * the event themselves advance the stage's clock between checks. Dialogs are reached through
 * static DialogManager calls, so several tests that save more than once remove the earlier notice
 * in between.
 */
#include "app/controller/SaveImageCommand.h"

#include "app/controller/BackgroundStyle.h"
#include "app/data/FilterTypes.h"
#include "app/dialogs/ReviewDialog.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/events/ToasterEvent.h"
#include "app/lib/components/Image.h"
#include "app/lib/components/LabelButton.h"
#include "app/lib/utils/ChannelMatrix.h"
#include "app/lib/utils/ImageProcessing.h"
#include "platform/display/render/Renderer.h"
#include "platform/raster/BoxBlur.h"
#include "support/LogCapture.h"
#include "support/SaveAppTestSupport.h"

#include <QColor>
#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using app::DialogManager;
using app::SaveImageCommand;

// The gap between the strongest and the weakest colour channel, which is 0 for a pure grey. A
// pixel of (120, 118, 119) gives 2, which the tests still accept as grey; alpha plays no part.
int spread(QRgb pixel) {
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) -
           std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
}

// The largest difference in any one channel, alpha included, so a tolerance of 4 bounds the four
// channels separately rather than their sum. The second pixel is read with alpha in its top byte,
// then red, green and blue.
int distance(QRgb a, std::uint32_t b) {
    return std::max({std::abs(qRed(a) - int((b >> 16) & 0xFF)), std::abs(qGreen(a) - int((b >> 8) & 0xFF)),
                     std::abs(qBlue(a) - int(b & 0xFF)), std::abs(qAlpha(a) - int(b >> 24))});
}

// The colourful photo with a checker of 2 × 2 pixel squares over it, detail
// that the working copy (about a third of the photo's side) cannot hold.
platform::BitmapPtr makeDetailedPhoto(int width, int height) {
    // The subtraction below works on the whole 32-bit word, so the photo's red must be at least 50
    // wherever a square is darkened; a smaller red would borrow from the alpha byte. Pixel (2, 0)
    // is darkened because 1 + 0 is odd, while (2, 2) is left alone because 1 + 1 is even.
    platform::BitmapPtr photo = save_test::makePhoto(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = photo->scanLine(y);
        for (int x = 0; x < width; ++x)
            if ((x / 2 + y / 2) % 2 == 1) row[x] -= 0x00320000u; // red down by 50
    }
    return photo;
}

// A photo of one flat colour, for tests where a gradient would blur the reading of an edge.
platform::BitmapPtr filledPhoto(int width, int height, std::uint32_t argb) {
    auto made = platform::Bitmap::createShared(width, height, true, argb);
    EXPECT_TRUE(made.ok());
    return std::move(made.value());
}

// Keeps two references beside the loaded picture: the photo itself for the painted side and its
// greyscale copy for the rest. Both have the photo's full size, so an output built from the
// smaller working copy would lose detail against them.
class SaveImageCommandTest : public save_test::SaveAppTest {
protected:
    SaveImageCommandTest() { usePhoto(save_test::makePhoto(1600, 1200)); }

    // Replaces the loaded photo and both references together. A test that wants another photo must
    // come through here rather than call loadPhoto alone, or expectColourLeftGreyRight would go on
    // comparing with the earlier one. The filter runs on a clone, so the colour reference stays
    // untouched.
    void usePhoto(platform::BitmapPtr loaded) {
        photo = std::move(loaded);
        loadPhoto(photo);
        // The background as the default options make it: the plain greyscale.
        grey = photo->cloneShared();
        app::FilterTypes::applyFilter(app::FilterTypes::NORMAL, *grey);
        app::ImageProcessing::adjustContrast(*grey, *grey, 0);
    }

    // Colour left of 40 % of the picture, grey right of it, away from the soft edge.
    void expectColourLeftGreyRight(const QImage& output) {
        ASSERT_FALSE(output.isNull());
        const double sx = double(photo->width()) / output.width();
        const double sy = double(photo->height()) / output.height();
        const int edge = static_cast<int>(output.width() * 0.4);
        // A band of a sixteenth of the width on either side of the mask's edge is left out,
        // because colour and grey mix there. At 1600 pixels the edge is at 640 and samples from
        // 541 to 739 are skipped.
        const int margin = output.width() / 16;
        int checked = 0;
        for (int y = 10; y < output.height() - 10; y += output.height() / 12) {
            for (int x = 10; x < output.width() - 10; x += output.width() / 20) {
                if (std::abs(x - edge) < margin) continue;
                // The centre of the output pixel is mapped, not its corner. With a 1600 pixel
                // photo saved at 800, sx is 2 and x = 10 becomes 10.5 × 2 = 21, inside the pair of
                // photo pixels 20 and 21 that it covers.
                const int px = static_cast<int>((x + 0.5) * sx);
                const int py = static_cast<int>((y + 0.5) * sy);
                const QRgb shown = output.pixel(x, y);
                if (x < edge) {
                    EXPECT_LE(distance(shown, photo->getPixel32(px, py)), 4) << "colour at " << x << "," << y;
                } else {
                    // Closeness to the reference alone would allow a slight tint, so neutrality is
                    // checked by itself with a tighter limit.
                    EXPECT_LE(spread(shown), 2) << "grey at " << x << "," << y;
                    EXPECT_LE(distance(shown, grey->getPixel32(px, py)), 4) << "grey at " << x << "," << y;
                }
                ++checked;
            }
        }
        // Keeps the check from passing because nothing was sampled. A 100 × 2880 output still
        // gives 12 rows of 13 points, 156 in all, once the three columns near the edge are
        // dropped.
        EXPECT_GT(checked, 100);
    }

    platform::BitmapPtr photo;
    platform::BitmapPtr grey;
};

TEST_F(SaveImageCommandTest, DefaultOptionsGiveGreyWhereNothingWasPaintedAndThePhotoUnderTheMask) {
    paintLeftOf(0.4);
    support::LogCapture log;
    const QImage output = saveAndReadBack(1600, 1200);
    EXPECT_EQ(output.size(), QSize(1600, 1200));
    expectColourLeftGreyRight(output);
    EXPECT_EQ(log.startingWith(QStringLiteral("Cleanup 1: ")).size(), 1);
}

TEST_F(SaveImageCommandTest, RendersFromTheFullResolutionPhotoNotTheWorkingCopy) {
    usePhoto(makeDetailedPhoto(1600, 1200));
    paintLeftOf(0.4);
    const QImage output = saveAndReadBack(1600, 1200);
    // Pixel for pixel the photo's, checker and all, on both sides of the mask.
    expectColourLeftGreyRight(output);
    // Samples two pixels apart always fall in neighbouring squares, so red should jump by about 50
    // at each step; the limit of 40 leaves room for the gradient and rounding. From 100 to 598 in
    // twos makes 250 steps, and the last sample, at 600, is still left of the mask's edge at 640.
    int checkerSteps = 0;
    for (int x = 100; x < 600; x += 2) // in the colour
        checkerSteps += std::abs(qRed(output.pixel(x, 600)) - qRed(output.pixel(x + 2, 600))) > 40;
    EXPECT_EQ(checkerSteps, 250) << "the checker survives in the output";
}

TEST_F(SaveImageCommandTest, AfterTheSavedNoticeAToastNamesTheFilesFolderAndName) {
    // The listener is connected before the save so that a toast sent while the save finishes is
    // not missed. Exactly one is expected, naming the file as it really lies in the folder.
    QStringList toasts;
    const auto listening = bus().connect<app::ToasterEvent>(
        app::ToasterEvent::SHOW_TOAST, [&](app::ToasterEvent& toast) { toasts << toast.message; });
    save(800, 600);
    ASSERT_EQ(savedFiles().size(), 1);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.front(),
              QStringLiteral("Saved to ") +
                  QDir::toNativeSeparators(QDir(imagesFolder()).filePath(savedFiles().front())));
    // The notice itself keeps its words.
    const auto notice = std::dynamic_pointer_cast<app::SimpleDialog>(DialogManager::dialog());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message()->text(), SaveImageCommand::SAVED_MESSAGE);
}

TEST_F(SaveImageCommandTest, TheOutputHasExactlyTheRequestedSizeStretchedWhenUnlocked) {
    paintLeftOf(0.4);
    for (const QSize size : {QSize(2880, 2160), QSize(1000, 300), QSize(100, 2880), QSize(1, 1)}) {
        const QImage output = saveAndReadBack(size.width(), size.height());
        EXPECT_EQ(output.size(), size);
        // The single-pixel output is checked for size alone. The sampling starts ten pixels in
        // from the borders, so it would visit nothing there and its count check would fail.
        if (size.width() >= 100 && size.height() >= 100) expectColourLeftGreyRight(output);
        DialogManager::removeDialogs();
        // Lets the one-millisecond delay of the notice's tap listener run out before the next save
        // starts.
        stage.advance(2);
    }
}

TEST_F(SaveImageCommandTest, ASaveDuringRedModeGivesTheNormalCompositeAndTurnsRedModeOff) {
    paintLeftOf(0.4);
    // Red mode puts the canvas in its edit mode, which must not leak into the file: the output is
    // compared with the ordinary colour and grey references, and both flags must be off
    // afterwards.
    model()->setRedMode(true);
    ASSERT_TRUE(canvas().editMode());
    expectColourLeftGreyRight(saveAndReadBack(800, 600));
    EXPECT_FALSE(model()->redMode());
    EXPECT_FALSE(canvas().editMode());
}

TEST_F(SaveImageCommandTest, PanAndZoomBeforeTheSaveChangeNothing) {
    paintLeftOf(0.4);
    // The first save, made at the canvas's starting zoom and position, serves as the reference for
    // the second.
    const QImage before = saveAndReadBack(800, 600);
    DialogManager::removeDialogs();
    canvas().setZoom(2.5);
    canvas().moveContainer()->setPosition(-300, -120);
    const QImage after = saveAndReadBack(800, 600);
    ASSERT_EQ(before.size(), after.size());
    int differing = 0;
    int largest = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const int d = distance(before.pixel(x, y), after.pixel(x, y));
            // The count of differing pixels only feeds the failure message; the verdict rests on
            // the largest difference.
            differing += d != 0;
            largest = std::max(largest, d);
        }
    // The mask's placement is worked out through the zoomed matrices and
    // back, which leaves rounding noise of a level or two along its edges.
    EXPECT_LE(largest, 2) << differing << " pixels differ";
}

TEST_F(SaveImageCommandTest, CanvasKeepsItsOwnPicturesAndOptionsAndHistoryIsCleared) {
    paintLeftOf(0.4);
    // A second entry after the new photo's, as a stroke would add.
    model()->addHistory(canvas().maskData()->cloneShared());
    ASSERT_TRUE(model()->undoEnabled());
    // The pictures are compared by pointer, so the canvas must hold the very same bitmaps after
    // the save and not equal copies of them.
    const platform::BitmapPtr shownColour = model()->canvas.mainImage->bitmapData();
    const platform::BitmapPtr shownGrey = model()->canvas.greyImage->bitmapData();
    model()->setCurrentContrast(0.7);

    save(1200, 900);
    EXPECT_EQ(model()->canvas.mainImage->bitmapData(), shownColour);
    EXPECT_EQ(model()->canvas.greyImage->bitmapData(), shownGrey);
    EXPECT_DOUBLE_EQ(model()->currentContrast(), 0.7);
    EXPECT_TRUE(model()->historyList().empty());
    EXPECT_FALSE(model()->undoEnabled());
    EXPECT_FALSE(model()->redoEnabled());
    // Stepping through an empty history either way must do nothing; the index stays at -1, which
    // stands for no entry.
    model()->previousHistory();
    model()->nextHistory();
    EXPECT_EQ(model()->historyIndex(), -1);
}

TEST_F(SaveImageCommandTest, StylesTheBackgroundAsTheCanvasDoesWithTheBlurGrownToThePhoto) {
    // The checker is what the blur smooths away; the gradient alone it leaves as it is.
    usePhoto(makeDetailedPhoto(1600, 1200));
    // Nothing is painted, so the samples are all background and can be compared with one styled
    // reference.
    paintLeftOf(0);
    model()->setCurrentFilter(app::FilterTypes::SEPIA);
    model()->setCurrentContrast(0.8);
    model()->setCurrentBlur(0.5); // 8 pixels of the photo, 3 of the working copy
    const QImage output = saveAndReadBack(1600, 1200);
    auto expected = photo->cloneShared();
    app::FilterTypes::applyFilter(app::FilterTypes::SEPIA, *expected);
    // The model's blur is measured in working copy pixels, so it is multiplied by the ratio of the
    // two widths. Without this the full-size output would look sharper than the canvas does.
    const float amount = static_cast<float>(model()->calculatedBlur * 1600.0 / model()->workingData->width());
    ASSERT_TRUE(platform::applyBoxBlur(*expected, amount, amount).ok());
    // The steps must keep this order, filter, blur, then contrast, to match the render. The option
    // runs from 0 to 1 and the function takes -1 to 1, so 0.8 becomes 0.6 and the middle setting
    // 0.5 becomes 0, no change.
    app::ImageProcessing::adjustContrast(*expected, *expected, -1 + 2 * 0.8);
    for (int y = 50; y < 1200; y += 150)
        for (int x = 50; x < 1600; x += 150)
            EXPECT_LE(distance(output.pixel(x, y), expected->getPixel32(x, y)), 4) << x << "," << y;
}

TEST_F(SaveImageCommandTest, TheColourLayerTakesTheColourOptions) {
    // The mask covers the full width, so the samples show the colour layer and a grey result can
    // only come from the saturation option.
    paintLeftOf(1);
    model()->setCurrentColor(0); // no saturation: the colour layer turns grey
    const QImage output = saveAndReadBack(800, 600);
    for (int y = 40; y < 600; y += 80)
        for (int x = 40; x < 800; x += 80)
            EXPECT_LE(spread(output.pixel(x, y)), 2) << x << "," << y;
}

TEST_F(SaveImageCommandTest, TheSavedNoticeFollowsThenTheSettingsAndATapBringsThePrompt) {
    // An old settings file would make the later check of its existence meaningless, so it is
    // removed first.
    QFile::remove(app::SettingsCommand::filePath());
    support::LogCapture log;
    const int collections = device.calls().garbageCollections;
    save(1600, 1200);
    ASSERT_TRUE(DialogManager::isShowing());
    const auto* notice = dynamic_cast<app::SimpleDialog*>(DialogManager::dialog().get());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message()->text(),
              QStringLiteral("Your image has been saved!\n\nThanks for using Huvela!"));
    EXPECT_DOUBLE_EQ(notice->background()->width(), 360);
    EXPECT_DOUBLE_EQ(notice->background()->height(), 160);
    ASSERT_EQ(notice->buttonContainer()->numChildren(), 1);
    const auto* ok = dynamic_cast<app::LabelButton*>(notice->buttonContainer()->getChildAt(0).get());
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->label(), QStringLiteral("Ok"));
    EXPECT_DOUBLE_EQ(ok->width(), 150);
    EXPECT_TRUE(DialogManager::lockModal());
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Analytics] PageView: PlayBook/save")).size(), 1);
    EXPECT_TRUE(QFile::exists(app::SettingsCommand::filePath())) << "the settings were saved";
    EXPECT_EQ(device.calls().garbageCollections, collections + 1) << "half a second after the render";

    // The tap listener starts a millisecond later: the Ok press closes the
    // notice and brings up the prompt.
    stage.advance(1);
    // The button's place is read before the tap, because the tap closes the notice that owns the
    // button.
    const QPointF press = ok->button()->getBounds(nullptr).center();
    stage.tap(press.x(), press.y());
    EXPECT_TRUE(DialogManager::isShowing());
    EXPECT_TRUE(dynamic_cast<app::ReviewDialog*>(DialogManager::dialog().get()));
    EXPECT_TRUE(DialogManager::lockModal());

    // The command has let go: a second tap brings no second prompt.
    const auto prompt = DialogManager::dialog();
    stage.tap(5, 5);
    EXPECT_EQ(DialogManager::dialog(), prompt);
}

TEST_F(SaveImageCommandTest, MemoryIsReclaimedHalfASecondAfterTheRenderAndThePictureWrittenASecondAfter) {
    const int collections = device.calls().garbageCollections;
    // The event is dispatched directly because the save helper also moves the clock on to the end.
    // The steps of 499, 1, 499 and 1 milliseconds look just before and exactly at the half second
    // and the full second.
    app::SaveImageEvent request(800, 600);
    bus().dispatchEvent(request);
    stage.advance(499);
    EXPECT_EQ(device.calls().garbageCollections, collections);
    stage.advance(1);
    EXPECT_EQ(device.calls().garbageCollections, collections + 1);
    stage.advance(499);
    EXPECT_TRUE(savedFiles().isEmpty());
    // The count has not moved since the half second, so memory is reclaimed once and not
    // repeatedly while the write is pending.
    EXPECT_EQ(device.calls().garbageCollections, collections + 1);
    stage.advance(1);
    EXPECT_EQ(savedFiles().size(), 1);
}

TEST_F(SaveImageCommandTest, ATapAsTheSavedNoticeAppearsIsNotTheOneThatBringsThePrompt) {
    // The helper returns with the notice showing and its listener not yet started, which leaves
    // room to tap too early.
    save(800, 600);
    ASSERT_TRUE(dynamic_cast<app::SimpleDialog*>(DialogManager::dialog().get()));
    stage.tap(5, 5); // before the listener's millisecond has passed
    EXPECT_TRUE(dynamic_cast<app::SimpleDialog*>(DialogManager::dialog().get()));
    // The same tap at the same place now brings the prompt, so the early one was ignored because
    // of its time and not its position.
    stage.advance(1);
    stage.tap(5, 5);
    EXPECT_TRUE(dynamic_cast<app::ReviewDialog*>(DialogManager::dialog().get()));
}

// The mask is drawn smoothed when the save enlarges it, so a hard edge of the
// mask becomes a ramp several output pixels wide rather than a step between
// blocks of its pixels.
TEST_F(SaveImageCommandTest, TheMaskIsDrawnSmoothedNotAsBlocks) {
    // Pure red has the full 255 in the channel that is measured, which keeps it well apart from
    // its grey.
    usePhoto(filledPhoto(1600, 1200, 0xFFFF0000u));
    model()->setCurrentHardness(0); // no softening: the mask's own edge
    paintLeftOf(0.5);
    const int maskWidth = canvas().maskData()->width();
    const QImage output = saveAndReadBack(2880, 2160);
    // How many output pixels one mask pixel spreads over. A mask 600 pixels wide would give 4.8,
    // and the upper limit on the ramp would then be 14.4 output pixels.
    const double outputPerMaskPixel = 2880.0 / maskWidth;
    ASSERT_GT(outputPerMaskPixel, 4);
    // The share of colour in each output pixel of a middle row, from its red.
    const int greyRed = qRed(grey->getPixel32(0, 0));
    int ramp = 0;
    for (int x = 0; x < output.width(); ++x) {
        // Turns red into a share from 0 for grey to 1 for full colour. If the grey were 55, a red
        // of 155 would give 100 / 200 = 0.5 and count towards the ramp. The margins of 0.05 keep
        // rounding noise in the flat areas out of the count.
        const double colour = double(qRed(output.pixel(x, 1080)) - greyRed) / (255 - greyRed);
        ramp += colour > 0.05 && colour < 0.95;
    }
    EXPECT_GE(ramp, 3) << "a step of blocks leaves at most one pixel between colour and grey";
    EXPECT_LE(ramp, 3 * outputPerMaskPixel) << "the ramp spans about one mask pixel";
}

// A starting value of the model's reviewPrompt counter and whether the tap after a successful save
// should then bring the review prompt.
struct PromptCase {
    int counter;
    bool prompted;
};

class SavePromptTest : public SaveImageCommandTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(SavePromptTest, TheTapAfterTheNoticeAsksWhileTheCounterAllows) {
    model()->reviewPrompt = GetParam().counter;
    save(800, 600);
    // The counter is the only thing under test here, so the listener's millisecond is let pass
    // before the tap.
    stage.advance(1);
    stage.tap(5, 5); // on the overlay: the locked notice stays, but the tap counts
    EXPECT_EQ(dynamic_cast<app::ReviewDialog*>(DialogManager::dialog().get()) != nullptr,
              GetParam().prompted);
}

// The prompt comes for 0 and still for 19, but not from 20 on, and negative counters suppress it
// as well. The pair 19 and 20 pins the exact limit.
INSTANTIATE_TEST_SUITE_P(Counters, SavePromptTest,
                         testing::Values(PromptCase{0, true}, PromptCase{19, true}, PromptCase{20, false},
                                         PromptCase{-1, false}, PromptCase{-2, false}));

TEST_F(SaveImageCommandTest, AFailedWriteShowsTheErrorNoticeAndASaveAfterTheFaultIsClearedWorks) {
    // A file where the folder should be.
    QFile blocker(imagesFolder());
    // Opening for writing creates an empty file under the folder's name, so the writer can neither
    // make the folder nor put a picture in it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const platform::BitmapPtr shownColour = model()->canvas.mainImage->bitmapData();
    support::LogCapture log;
    save(1600, 1200);

    ASSERT_TRUE(DialogManager::isShowing());
    const auto* notice = dynamic_cast<app::SimpleDialog*>(DialogManager::dialog().get());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message()->text(), SaveImageCommand::ERROR_MESSAGE);
    EXPECT_DOUBLE_EQ(notice->background()->height(), 150);
    // Unlike the saved notice, the error notice is not locked, so the tap beside it below closes
    // it.
    EXPECT_FALSE(DialogManager::lockModal());
    const QStringList reports = log.linesContaining(QStringLiteral("[Analytics] Error: Save Error"));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.front().contains(QStringLiteral("unable to create"))) << "with the writer's reason";
    EXPECT_EQ(model()->canvas.mainImage->bitmapData(), shownColour);
    stage.advance(1);
    stage.tap(5, 5);
    EXPECT_FALSE(DialogManager::isShowing()) << "no prompt after a failure";

    // With the obstacle gone the same request must succeed, which shows that the failed save left
    // nothing behind that blocks the next one.
    ASSERT_TRUE(QFile::remove(imagesFolder()));
    save(1600, 1200);
    EXPECT_EQ(savedFiles().size(), 1);
    EXPECT_TRUE(savedFiles().front().startsWith(QStringLiteral("Fotrel-")));
}

TEST_F(SaveImageCommandTest, ARenderThatCannotBeMadeGoesToTheErrorNoticeAndTheCanvasKeepsItsPictures) {
    const platform::BitmapPtr shownColour = model()->canvas.mainImage->bitmapData();
    const platform::BitmapPtr shownGrey = model()->canvas.greyImage->bitmapData();
    support::LogCapture log;
    // An empty width, a negative height and a width beyond what can be rendered. These fail during
    // the dispatch itself: the notice is looked for straight away, without advancing the clock.
    for (const QSize size : {QSize(0, 100), QSize(100, -5), QSize(20000, 100)}) {
        app::SaveImageEvent request(size.width(), size.height());
        bus().dispatchEvent(request);
        const auto* notice = dynamic_cast<app::SimpleDialog*>(DialogManager::dialog().get());
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->message()->text(), SaveImageCommand::ERROR_MESSAGE);
        EXPECT_EQ(model()->canvas.mainImage->bitmapData(), shownColour);
        EXPECT_EQ(model()->canvas.greyImage->bitmapData(), shownGrey);
    }
    // The notice of one round could still be the one of the round before, so the three log lines
    // are what prove that each request failed by itself.
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Analytics] Error: Save Error")).size(), 3);
    // Two seconds are well past the half second and the second at which a good save does its later
    // steps, so a write left queued by a failed request would show up here.
    stage.advance(2000);
    EXPECT_TRUE(savedFiles().isEmpty());
    save(400, 300);
    EXPECT_EQ(savedFiles().size(), 1);
}

TEST_F(SaveImageCommandTest, TwoSavesGiveTwoFiles) {
    save(400, 300);
    DialogManager::removeDialogs();
    // Both requests are identical, so the names have to differ by something other than the size;
    // two files in the folder also show that the second did not overwrite the first.
    save(400, 300);
    const QStringList files = savedFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_NE(files[0], files[1]);
}

TEST_F(SaveImageCommandTest, AWindowChangeDuringTheSaveClosesTheNoticeAndTheResultStillShows) {
    auto notice = std::make_shared<app::SimpleDialog>();
    DialogManager::showDialog(app::DialogType(notice), QStringLiteral("Encoding"), {}, true);
    app::SaveImageEvent request(800, 600);
    bus().dispatchEvent(request);
    // The window changes after the render but before the write. That closes the dialog on show,
    // yet the pending write must survive and bring up its own notice a second after the request.
    stage.stage().setSize(768, 1024);
    EXPECT_FALSE(DialogManager::isShowing());
    stage.advance(1000);
    EXPECT_EQ(savedFiles().size(), 1);
    ASSERT_TRUE(DialogManager::isShowing());
    const auto* saved = dynamic_cast<app::SimpleDialog*>(DialogManager::dialog().get());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->message()->text(), SaveImageCommand::SAVED_MESSAGE);
}

TEST_F(SaveImageCommandTest, TheCameraRollTakesThePictureWhenItAnswersLater) {
    device.answers.cameraRoll = true;
    save(800, 600);
    // The picture has been handed over by now, but the answer is still outstanding, so the result
    // notice is checked only after the next timer run.
    ASSERT_EQ(device.calls().cameraRoll.size(), 1u);
    EXPECT_EQ(device.calls().cameraRoll.front()->width(), 800);
    // The fake answers on the next timer run; the command and its writer wait for it.
    stage.advance(0);
    const auto* saved = dynamic_cast<app::SimpleDialog*>(DialogManager::dialog().get());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->message()->text(), SaveImageCommand::SAVED_MESSAGE);
}

// A photo of the sample's shape (3:2), fitted to a landscape or a portrait
// window: either way its picture sits at fractional on-screen edges.
class SaveCoverageTest : public save_test::SaveAppTest, public testing::WithParamInterface<QSize> {
protected:
    SaveCoverageTest()
        : SaveAppTest(GetParam().width(), GetParam().height()) {}
};

INSTANTIATE_TEST_SUITE_P(Windows, SaveCoverageTest, testing::Values(QSize(1024, 768), QSize(768, 1024)));

// Looks for seams along the borders, where a picture ending at a fractional position could be
// blended with the transparent ground and lose some alpha.
TEST_P(SaveCoverageTest, EveryPixelOfTheOutputIsOpaqueAtEverySize) {
    loadPhoto(save_test::makePhoto(600, 400));
    paintLeftOf(0.5);
    // Several sizes miss the photo's 3:2 shape by a fraction, such as 2880 × 1921 where 1920 would
    // be exact. The square, the one-pixel strips and the odd sizes stretch it much further.
    const QSize sizes[] = {{2880, 1921}, {2880, 2880}, {300, 200},  {1600, 1067}, {1, 1},
                           {2880, 1},    {3, 2880},    {1001, 667}, {997, 1499}};
    for (const QSize size : sizes) {
        const QImage output = saveAndReadBack(size.width(), size.height());
        ASSERT_EQ(output.size(), size);
        int translucent = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < output.height(); ++y) {
            // Reading the row as QRgb relies on the output having four bytes per pixel.
            const auto* row = reinterpret_cast<const QRgb*>(output.constScanLine(y));
            for (int x = 0; x < output.width(); ++x) {
                if (qAlpha(row[x]) == 255) continue;
                if (translucent++ == 0) first = QPoint(x, y);
            }
        }
        // The streamed text is evaluated only when the check fails, so the pixel at first is never
        // read while it still holds (-1, -1).
        EXPECT_EQ(translucent, 0) << size.width() << " x " << size.height() << ": the first at " << first.x()
                                  << "," << first.y() << " has alpha " << qAlpha(output.pixel(first));
        DialogManager::removeDialogs();
        stage.advance(2);
    }
}

// The letterbox of a wide photo in a tall window still fills the whole output.
class SaveLetterboxTest : public save_test::SaveAppTest {
protected:
    SaveLetterboxTest()
        : SaveAppTest(768, 1024) {}
};

TEST_F(SaveLetterboxTest, AWidePhotoInATallCanvasFillsTheOutputWithNoBand) {
    const auto photo = save_test::makePhoto(1600, 1200);
    loadPhoto(photo);
    // The 4:3 photo fills the width of 768 and takes 768 × 3 / 4 = 576 of the height, which leaves
    // (1024 - 576) / 2 = 224 above and below. The output must be cut from this rectangle and not
    // from the whole canvas, or the empty bands would end up in the file.
    const QRectF shown = model()->canvas.mainImage->bitmap()->getBounds(model()->canvas.drawTarget.get());
    // The working copy (597 × 448) is not quite 4:3; the photo is.
    ASSERT_NEAR(shown.x(), 0, 0.5);
    ASSERT_NEAR(shown.y(), 224, 0.5);
    ASSERT_NEAR(shown.width(), 768, 0.5);
    ASSERT_NEAR(shown.height(), 576, 0.5);
    // Colour across the full width lets the border rows be compared directly with the photo.
    paintLeftOf(1);

    const QImage output = saveAndReadBack(1600, 1200);
    ASSERT_EQ(output.size(), QSize(1600, 1200));
    // Scaled by 2.0833 from (0, 224): the output's edges are the photo's own.
    for (int x = 0; x < 1600; x += 37) {
        EXPECT_LE(distance(output.pixel(x, 0), photo->getPixel32(x, 0)), 6) << "top row at " << x;
        EXPECT_LE(distance(output.pixel(x, 1199), photo->getPixel32(x, 1199)), 6) << "bottom row at " << x;
    }
    for (int y = 0; y < 1200; y += 37) {
        EXPECT_EQ(qAlpha(output.pixel(0, y)), 255);
        EXPECT_EQ(qAlpha(output.pixel(1599, y)), 255);
    }
}

} // namespace

namespace {

// A photo with a transparent part keeps it in the output.
class SaveTransparentPhotoTest : public save_test::SaveAppTest {};

TEST_F(SaveTransparentPhotoTest, TransparentPixelsOfThePhotoStayTransparent) {
    // The leftmost 400 of 1600 columns are cleared, which become the first 200 of the 800 output
    // columns. The mask's edge then lies at 480, so columns 100, 300 and 700 fall in the
    // transparent, coloured and grey parts.
    auto photo = save_test::makePhoto(1600, 1200);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 400; ++x)
            photo->setPixel32(x, y, 0x00000000u);
    loadPhoto(photo);
    paintLeftOf(0.6);
    const QImage output = saveAndReadBack(800, 600);
    for (int y = 20; y < 600; y += 60) {
        EXPECT_EQ(qAlpha(output.pixel(100, y)), 0) << y;
        EXPECT_EQ(qAlpha(output.pixel(300, y)), 255) << y;
        EXPECT_EQ(qAlpha(output.pixel(700, y)), 255) << y;
        EXPECT_GT(spread(output.pixel(300, y)), 30) << "colour under the mask at " << y;
        EXPECT_LE(spread(output.pixel(700, y)), 2) << "grey beside it at " << y;
    }
}

} // namespace

namespace {

TEST_F(SaveImageCommandTest, ACameraRollThatRefusesThePictureGivesTheErrorNoticeWithItsReason) {
    device.answers.cameraRoll = true;
    // Queues a refusal as the camera roll's answer. Its text has to reach the logged report, while
    // the user sees only the general error message.
    device.answers.cameraRollAnswers.push_back(platform::Status::failure(QStringLiteral("album full")));
    support::LogCapture log;
    save(800, 600);
    stage.advance(0);
    const auto* notice = dynamic_cast<app::SimpleDialog*>(DialogManager::dialog().get());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message()->text(), SaveImageCommand::ERROR_MESSAGE);
    const QStringList reports = log.linesContaining(QStringLiteral("[Analytics] Error: Save Error"));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.front().contains(QStringLiteral("album full")));
}

TEST_F(SaveImageCommandTest, AGalleryThatCannotIndexTheFileAfterTheSaveIsReportedButTheSaveStands) {
    device.answers.systemText = QStringLiteral("Android 14");
    // The device name is remembered once detected, so it has to be forgotten for the new system
    // text to count. The assertion after it makes sure the save really takes the Android path.
    app::Devices::forgetDetectedName();
    ASSERT_EQ(app::Devices::deviceName(), QStringLiteral("Android"));
    device.answers.galleryIndexAnswer = platform::Status::failure(QStringLiteral("no media scanner"));
    support::LogCapture log;
    save(800, 600);
    EXPECT_EQ(savedFiles().size(), 1);
    const auto* notice = dynamic_cast<app::SimpleDialog*>(DialogManager::dialog().get());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message()->text(), SaveImageCommand::SAVED_MESSAGE);
    // The indexing failure is reported once in the log, although the file is written and the user
    // is told of success.
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Analytics] Error: Save Error")).size(), 1);
    // The prompt still follows the tap.
    stage.advance(1);
    stage.tap(5, 5);
    EXPECT_TRUE(dynamic_cast<app::ReviewDialog*>(DialogManager::dialog().get()));
}

} // namespace

namespace {

// The render draws the grey layer first and the layers over it then, each
// full-resolution layer in place only for its own turn. The picture must be
// the drawing layer drawn once with both layers in place, to the byte.
class SaveLayersInTurnTest : public save_test::SaveAppTest {
protected:
    // The drawing layer drawn in one go onto a picture of `size`, with the
    // photo's styled grey copy and coloured copy in the canvas's images.
    QImage drawnInOneGo(QSize size) {
        app::MainModel& m = *model();
        const app::CanvasLayers& layers = m.canvas;
        const platform::BitmapPtr source = m.sourceData();
        const platform::BitmapPtr keptColour = layers.mainImage->bitmapData();
        const platform::BitmapPtr keptGrey = layers.greyImage->bitmapData();
        auto colour = source->cloneShared();
        app::ChannelMatrix::colorLayer(m.currentColor(), m.currentTint()).apply(*colour);
        auto grey = source->cloneShared();
        // The same scaling as in the render: the blur is kept in working copy pixels and has to
        // grow with the width of the source.
        const double blur = m.calculatedBlur * (double(source->width()) / m.workingData->width());
        // An EXPECT is used because the ASSERT macros return without a value, which a function
        // returning a QImage cannot do.
        EXPECT_TRUE(app::styleBackground(*grey, m.currentFilter(), blur, m.currentContrast()).ok());
        layers.mainImage->setBitmapData(colour);
        layers.greyImage->setBitmapData(grey);
        const QRectF shown = layers.mainImage->bitmap()->getBounds(layers.drawTarget.get());
        platform::RenderOptions options;
        options.useCaches = false;
        options.antialiasing = false;
        // Qt applies the left factor first: the picture's corner moves to the origin, then its
        // size is stretched to the output. With a picture at (0, 224) of 768 × 576 and an output
        // of 1600 × 1200, the point (768, 800) goes to (768, 576) and then to (1600, 1200).
        options.matrix = QTransform::fromTranslate(-shown.x(), -shown.y()) *
                         QTransform::fromScale(size.width() / shown.width(), size.height() / shown.height());
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            // The painter lives in a block of its own so that it has finished with the picture
            // before the picture is converted below.
            QPainter painter(&picture);
            platform::Renderer().render(*layers.drawTarget, painter, options);
        }
        // The render under test starts from the canvas as the user left it, so the original
        // bitmaps must be back by then.
        layers.mainImage->setBitmapData(keptColour);
        layers.greyImage->setBitmapData(keptGrey);
        picture.convertTo(QImage::Format_ARGB32);
        return picture;
    }

    // The visible flags of the drawing layer's direct children, in their order, so that a layer
    // left hidden or shown by the render is noticed.
    std::vector<bool> shownLayers() {
        std::vector<bool> shown;
        for (const auto& child : model()->canvas.drawTarget->children())
            shown.push_back(child->visible());
        return shown;
    }
};

TEST_F(SaveLayersInTurnTest, ThePictureIsTheDrawingLayerDrawnInOneGoAndTheLayersShowAsBefore) {
    struct Case {
        bool translucentPhoto;
        double color;
        double tint;
        QString filter;
        double blur;
        QSize size;
    };
    // The cases cover enlargement by 1.8, 1.25 and about 1.06, with and without blur and filter.
    // The last adds a translucent strip, where drawing a layer twice or in the wrong order would
    // change the blend.
    const Case cases[] = {
        {false, 0.5, 0, app::FilterTypes::NORMAL, 0, QSize(2880, 2160)},
        {false, 0.8, 0.3, app::FilterTypes::SEPIA, 0.4, QSize(2000, 1500)},
        {true, 0.2, 0.6, app::FilterTypes::NORMAL, 0.2, QSize(1700, 1275)},
    };
    for (const Case& c : cases) {
        auto photo = save_test::makePhoto(1600, 1200);
        if (c.translucentPhoto)
            for (int y = 0; y < 1200; ++y)
                for (int x = 0; x < 300; ++x)
                    photo->setPixel32(x, y, (photo->getPixel32(x, y) & 0x00FFFFFFu) | 0x60000000u);
        loadPhoto(photo);
        paintLeftOf(0.55);
        model()->setCurrentColor(c.color);
        model()->setCurrentTint(c.tint);
        model()->setCurrentFilter(c.filter);
        model()->setCurrentBlur(c.blur);
        const std::vector<bool> shownBefore = shownLayers();
        // The reference is drawn before the render, from the same model and options, so a
        // difference can only come from the way the layers are drawn.
        const QImage expected = drawnInOneGo(c.size);

        // The render is called directly, without the event, the timers or the writing of a file,
        // so the bytes are compared before an encoder has touched them.
        auto rendered = SaveImageCommand::render(*model(), c.size.width(), c.size.height());
        ASSERT_TRUE(rendered.ok()) << rendered.error().toStdString();
        const QImage& output = rendered.value()->image();
        ASSERT_EQ(output.size(), expected.size());
        // Rows are compared one by one over their visible bytes, 2880 × 4 = 11520 for the first
        // case, so padding at a row's end cannot matter and a failure names its row.
        for (int y = 0; y < output.height(); ++y)
            ASSERT_EQ(0, std::memcmp(output.constScanLine(y), expected.constScanLine(y),
                                     std::size_t(output.width()) * 4))
                << "row " << y << " of " << c.size.width() << " x " << c.size.height();
        EXPECT_EQ(shownLayers(), shownBefore);
    }
}

} // namespace
