/*
 * Checks that restoreHistory replaces a whole history with one given mask, which becomes the floor
 * that undo cannot pass. The fixture records history and mask announcements from a model on its
 * own bus. The entry keeps the given bitmap while the current mask is a copy, and a null mask is
 * ignored.
 */
#include "support/QtPrinters.h"

#include "app/events/ModelEvent.h"
#include "app/model/MainModel.h"
#include "platform/framework/EventBus.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using app::MainModel;
using app::ModelEvent;
using platform::Bitmap;
using platform::BitmapPtr;

BitmapPtr maskOf(std::uint32_t value) {
    return *Bitmap::createShared(4, 3, true, value);
}

class RestoreHistoryTest : public testing::Test {
protected:
    RestoreHistoryTest() {
        for (const QString& type : {ModelEvent::HISTORY_CHANGED, ModelEvent::MASK_CHANGED})
            bus.addEventListener(type, [this](platform::Event& event) { announced << event.type(); });
    }

    platform::EventBus bus;
    MainModel model{bus};
    QStringList announced;
};

TEST_F(RestoreHistoryTest, ARestoredMaskIsTheOneEntryAndTheCanvasGetsACopyOfIt) {
    // A new photo's empty mask, then three strokes with one undone.
    for (std::uint32_t stroke = 0; stroke <= 3; ++stroke)
        model.addHistory(maskOf(stroke));
    // The index is now 2 of 0 to 3, with steps to undo and to redo. Both being impossible after
    // the restore therefore shows that old entries on either side are gone.
    model.previousHistory();
    announced.clear();

    const BitmapPtr restored = maskOf(0xFFFF1E1Eu);
    model.restoreHistory(restored);
    EXPECT_EQ(model.historyList().size(), 1u);
    EXPECT_EQ(model.historyList().front(), restored);
    EXPECT_EQ(model.historyIndex(), 0);
    EXPECT_FALSE(model.undoEnabled());
    EXPECT_FALSE(model.redoEnabled());
    EXPECT_EQ(announced, (QStringList{"maskChanged", "historyChanged"}));
    ASSERT_TRUE(model.currentMaskData);
    EXPECT_NE(model.currentMaskData, restored) << "the canvas draws into a copy; the entry stays whole";
    EXPECT_EQ(model.currentMaskData->getPixel32(2, 1), 0xFFFF1E1Eu);

    // The next stroke is the first step undo can take back, to the restored mask.
    model.addHistory(maskOf(7));
    EXPECT_TRUE(model.undoEnabled());
    model.previousHistory();
    EXPECT_EQ(model.currentMaskData->getPixel32(0, 0), 0xFFFF1E1Eu);
    EXPECT_FALSE(model.undoEnabled());
}

// Differs from addHistory, where a null mask empties the history: here entries and index stay and
// nobody is told.
TEST_F(RestoreHistoryTest, NoneChangesNothing) {
    model.addHistory(maskOf(0));
    model.addHistory(maskOf(1));
    announced.clear();
    model.restoreHistory(nullptr);
    EXPECT_EQ(model.historyList().size(), 2u);
    EXPECT_EQ(model.historyIndex(), 1);
    EXPECT_TRUE(announced.isEmpty());
}

} // namespace
