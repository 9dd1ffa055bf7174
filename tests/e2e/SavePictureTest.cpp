/*
 * Drives the whole app through painting and saving: strokes are dragged on the stage, the save
 * dialog is opened and confirmed by tap or by keyboard, and the written PNG, the history and the
 * dialogs are then checked. Time moves only when a test advances the stage, so the checks depend
 * on how far each advance reaches: one second after the confirmation the request is handled, and
 * another second later the file is written or the failure reported. The help has to be closed
 * first, since the sample photo loads only then. Two tests make the disk fail to see what still
 * counts as unsaved.
 */
#include "app/controller/SaveImageCommand.h"
#include "app/dialogs/DiscardPaintingQuestion.h"
#include "app/dialogs/ReviewDialog.h"
#include "app/dialogs/SaveDialog.h"
#include "app/dialogs/SimpleDialog.h"
#include "app/lib/components/Image.h"
#include "app/lib/components/LabelButton.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/model/MainModel.h"
#include "app/view/EditView.h"
#include "app/view/MainView.h"
#include "app/view/SaveMenu.h"
#include "app/view/SaveMenuMediator.h"
#include "platform/events/Keyboard.h"
#include "support/FullDisk.h"
#include "support/LabelButtonSupport.h"
#include "support/SaveAppTestSupport.h"

#include <QColor>
#include <QDir>
#include <QImageReader>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The gap between the strongest and weakest channel, with alpha ignored: (120, 118, 121) gives 3,
// which passes as grey below, while (180, 120, 90) gives 90 and counts as coloured.
int greySpread(QRgb pixel) {
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) -
           std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
}

// Bounds taken against no parent are used as stage coordinates, so the result can go straight to a
// tap.
QPointF centreOf(const platform::DisplayObject& object) {
    return object.getBounds(nullptr).center();
}

// The whole app on a headless stage, on its first run, from the help to a
// picture on the desktop and the review prompt.
class SavePictureTest : public save_test::SaveAppTest {
protected:
    // The help stays up after construction, so a test has to close it before it can paint.
    SavePictureTest()
        : SaveAppTest(1024, 768, Help::Leave) {}

    void tapOn(const platform::DisplayObject& object) {
        const QPointF at = centreOf(object);
        stage.tap(at.x(), at.y());
    }
    // Closes the help: the sample photo (600 × 400) loads and fades to grey.
    void closeHelp() {
        // A failed ASSERT returns from this helper only. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE, or the test would go on without a photo.
        ASSERT_TRUE(app::DialogManager::isShowing());
        tapOn(*app::DialogManager::dialog());
        stage.advance(2200);
        ASSERT_TRUE(model()->sourceData());
        ASSERT_FALSE(canvas().isFading());
    }
    // Opened by the action bar's save button.
    std::shared_ptr<app::SaveDialog> openSaveDialog() {
        // ASSERT cannot be used in a function that returns a value, so a wrong or absent dialog is
        // reported here and comes back null. Callers must assert the result before using it.
        tapOn(*huvela->view()->saveMenu()->saveButton());
        auto dialog = std::dynamic_pointer_cast<app::SaveDialog>(app::DialogManager::dialog());
        EXPECT_TRUE(dialog);
        stage.frames(1);
        return dialog;
    }
    void pressSave(const app::SaveDialog& dialog) {
        const auto* save = support::findLabelButton(*dialog.buttonRow(), QStringLiteral("Save"));
        ASSERT_TRUE(save);
        tapOn(*save->button());
    }
    // Sensitive and fully opaque, or insensitive and dimmed: nothing between.
    static bool available(const platform::Clip& button) {
        // A button with just one of the two mouse flags set counts as insensitive and so has to be
        // dimmed as well.
        const bool sensitive = button.mouseEnabled() && button.mouseChildren();
        EXPECT_DOUBLE_EQ(button.alpha(), sensitive ? 1 : app::SaveMenuMediator::kUnavailableAlpha);
        return sensitive;
    }
};

TEST_F(SavePictureTest, APaintedStrokeIsSavedAsAPngAtTheChosenSizeAndThePromptFollows) {
    ASSERT_TRUE(storage.isValid() && desktop.isValid());
    ASSERT_NO_FATAL_FAILURE(closeHelp());
    ASSERT_EQ(model()->sourceData()->rect().size(), QSize(600, 400));

    // One stroke across the middle.
    const double strokeY = 384;
    stage.drag(QPointF(300, strokeY), QPointF(720, strokeY), 30);
    // Two entries: the state before painting and the one stroke.
    ASSERT_EQ(model()->historyList().size(), 2u);
    // Taken while the canvas is in view, as the stage-to-file mapping further down needs the
    // picture's place on the stage.
    const QRectF picture = canvas().image()->bitmap()->getBounds(nullptr);

    // The action bar's save button opens the dialog with the proposal.
    const auto dialog = openSaveDialog();
    ASSERT_TRUE(dialog);
    // The photo's 3:2 shape is kept: 1600 × 400 / 600 = 1066.67, rounded to 1067.
    EXPECT_EQ(dialog->imageWidth(), 1600);
    EXPECT_EQ(dialog->imageHeight(), 1067);

    // "Save": the progress notice, then the request a second later, the
    // render, and a second after it the write.
    ASSERT_NO_FATAL_FAILURE(pressSave(*dialog));
    EXPECT_EQ(dialog->message()->text(), app::SaveDialog::PROGRESS_MESSAGE);
    stage.advance(1000);
    EXPECT_TRUE(savedFiles().isEmpty());
    stage.advance(1000);

    const QDir images(imagesFolder());
    const QStringList files = images.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Fotrel-[0-9A-F]{32}\\.png$")).match(files.front()).hasMatch())
        << files.front().toStdString();
    QImageReader reader(images.filePath(files.front()), "png");
    // A file that cannot be decoded gives a null image, which the size check stops before any
    // pixel is read.
    const QImage output = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(output.size(), QSize(1600, 1067));

    // Coloured under the stroke, grey beside it.
    const auto toOutput = [&](double x, double y) {
        // Scales a stage point by its share of the picture: a quarter of the way across lands on
        // column 400, and halfway down on row 533, the fraction being cut off.
        return QPoint(static_cast<int>((x - picture.left()) * 1600 / picture.width()),
                      static_cast<int>((y - picture.top()) * 1067 / picture.height()));
    };
    int colourful = 0;
    // Eighteen samples, kept 40 inside both ends of the stroke. At least six must be colourful,
    // not all, because parts of the photo may have little colour of their own.
    for (double x = 340; x <= 680; x += 20) {
        const QPoint on = toOutput(x, strokeY);
        if (greySpread(output.pixel(on)) > 25) ++colourful;
        const QPoint beside = toOutput(x, strokeY - 120);
        EXPECT_LE(greySpread(output.pixel(beside)), 3) << "beside the stroke at " << x;
        EXPECT_EQ(qAlpha(output.pixel(beside)), 255);
    }
    EXPECT_GT(colourful, 5) << "the sample's cup and table show their colours under the stroke";

    // The saved notice, a tap on its "Ok", and the review prompt.
    ASSERT_TRUE(app::DialogManager::isShowing());
    const auto* notice = dynamic_cast<app::SimpleDialog*>(app::DialogManager::dialog().get());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message()->text(), app::SaveImageCommand::SAVED_MESSAGE);
    stage.advance(1);
    const auto* ok = support::findLabelButton(*notice->buttonContainer(), QStringLiteral("Ok"));
    ASSERT_TRUE(ok);
    const QPointF okAt = centreOf(*ok->button());
    stage.tap(okAt.x(), okAt.y());
    ASSERT_TRUE(app::DialogManager::isShowing());
    EXPECT_TRUE(dynamic_cast<app::ReviewDialog*>(app::DialogManager::dialog().get()));

    // After the save there is nothing to undo.
    EXPECT_FALSE(model()->undoEnabled());
    EXPECT_FALSE(model()->redoEnabled());
}

TEST_F(SavePictureTest, UndoAndRedoDimAsSoonAsTheSaveClearsTheHistory) {
    ASSERT_NO_FATAL_FAILURE(closeHelp());
    stage.drag(QPointF(300, 300), QPointF(720, 300), 30);
    stage.drag(QPointF(300, 450), QPointF(720, 450), 30);
    const app::SaveMenu& bar = *huvela->view()->saveMenu();
    tapOn(*bar.undoButton());
    // The undo moves back without dropping an entry: the start and both strokes remain, with one
    // step to undo and one to redo, so both buttons begin available.
    ASSERT_EQ(model()->historyList().size(), 3u);
    ASSERT_TRUE(available(*bar.undoButton()));
    ASSERT_TRUE(available(*bar.redoButton()));

    const auto dialog = openSaveDialog();
    ASSERT_TRUE(dialog);
    ASSERT_NO_FATAL_FAILURE(pressSave(*dialog));
    // Far enough for the request to be handled but not for the write, so the dimming is seen while
    // the save is still under way.
    stage.advance(1000);
    ASSERT_TRUE(model()->historyList().empty()) << "the save request has been handled";
    EXPECT_FALSE(available(*bar.undoButton())) << "dimmed before any press";
    EXPECT_FALSE(available(*bar.redoButton()));
    EXPECT_TRUE(available(*bar.saveButton()));
}

TEST_F(SavePictureTest, ASaveThatFailsLeavesThePaintingUnsavedSoAnotherPhotoAsksFirst) {
    ASSERT_NO_FATAL_FAILURE(closeHelp());
    const QString sample = model()->currentImage;
    stage.drag(QPointF(300, 384), QPointF(720, 384), 30);
    ASSERT_TRUE(model()->hasUnsavedPainting());
    {
        // The disk fails only within this block, as the last save of the test has to succeed.
        const support::FullDisk disk(support::FullDiskKind::FailedWrite);
        const auto dialog = openSaveDialog();
        ASSERT_TRUE(dialog);
        ASSERT_NO_FATAL_FAILURE(pressSave(*dialog));
        stage.advance(2000);
        const auto* notice = dynamic_cast<app::SimpleDialog*>(app::DialogManager::dialog().get());
        ASSERT_TRUE(notice);
        ASSERT_EQ(notice->message()->text(), app::SaveImageCommand::ERROR_MESSAGE);
    }
    EXPECT_TRUE(savedFiles().isEmpty());
    EXPECT_TRUE(model()->historyList().empty()) << "the save empties the history as it starts";
    // Unsaved painting is tracked apart from the history, so an empty history does not mean that
    // the work was saved.
    EXPECT_TRUE(model()->hasUnsavedPainting()) << "nothing was saved";
    app::DialogManager::removeDialogs();

    // Another photo: the question comes before anything is replaced.
    device.answers.decodeFiles = true;
    // The pick is queued before the tap that asks for it.
    device.answers.picks.push_back(platform::MediaPromise::fromFile(
        QStringLiteral(HUVELA_SOURCE_DIR "/tests/fixtures/photos/chelsea.png")));
    tapOn(*huvela->view()->saveMenu()->openButton());
    stage.advance(1000);
    const auto* question = dynamic_cast<app::SimpleDialog*>(app::DialogManager::dialog().get());
    ASSERT_TRUE(question && app::DialogManager::isShowing());
    // The failure notice and this question are both SimpleDialogs, so the text is what tells them
    // apart.
    EXPECT_EQ(question->message()->text(), app::DiscardPaintingQuestion::MESSAGE);
    EXPECT_EQ(model()->currentImage, sample);
    app::DialogManager::removeDialogs();

    // A save that gets through leaves nothing unsaved.
    stage.advance(1000);
    const auto dialog = openSaveDialog();
    ASSERT_TRUE(dialog);
    ASSERT_NO_FATAL_FAILURE(pressSave(*dialog));
    stage.advance(2000);
    EXPECT_EQ(savedFiles().size(), 1);
    EXPECT_FALSE(model()->hasUnsavedPainting());
}

TEST_F(SavePictureTest, ASaveThatFailsWithNothingPaintedLeavesNothingUnsaved) {
    ASSERT_NO_FATAL_FAILURE(closeHelp());
    ASSERT_FALSE(model()->hasUnsavedPainting());
    // Same failure as above but without a stroke: the unsaved state must come from painting, not
    // from the failed save.
    const support::FullDisk disk(support::FullDiskKind::FailedWrite);
    const auto dialog = openSaveDialog();
    ASSERT_TRUE(dialog);
    ASSERT_NO_FATAL_FAILURE(pressSave(*dialog));
    stage.advance(2000);
    EXPECT_TRUE(savedFiles().isEmpty());
    EXPECT_FALSE(model()->hasUnsavedPainting());
}

TEST_F(SavePictureTest, AWidthOf100TypedFromTheKeyboardSavesThePictureTheDialogShows) {
    // Close the help: the sample photo (600 × 400) loads.
    const QPointF help = centreOf(*app::DialogManager::dialog());
    stage.tap(help.x(), help.y());
    stage.advance(2200);
    ASSERT_TRUE(model()->sourceData());
    stage.drag(QPointF(300, 384), QPointF(720, 384), 10);

    // Ctrl+S, and from there the keyboard alone.
    stage.key('S', 0, {.ctrlKey = true, .standardKey = platform::StandardKey::Save});
    const auto dialog = std::dynamic_pointer_cast<app::SaveDialog>(app::DialogManager::dialog());
    ASSERT_TRUE(dialog && app::DialogManager::isShowing());
    // The first Tab reaches the width field, where typing replaces the proposed 1600. The second
    // leaves the field, and the height follows: 100 × 400 / 600 = 66.67, so 67.
    stage.key(platform::Keyboard::TAB, platform::Keyboard::TAB);
    stage.type(QStringLiteral("100"));
    stage.key(platform::Keyboard::TAB, platform::Keyboard::TAB);
    EXPECT_EQ(dialog->imageWidth(), 100);
    EXPECT_EQ(dialog->imageHeight(), 67);
    stage.key(platform::Keyboard::ENTER, platform::Keyboard::ENTER);
    EXPECT_EQ(dialog->message()->text(), app::SaveDialog::PROGRESS_MESSAGE);
    // Covers both the wait for the request and the wait for the write.
    stage.advance(2000);

    const QDir images(imagesFolder());
    const QStringList files = images.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QImageReader(images.filePath(files.front()), "png").size(), QSize(100, 67));
}

} // namespace
