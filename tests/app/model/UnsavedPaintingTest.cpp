/*
 * Checks when the model reports painting that has not been saved. A real event bus and model run
 * with a listener that records an unpainted mask for each new photo, so every test starts from a
 * known first history entry. Tests then add, undo, redo, clear or restore entries and ask the
 * model again after each step.
 */
#include "app/events/ModelEvent.h"
#include "app/model/MainModel.h"
#include "platform/framework/EventBus.h"

#include <gtest/gtest.h>

using namespace app;
using platform::Bitmap;
using platform::BitmapPtr;

namespace {

// A mask snapshot told apart by its pixel value: 0 unpainted, n after stroke n.
BitmapPtr maskAfter(int stroke) {
    return *Bitmap::createShared(4, 3, true, static_cast<std::uint32_t>(stroke));
}

// The model with the editor's part played by a listener: each new photo's
// unpainted mask becomes the first entry, as the editor mediator records it.
class UnsavedPaintingTest : public testing::Test {
protected:
    UnsavedPaintingTest() {
        // The guard skips a bitmap change that leaves the model without working data, so no mask
        // is recorded when there is no photo.
        bus.addEventListener<ModelEvent>(ModelEvent::BITMAP_CHANGED, [this](ModelEvent&) {
            if (model.workingData) model.addHistory(maskAfter(0));
        });
    }
    // The null entry goes in before the source data, so the unpainted mask recorded by the
    // listener comes after it.
    void openPhoto() {
        model.addHistory(nullptr);
        model.setSourceData(*Bitmap::createShared(8, 6, false, 0xFF336699u));
    }
    void strokes(int from, int to) {
        for (int stroke = from; stroke <= to; ++stroke)
            model.addHistory(maskAfter(stroke));
    }

    // Declared before the model, which takes a reference to it: members are built in this order
    // and destroyed in reverse.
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
    // With masks 0, 1 and 2 recorded, the first undo lands on 1, still painted, and the second on
    // 0, the photo as opened.
    model.previousHistory();
    EXPECT_TRUE(model.hasUnsavedPainting()) << "one stroke is still on";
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
    strokes(4, 4);
    EXPECT_TRUE(model.hasUnsavedPainting());
}

TEST_F(UnsavedPaintingTest, PaintingStaysUnsavedWhenThePhotoAsOpenedFellOffTheHistory) {
    openPhoto();
    // Enough strokes to push the unpainted mask out of the bounded history, so undoing as far as
    // possible can no longer reach it.
    strokes(1, MainModel::maxHistory + 1);
    while (model.undoEnabled())
        model.previousHistory();
    EXPECT_TRUE(model.hasUnsavedPainting()) << "the oldest entry kept holds the first stroke";
}

TEST_F(UnsavedPaintingTest, AMaskPutBackFromTheSettingsFileIsUnsavedPainting) {
    openPhoto();
    // No stroke is added here: the restored mask alone must count as unsaved.
    model.restoreHistory(maskAfter(7));
    EXPECT_TRUE(model.hasUnsavedPainting()) << "it was never saved as a picture";
}
