#include "app/controller/SaveImageCommand.h"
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
#include "platform/events/Keyboard.h"
#include "support/LabelButtonSupport.h"
#include "support/SaveAppTestSupport.h"

#include <QColor>
#include <QDir>
#include <QImageReader>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

int greySpread(QRgb pixel) {
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) -
           std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
}

QPointF centreOf(const platform::DisplayObject& object) {
    return object.getBounds(nullptr).center();
}

// The whole app on a headless stage, on its first run, from the help to a
// picture on the desktop and the review prompt.
class SavePictureTest : public save_test::SaveAppTest {
protected:
    SavePictureTest()
        : SaveAppTest(1024, 768, Help::Leave) {}
};

TEST_F(SavePictureTest, APaintedStrokeIsSavedAsAPngAtTheChosenSizeAndThePromptFollows) {
    ASSERT_TRUE(storage.isValid() && desktop.isValid());
    // Close the help: the sample photo (600 × 400) loads and fades to grey.
    ASSERT_TRUE(app::DialogManager::isShowing());
    const QPointF help = centreOf(*app::DialogManager::dialog());
    stage.tap(help.x(), help.y());
    stage.advance(2200);
    ASSERT_TRUE(model()->sourceData());
    ASSERT_EQ(model()->sourceData()->rect().size(), QSize(600, 400));
    ASSERT_FALSE(canvas().isFading());

    // One stroke across the middle.
    const double strokeY = 384;
    stage.drag(QPointF(300, strokeY), QPointF(720, strokeY), 30);
    ASSERT_EQ(model()->historyList().size(), 2u);
    const QRectF picture = canvas().image()->bitmap()->getBounds(nullptr);

    // The action bar's save button opens the dialog with the proposal.
    const QPointF saveButton = centreOf(*huvela->view()->saveMenu()->saveButton());
    stage.tap(saveButton.x(), saveButton.y());
    const auto dialog = std::dynamic_pointer_cast<app::SaveDialog>(app::DialogManager::dialog());
    ASSERT_TRUE(dialog);
    stage.frames(1);
    EXPECT_EQ(dialog->imageWidth(), 1600);
    EXPECT_EQ(dialog->imageHeight(), 1067);

    // "Save": the progress notice, then the request a second later, the
    // render, and a second after it the write.
    const auto* save = support::findLabelButton(*dialog->buttonRow(), QStringLiteral("Save"));
    ASSERT_TRUE(save);
    const QPointF press = centreOf(*save->button());
    stage.tap(press.x(), press.y());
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
    const QImage output = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(output.size(), QSize(1600, 1067));

    // Coloured under the stroke, grey beside it.
    const auto toOutput = [&](double x, double y) {
        return QPoint(static_cast<int>((x - picture.left()) * 1600 / picture.width()),
                      static_cast<int>((y - picture.top()) * 1067 / picture.height()));
    };
    int colourful = 0;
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
    stage.key(platform::Keyboard::TAB, platform::Keyboard::TAB);
    stage.type(QStringLiteral("100"));
    stage.key(platform::Keyboard::TAB, platform::Keyboard::TAB);
    EXPECT_EQ(dialog->imageWidth(), 100);
    EXPECT_EQ(dialog->imageHeight(), 67);
    stage.key(platform::Keyboard::ENTER, platform::Keyboard::ENTER);
    EXPECT_EQ(dialog->message()->text(), app::SaveDialog::PROGRESS_MESSAGE);
    stage.advance(2000);

    const QDir images(imagesFolder());
    const QStringList files = images.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QImageReader(images.filePath(files.front()), "png").size(), QSize(100, 67));
}

} // namespace
