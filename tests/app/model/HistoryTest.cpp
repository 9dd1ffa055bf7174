/*
 * Exercises the undo history of MainModel and its answer to whether there is unsaved painting.
 * Mask snapshots carry the stroke number as their pixel value, so a test can read from any mask
 * which state it shows. The first fixture records the history and mask announcements on the bus;
 * the second also plays the editor, adding the unpainted mask whenever a photo arrives. Entry 0 is
 * normally the photo as opened, and the index points at the entry now shown.
 */
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include "app/events/ModelEvent.h"
#include "app/model/MainModel.h"
#include "platform/framework/EventBus.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace app;
using platform::Bitmap;
using platform::BitmapPtr;

namespace {

// A mask snapshot told apart by its pixel value: 0 is the unpainted mask,
// n the mask after stroke n.
BitmapPtr maskAfter(int stroke) {
    return *Bitmap::createShared(4, 3, true, static_cast<std::uint32_t>(stroke));
}
// Gives -1 for no mask, which no stroke number uses, so a missing mask is told apart from the
// unpainted 0.
int strokeShownBy(const BitmapPtr& mask) {
    return mask ? static_cast<int>(mask->getPixel32(0, 0)) : -1;
}

// Collects the types of history and mask announcements in the order they are raised, for tests to
// compare as a list.
class HistoryTest : public testing::Test {
protected:
    HistoryTest() {
        for (const QString& type : {ModelEvent::HISTORY_CHANGED, ModelEvent::MASK_CHANGED})
            bus.addEventListener(type, [this](platform::Event& event) { announced << event.type(); });
    }
    // A photo arrives (entry 0), then `count` finished strokes.
    void photoAndStrokes(int count) {
        model.addHistory(maskAfter(0));
        for (int stroke = 1; stroke <= count; ++stroke)
            model.addHistory(maskAfter(stroke));
        // Drops the announcements made while preparing, so a test sees only those of its own
        // steps.
        announced.clear();
    }

    // Must stay above the model, which receives it by reference when it is constructed.
    platform::EventBus bus;
    MainModel model{bus};
    QStringList announced;
};

} // namespace

TEST_F(HistoryTest, AfterAPhotoNeitherUndoNorRedo) {
    model.addHistory(maskAfter(0));
    EXPECT_EQ(model.historyIndex(), 0);
    EXPECT_FALSE(model.undoEnabled());
    EXPECT_FALSE(model.redoEnabled());
    EXPECT_EQ(announced, QStringList{"historyChanged"});
}

TEST_F(HistoryTest, TwentyFiveStrokesKeepTwentyOneEntriesAndTwentyUndos) {
    // The photo and 25 strokes make 26 entries. The oldest five, 0 to 4, fall off, which leaves
    // strokes 5 to 25 at indexes 0 to 20.
    photoAndStrokes(25);
    EXPECT_EQ(model.historyList().size(), 21u);
    EXPECT_EQ(model.historyIndex(), 20);
    EXPECT_EQ(strokeShownBy(model.currentMaskData), 25);

    int undos = 0;
    // Counts the steps by asking undoEnabled(), so the loop also shows that the flag turns false
    // exactly at index 0.
    while (model.undoEnabled()) {
        model.previousHistory();
        ++undos;
    }
    EXPECT_EQ(undos, 20);
    EXPECT_EQ(model.historyIndex(), 0);
    EXPECT_EQ(strokeShownBy(model.currentMaskData), 5) << "the unpainted state fell off long ago";
}

TEST_F(HistoryTest, AStrokeAfterUndosDropsTheRedoTail) {
    photoAndStrokes(3);
    model.previousHistory();
    model.previousHistory();
    EXPECT_TRUE(model.redoEnabled());

    // Two undos from index 3 lead to index 1. Adding cuts off strokes 2 and 3 behind it and
    // appends 99, which becomes index 2.
    model.addHistory(maskAfter(99));

    ASSERT_EQ(model.historyList().size(), 3u);
    EXPECT_EQ(strokeShownBy(model.historyList()[0]), 0);
    EXPECT_EQ(strokeShownBy(model.historyList()[1]), 1);
    EXPECT_EQ(strokeShownBy(model.historyList()[2]), 99);
    EXPECT_EQ(model.historyIndex(), 2);
    EXPECT_FALSE(model.redoEnabled());
    EXPECT_TRUE(model.undoEnabled());
}

TEST_F(HistoryTest, UndoAndRedoHandTheCanvasACopyAndAnnounceMaskThenHistory) {
    photoAndStrokes(2);
    support::LogCapture log;

    model.previousHistory();
    // The mask is announced first.
    EXPECT_EQ(announced, (QStringList{"maskChanged", "historyChanged"}));
    EXPECT_EQ(strokeShownBy(model.currentMaskData), 1);
    EXPECT_NE(model.currentMaskData, model.historyList()[1]) << "a copy, not the entry";

    // The canvas draws into what it got; the entry must stay as recorded.
    model.currentMaskData->setPixel32(0, 0, 1234);
    // Going forward and back fetches entry 1 afresh. Had undo handed out the entry itself, 1234
    // would now be read.
    model.nextHistory();
    model.previousHistory();
    EXPECT_EQ(strokeShownBy(model.currentMaskData), 1);

    // The index logged is the one after the move, and the length counts the photo's entry too: 1 +
    // 2 strokes = 3.
    EXPECT_EQ(log.startingWith("["),
              (QStringList{"[PREV] historyIndex: 1, length: 3", "[NEXT] historyIndex: 2, length: 3",
                           "[PREV] historyIndex: 1, length: 3"}));
}

TEST_F(HistoryTest, AddingKeepsTheGivenMaskAsTheCurrentOne) {
    // Undo and redo hand out copies, but a mask being added is already the one in use, so the
    // pointer must stay the same.
    auto mask = maskAfter(7);
    model.addHistory(mask);
    EXPECT_EQ(model.currentMaskData, mask) << "the same bitmap, no copy";
}

TEST_F(HistoryTest, MovesPastEitherEndDoNothingAndAnnounceNothing) {
    photoAndStrokes(1);
    model.nextHistory();
    EXPECT_EQ(model.historyIndex(), 1);
    model.previousHistory();
    model.previousHistory();
    EXPECT_EQ(model.historyIndex(), 0);
    announced.clear();
    // Starts after the moves above, so that their log lines are not counted.
    support::LogCapture log;

    model.previousHistory();
    EXPECT_EQ(model.historyIndex(), 0);
    // From index 0 the first call moves to 1, the last entry; the second finds nothing further.
    model.nextHistory();
    model.nextHistory();
    // Removes the announcements of the one real redo, leaving only the surplus call below to be
    // checked.
    announced.clear();
    model.nextHistory();

    EXPECT_EQ(model.historyIndex(), 1);
    EXPECT_TRUE(announced.isEmpty()) << announced.join(", ").toStdString();
    EXPECT_EQ(log.startingWith("[NEXT]").size(), 1) << "only the one real move logs";
}

TEST_F(HistoryTest, AnEmptyHistoryMovesNowhere) {
    model.nextHistory();
    model.previousHistory();
    // The index of an empty history is -1, so neither direction has an entry to go to.
    EXPECT_EQ(model.historyIndex(), -1);
    EXPECT_TRUE(announced.isEmpty());
}

TEST_F(HistoryTest, AddingNoneEmptiesTheHistoryQuietly) {
    photoAndStrokes(3);
    // Unlike clearHistory(), this also drops the current mask and announces nothing.
    model.addHistory(nullptr);
    EXPECT_TRUE(model.historyList().empty());
    EXPECT_EQ(model.historyIndex(), -1);
    EXPECT_EQ(model.currentMaskData, nullptr);
    EXPECT_TRUE(announced.isEmpty());
}

TEST_F(HistoryTest, ClearingAnnouncesTheEmptyHistoryAndTheNextStrokeIsEntryZero) {
    photoAndStrokes(4);
    model.clearHistory();
    EXPECT_TRUE(model.historyList().empty());
    EXPECT_EQ(model.historyIndex(), -1);
    EXPECT_FALSE(model.undoEnabled());
    EXPECT_FALSE(model.redoEnabled());
    EXPECT_EQ(announced, QStringList{"historyChanged"}) << "no mask moved, only the history";
    EXPECT_EQ(strokeShownBy(model.currentMaskData), 4) << "clearing leaves the current mask";

    // With the history empty, this stroke itself takes index 0, and there is no earlier state to
    // return to.
    model.addHistory(maskAfter(5));
    EXPECT_EQ(model.historyIndex(), 0);
    EXPECT_FALSE(model.undoEnabled()) << "undo first becomes possible after the second stroke";
    model.addHistory(maskAfter(6));
    EXPECT_TRUE(model.undoEnabled());
}

// ---- Unsaved painting ------------------------------------------------------------------------

namespace {

// The model with the editor's part played by a listener: each new photo's
// unpainted mask becomes the first entry, as the editor mediator records it.
class UnsavedPaintingTest : public testing::Test {
protected:
    UnsavedPaintingTest() {
        bus.addEventListener<ModelEvent>(ModelEvent::BITMAP_CHANGED, [this](ModelEvent&) {
            // The announcement also comes when the photo is removed; then there is no working copy
            // and no mask to record.
            if (model.workingData) model.addHistory(maskAfter(0));
        });
    }
    void openPhoto() {
        // Setting a photo does not touch the history. Emptied first, it takes the new unpainted
        // mask as entry 0 and not behind the old photo's strokes.
        model.addHistory(nullptr);
        // Raises BITMAP_CHANGED on the way, so the listener has added the unpainted mask by the
        // time this returns.
        model.setSourceData(*Bitmap::createShared(8, 6, false, 0xFF336699u));
    }
    void strokes(int from, int to) {
        for (int stroke = from; stroke <= to; ++stroke)
            model.addHistory(maskAfter(stroke));
    }

    platform::EventBus bus;
    MainModel model{bus};
};

} // namespace

TEST_F(UnsavedPaintingTest, StrokesAreUnsavedUntilUndoneBackToThePhotoAsOpened) {
    EXPECT_FALSE(model.hasUnsavedPainting()) << "no photo";
    openPhoto();
    EXPECT_FALSE(model.hasUnsavedPainting()) << "a photo just opened";
    strokes(1, 2);
    EXPECT_TRUE(model.hasUnsavedPainting());
    model.previousHistory();
    EXPECT_TRUE(model.hasUnsavedPainting()) << "one stroke is still on";
    // From index 1 to index 0, which here is the unpainted mask.
    model.previousHistory();
    EXPECT_FALSE(model.hasUnsavedPainting()) << "back to the photo as opened";
    model.nextHistory();
    EXPECT_TRUE(model.hasUnsavedPainting()) << "redone";
    openPhoto();
    EXPECT_FALSE(model.hasUnsavedPainting()) << "the next photo starts clean";
}

TEST_F(UnsavedPaintingTest, AfterASaveOnlyTheStrokesAfterItCount) {
    openPhoto();
    strokes(1, 3);
    model.clearHistory(); // what the save does
    EXPECT_FALSE(model.hasUnsavedPainting());
    // This stroke becomes entry 0, yet it counts as unsaved. Index 0 alone therefore does not mean
    // that nothing was painted.
    strokes(4, 4);
    EXPECT_TRUE(model.hasUnsavedPainting());
}

TEST_F(UnsavedPaintingTest, PaintingStaysUnsavedWhenThePhotoAsOpenedFellOffTheHistory) {
    openPhoto();
    // Together with the photo's own entry, this is enough strokes to push the unpainted mask out
    // of the history.
    strokes(1, MainModel::maxHistory + 1);
    while (model.undoEnabled())
        model.previousHistory();
    // The index is 0 again, but the entry there holds paint, so going back as far as possible does
    // not make the picture clean.
    EXPECT_TRUE(model.hasUnsavedPainting()) << "the oldest entry kept holds the first stroke";
}

TEST_F(UnsavedPaintingTest, AMaskPutBackFromTheSettingsFileIsUnsavedPainting) {
    openPhoto();
    // The restored mask is not the photo as opened, even though no stroke was added after it.
    model.restoreHistory(maskAfter(7));
    EXPECT_TRUE(model.hasUnsavedPainting()) << "it was never saved as a picture";
}
