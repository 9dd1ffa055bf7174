/*
 * Changes one display object and checks how the change shows in the version counters of the
 * objects around it and in the stage's request for a paint. The fixture puts a filled shape inside
 * a sprite on a headless stage and marks the stage painted, so a test starts with nothing pending.
 * Tests that extend the tree on the stage call markPainted() again, because their own setup asks
 * for a paint as well. Versions are compared only for being different, so no test relies on the
 * size of a step.
 */
#include "support/HeadlessStage.h"

#include "platform/display/BitmapView.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

struct Tracked : ::testing::Test {
    support::HeadlessStage headless;
    std::shared_ptr<Sprite> group = std::make_shared<Sprite>();
    std::shared_ptr<Shape> leaf = std::make_shared<Shape>();

    // Joining the stage must itself ask for a paint. Without markPainted() that request would stay
    // pending, and the later needsPaint() checks would pass for the wrong reason.
    Tracked() {
        leaf->graphics().beginFill(0);
        leaf->graphics().drawRect(0, 0, 10, 10);
        group->addChild(leaf);
        headless.stage().addChild(group);
        EXPECT_TRUE(headless.stage().needsPaint());
        headless.stage().markPainted();
    }
};

struct ChangeCase {
    const char* name;
    std::function<void(Shape&)> change;
    bool changesLeafContent; // false: only the leaf's placement or looks
};

// WithParamInterface is used rather than TestWithParam because Tracked already derives from
// ::testing::Test, and a second copy of that base would make the class ambiguous.
class Changes : public Tracked, public ::testing::WithParamInterface<ChangeCase> {};

} // namespace

TEST_P(Changes, MarkTheLeafItsAncestorsAndTheStage) {
    const auto& c = GetParam();
    const auto leafContent = leaf->contentVersion();
    const auto leafVersion = leaf->version();
    const auto groupContent = group->contentVersion();
    const auto groupVersion = group->version();
    EXPECT_FALSE(headless.stage().needsPaint());

    c.change(*leaf);

    EXPECT_NE(leaf->version(), leafVersion);
    // Compares two truth values: for "X" both sides are false, as only the leaf's version moves;
    // for "Drawing" both are true.
    EXPECT_EQ(leaf->contentVersion() != leafContent, c.changesLeafContent);
    // To the ancestors every change of a descendant is a change of content.
    EXPECT_NE(group->contentVersion(), groupContent);
    EXPECT_NE(group->version(), groupVersion);
    EXPECT_TRUE(headless.stage().needsPaint());
}

// The name doubles as the test's suffix, so it must be unique here and made of characters
// googletest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Changes,
    ::testing::Values(ChangeCase{"X", [](Shape& s) { s.setX(5); }, false},
                      ChangeCase{"Scale", [](Shape& s) { s.setScale(2); }, false},
                      ChangeCase{"Alpha", [](Shape& s) { s.setAlpha(0.5); }, false},
                      ChangeCase{"Visible", [](Shape& s) { s.setVisible(false); }, false},
                      ChangeCase{"Tint", [](Shape& s) { s.setColorTransform(ChannelTransform::tint(0xFF)); },
                                 false},
                      ChangeCase{"Blend", [](Shape& s) { s.setBlendMode(CompositeMode::Erase); }, false},
                      ChangeCase{"Drawing", [](Shape& s) { s.graphics().drawCircle(0, 0, 3); }, true},
                      ChangeCase{"Clear", [](Shape& s) { s.graphics().clear(); }, true},
                      ChangeCase{"Filters",
                                 [](Shape& s) {
                                     s.setFilters({BlurFilter{2, 2, 1}});
                                 },
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tracked, SettingAnUnchangedValueMarksNothing) {
    // These are the values the leaf already has, so a setter that marked without comparing first
    // would fail the one check at the end.
    leaf->setX(0);
    leaf->setAlpha(1);
    leaf->setVisible(true);
    leaf->setFilters({});
    EXPECT_FALSE(headless.stage().needsPaint());
}

TEST_F(Tracked, MovingACachedObjectKeepsItsContent) {
    group->setCacheAsBitmap(true);
    headless.stage().markPainted();
    const auto content = group->contentVersion();
    group->setPosition(40, 40);
    // A move alters where the group is shown, not what it shows. The leaf's move below is the
    // opposite case: mere placement for the leaf, but new content for the group holding it.
    EXPECT_EQ(group->contentVersion(), content);
    EXPECT_TRUE(headless.stage().needsPaint());
    leaf->setX(1);
    EXPECT_NE(group->contentVersion(), content);
}

TEST_F(Tracked, OffStageChangesDoNotAskForAPaint) {
    auto offStage = std::make_shared<Sprite>();
    offStage->graphics().beginFill(0);
    offStage->graphics().drawRect(0, 0, 5, 5);
    EXPECT_FALSE(headless.stage().needsPaint());
    headless.stage().addChild(offStage);
    EXPECT_TRUE(headless.stage().needsPaint());
}

TEST_F(Tracked, PixelsDrawnIntoAShownBitmapAskForAPaint) {
    auto pixels = Bitmap::createShared(4, 4);
    // An assertion that ends the test, because the result is dereferenced in the next statement.
    ASSERT_TRUE(pixels.ok());
    auto view = std::make_shared<BitmapView>(*pixels);
    group->addChild(view);
    headless.stage().markPainted();
    EXPECT_FALSE(headless.stage().needsPaint());
    // Only the bitmap is written to after this, never the view, so a new content version proves
    // that the bitmap's change reached the view showing it.
    const auto content = view->contentVersion();
    (*pixels)->setPixel32(1, 1, 0xFF00FF00);
    EXPECT_TRUE(headless.stage().needsPaint());
    EXPECT_NE(view->contentVersion(), content);
}

TEST_F(Tracked, ChangesOfAMaskReachTheMaskedObject) {
    auto mask = std::make_shared<Shape>();
    mask->graphics().beginFill(0);
    mask->graphics().drawRect(0, 0, 5, 5);
    auto masked = std::make_shared<Sprite>();
    // With no parent of its own, the mask can reach the stage only through the object it masks.
    masked->setMask(mask); // a mask outside the tree
    headless.stage().addChild(masked);
    headless.stage().markPainted();
    const auto maskedVersion = masked->version();
    mask->graphics().drawRect(5, 5, 5, 5);
    EXPECT_NE(masked->version(), maskedVersion);
    EXPECT_TRUE(headless.stage().needsPaint());
}

TEST_F(Tracked, MaskInsideTheMaskedObjectDoesNotLoop) {
    auto mask = std::make_shared<Shape>();
    group->addChild(mask);
    // The group is now both the mask's parent and its masked object, so a change has two routes to
    // it. Following them without a stop would go round forever.
    group->setMask(mask);
    headless.stage().markPainted();
    mask->setX(3); // propagates to group, which the mask masks
    EXPECT_TRUE(headless.stage().needsPaint());
}

TEST_F(Tracked, ReassignedMaskLeavesItsFirstObject) {
    auto mask = std::make_shared<Shape>();
    auto first = std::make_shared<Sprite>();
    auto second = std::make_shared<Sprite>();
    first->setMask(mask);
    second->setMask(mask);
    // A mask serves one object at a time, so the second setMask() also clears the first object's
    // side of the link.
    EXPECT_EQ(first->mask(), nullptr);
    EXPECT_EQ(mask->maskedObject(), second.get());
    // Destroying the masked object must clear the mask's pointer to it, or maskedObject() would
    // return a dangling address.
    second.reset();
    EXPECT_EQ(mask->maskedObject(), nullptr);
}
