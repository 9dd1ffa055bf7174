/*
 * Checks the picture size, quality and location choice that the export dialog offers, by typing
 * into its entries and tapping its buttons. The fixture sets up a stage with a root sprite for
 * DialogManager, open() shows a dialog for a given photo size and counts its EXPORT events, and
 * edit() fills an entry and then leaves it. The tests read the results from the dialog once the
 * entry has lost the focus or Return was pressed, because until then an entry may hold a number
 * out of range.
 */
#include "app/dialogs/ExportDialog.h"

#include "app/lib/dialogs/DialogEvent.h"
#include "app/lib/dialogs/DialogManager.h"
#include "platform/events/Keyboard.h"
#include "platform/events/MouseEvent.h"
#include "platform/raster/Bitmap.h"
#include "support/LabelButtonSupport.h"
#include "support/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using app::DialogManager;
using app::ExportDialog;
using platform::Keyboard;

class ExportDialogTest : public shell::ShellTest {
protected:
    // The root goes on the stage before DialogManager receives it, so the dialogs appear where the
    // test's taps and keys arrive.
    void SetUp() override {
        makeStage(1024, 768);
        root = std::make_shared<platform::Sprite>();
        stage().stage().addChild(root);
        DialogManager::init(root);
    }

    // The connection is kept in the fixture, so it outlasts this call. Opening another dialog
    // replaces it but does not reset the count.
    std::shared_ptr<ExportDialog> open(QSize photo) {
        auto dialog = std::make_shared<ExportDialog>(photo);
        DialogManager::showDialog(app::DialogType(dialog));
        _listening = dialog->connect(ExportDialog::EXPORT, [this](platform::Event&) { ++exports; });
        return dialog;
    }

    // Focuses the entry, clears it, types `text` and moves the focus away.
    void edit(platform::TextField& entry, const QString& text) {
        stage().stage().setFocus(&entry);
        // The caret must stand at the end, because Backspace removes what is before it. From the
        // start of the text nothing would be removed and the loop below would not end.
        entry.setSelection(static_cast<int>(entry.text().size()));
        while (!entry.text().isEmpty())
            stage().key(Keyboard::BACKSPACE, Keyboard::BACKSPACE);
        stage().type(text);
        stage().stage().setFocus(nullptr);
    }

    std::shared_ptr<platform::Sprite> root;
    int exports = 0;

private:
    platform::ListenerConnection _listening;
};

TEST_F(ExportDialogTest, ProposesThePhotosOwnSizeQuality92AndNoLocation) {
    const auto dialog = open({4000, 3000});
    EXPECT_EQ(dialog->pictureSize(), QSize(4000, 3000));
    EXPECT_EQ(dialog->message()->text(), QStringLiteral("Full size: 4000 x 3000"));
    EXPECT_EQ(dialog->quality(), 92);
    EXPECT_FALSE(dialog->keepLocation());
}

// Each case types one side of a 4000 x 3000 photo and expects the other from the ratio: a width of
// 2000 gives 2000 * 3 / 4 = 1500. A width of 8000 is allowed though it exceeds the photo. A width
// of 3 or an empty entry rises to 16 x 12, and a height of 99999 falls to 13377 x 10033.
TEST_F(ExportDialogTest, EitherSideKeepsThePhotosRatioWithNoCapBelowWhatABitmapHolds) {
    const struct {
        bool width;
        const char* typed;
        QSize expected;
    } cases[] = {
        {true, "2000", {2000, 1500}}, {false, "600", {800, 600}},       {true, "8000", {8000, 6000}},
        {true, "3", {16, 12}},        {false, "99999", {13377, 10033}}, {true, "", {16, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto dialog = open({4000, 3000});
        edit(c.width ? *dialog->widthText() : *dialog->heightText(), QString::fromUtf8(c.typed));
        EXPECT_EQ(dialog->pictureSize(), c.expected);
        const QSize size = dialog->pictureSize();
        // Widened before multiplying, so an oversized product cannot overflow int and slip under
        // the limit.
        EXPECT_LE(std::int64_t{size.width()} * size.height(), platform::Bitmap::kMaxPixels);
        DialogManager::removeDialogs();
    }
}

// The long, thin photos test the limit on a side, which a check of the pixel count alone could
// miss. The width must also stay at least 1, since scaling a narrow photo could round it down to
// 0.
TEST_F(ExportDialogTest, TheLargestSizeFitsBothLimitsAtAnyRatio) {
    for (const QSize photo : {QSize(4000, 3000), QSize(100, 20000), QSize(30000, 50), QSize(1, 1)}) {
        SCOPED_TRACE(photo.width());
        const QSize largest = ExportDialog::largestSize(photo);
        EXPECT_LE(largest.width(), platform::Bitmap::kMaxSide);
        EXPECT_LE(largest.height(), platform::Bitmap::kMaxSide);
        EXPECT_LE(std::int64_t{largest.width()} * largest.height(), platform::Bitmap::kMaxPixels);
        EXPECT_GE(largest.width(), 1);
    }
}

// Values out of range move to the nearest end: 0 becomes 1 and 250 becomes 100.
TEST_F(ExportDialogTest, QualityIsHeldFrom1To100AndTheLocationBoxToggles) {
    const auto dialog = open({4000, 3000});
    edit(*dialog->qualityText(), QStringLiteral("0"));
    EXPECT_EQ(dialog->quality(), 1);
    edit(*dialog->qualityText(), QStringLiteral("250"));
    EXPECT_EQ(dialog->quality(), 100);
    stage().tap(dialog->locationButton()->getBounds(nullptr).center().x(),
                dialog->locationButton()->getBounds(nullptr).center().y());
    EXPECT_TRUE(dialog->keepLocation());
    EXPECT_EQ(dialog->locationBox()->currentFrame(), 2);
}

// Typing "x5" after "4000" drops the letter and leaves 40005, which stays in the entry until
// Return brings the size down to the largest allowed. Exporting does not close the dialog, so a
// second Return exports again; Cancel closes it.
TEST_F(ExportDialogTest, ReturnExportsWhereverTheFocusIsAndLettersAreNotTyped) {
    const auto dialog = open({4000, 3000});
    stage().stage().setFocus(dialog->widthText().get());
    stage().key(Keyboard::RIGHT); // the focus selects the whole text; typing goes after it
    stage().type(QStringLiteral("x5"));
    EXPECT_EQ(dialog->widthText()->text(), QStringLiteral("40005"));
    stage().key(Keyboard::ENTER);
    EXPECT_EQ(exports, 1);
    EXPECT_EQ(dialog->pictureSize(), QSize(13377, 10033)); // put right before it was read
    stage().key(Keyboard::ENTER);                          // on the stage, nothing focused
    EXPECT_EQ(exports, 2);
    support::tapLabelButton(stage(), *dialog->buttonRow(), ExportDialog::CANCEL_LABEL);
    EXPECT_FALSE(DialogManager::isShowing());
    stage().key(Keyboard::ENTER); // off the stage it hears nothing
    EXPECT_EQ(exports, 2);
}

} // namespace
