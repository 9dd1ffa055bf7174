#include "RenderTestSupport.h"
#include "support/LogCapture.h"

#include "platform/display/BitmapFilter.h"
#include "platform/display/BitmapView.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace platform;
using namespace rendertest;

// A mask may be an ancestor of the object it masks. Every walk that follows
// masks (noticing changed bitmaps, hit testing, drawing) must then end rather
// than go from the mask down to the masked object and back to the mask.

namespace {

// root ─┬─ middle ── inner (masked by `root` or by `middle`)
//       └─ view (a bitmap view, to notice pixels drawn into)
struct MaskAncestor : ::testing::Test {
    std::shared_ptr<Sprite> root = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> middle = std::make_shared<Sprite>();
    std::shared_ptr<Shape> inner = filledRect(0, 0, 20, 20, 0xFFFFFF);
    BitmapPtr pixels = solidBitmap(4, 4, 0xFF0000FFu);
    std::shared_ptr<BitmapView> view = std::make_shared<BitmapView>(pixels);

    MaskAncestor() {
        root->setName("root");
        middle->setName("middle");
        root->addChild(middle);
        middle->addChild(inner);
        view->setPosition(30, 0);
        root->addChild(view);
    }
};

} // namespace

TEST_F(MaskAncestor, ChangedBitmapsAreNoticedUnderAParentlessMaskThatHoldsWhatItMasks) {
    for (const auto& mask : {root, middle}) {
        SCOPED_TRACE(mask->name().toStdString());
        inner->setMask(mask);
        root->syncExternalChanges(); // sees the bitmap as it is
        const auto before = root->contentVersion();
        root->syncExternalChanges();
        EXPECT_EQ(root->contentVersion(), before) << "nothing changed";
        pixels->setPixel32(0, 0, 0xFF00FF00u);
        root->syncExternalChanges();
        EXPECT_NE(root->contentVersion(), before) << "the drawn-into bitmap is noticed";
        inner->setMask(nullptr);
    }
}

TEST_F(MaskAncestor, ALoneMaskedSubtreeWithItsMaskAboveIsSyncedWhole) {
    // Syncing from the masked object's parent reaches the parentless mask above
    // it, and through it the bitmap elsewhere in the mask's tree, once.
    inner->setMask(root);
    middle->syncExternalChanges();
    const auto before = view->contentVersion();
    pixels->setPixel32(1, 1, 0xFF00FF00u);
    middle->syncExternalChanges();
    EXPECT_NE(view->contentVersion(), before);
}

TEST_F(MaskAncestor, HitTestsEndAndTheMaskedObjectDoesNotCountTowardsItsOwnMask) {
    inner->setMask(root);
    // The mask draws the bitmap view at 30..34; the masked object itself is
    // left out of its own mask, so at 10, 10 nothing lets it through.
    EXPECT_FALSE(inner->hitTestPoint(10, 10, true));
    EXPECT_FALSE(root->hitTestPoint(10, 10, true));
    EXPECT_TRUE(root->hitTestPoint(31, 1, true));
    // Placed under the bitmap, the masked object shows there and is hit.
    inner->setX(28);
    EXPECT_TRUE(inner->hitTestPoint(31, 1, true));
    EXPECT_FALSE(inner->hitTestPoint(40, 1, true));
}

TEST_F(MaskAncestor, DrawingAParentlessRootLeavesTheMaskedObjectOutOfItsMask) {
    inner->setMask(root);
    inner->setX(28);                    // over the bitmap view (30..34, 0..4), which the mask draws
    root->setChildIndex(view.get(), 0); // the view below inner
    support::LogCapture log;
    Canvas canvas(40, 20);
#ifndef NDEBUG
    // Only a mistake builds such a tree: a debug build stops at it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(canvas.render(*root), "a mask holds the object it masks");
#else
    canvas.render(*root);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(near(canvas.at(31, 1), 0xFFFFFFFFu));  // inner, inside its mask, over the view
    EXPECT_TRUE(near(canvas.at(29, 1), 0x00000000u));  // inner outside the mask
    EXPECT_TRUE(near(canvas.at(31, 10), 0x00000000u)); // likewise
#endif
}

// Pictures inside pictures (here blurred sprites) beyond any tree the app
// builds: a release build draws the outer ones and says once that it left
// the rest out; a debug build stops.
TEST(PictureNesting, BeyondTheLimitTheRestIsLeftOutWithOneLogLine) {
    auto root = std::make_shared<Sprite>();
    std::vector<std::shared_ptr<Sprite>> chain{root};
    for (int i = 0; i < 60; ++i) {
        auto next = std::make_shared<Sprite>();
        next->setFilters({BlurFilter{1, 1, 1}});
        chain.back()->addChild(next);
        chain.push_back(next);
    }
    chain[1]->addChild(filledRect(0, 0, 8, 8, 0x00FF00));
    chain.back()->addChild(filledRect(8, 0, 8, 8, 0xFF0000));
    support::LogCapture log;
    Canvas canvas(16, 8);
#ifndef NDEBUG
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(canvas.render(*root), "pictures nested too deeply");
#else
    canvas.render(*root);
    canvas.render(*root);
    EXPECT_EQ(log.linesContaining(QStringLiteral("nested too deeply")).size(), 2) << "one line a paint";
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_GT(greenOf(canvas.at(3, 4)), 200); // drawn, 59 pictures deep at most
    EXPECT_EQ(alphaOf(canvas.at(13, 4)), 0);  // 60 deep: left out
#endif
}
