/*
 * Checks how a view takes its size, centres a child and passes its size on, together with the
 * sprite helpers that supply test children. A small subclass notes the width and height seen at
 * each layout, which shows both how often a layout ran and whether the size was already stored by
 * then. Centring rests on one halving rule, tested first by itself and then through child
 * positions. Children are plain squares of 10 units, so the positions can be worked out by hand.
 */
#include "app/lib/view/SizableView.h"
#include "app/lib/utils/SpriteUtils.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

using app::SizableView;

struct HalveCase {
    double difference;
    int expected;
};

class HalveTest : public testing::TestWithParam<HalveCase> {};

// The two steps round differently: 11.9 is cut to 11 and shifted to 5, while −3.7 is cut to −3 and
// shifted to −2. Dividing by 2 would give −1 for the latter and place a child one unit off.
TEST_P(HalveTest, CutsToAnIntegerThenShiftsTowardMinusInfinity) {
    EXPECT_EQ(SizableView::halve(GetParam().difference), GetParam().expected);
}

// Values beyond 32 bits stop at the integer limits before the shift, so 1e12 gives 1073741823 and
// −1e12 gives −1073741824. A value that is not a number counts as 0.
INSTANTIATE_TEST_SUITE_P(Differences, HalveTest,
                         testing::Values(HalveCase{10, 5}, HalveCase{11, 5}, HalveCase{11.9, 5},
                                         HalveCase{-1, -1}, HalveCase{-3, -2}, HalveCase{-3.7, -2},
                                         HalveCase{-0.5, 0}, HalveCase{0, 0},
                                         HalveCase{std::numeric_limits<double>::quiet_NaN(), 0},
                                         HalveCase{1e12, std::numeric_limits<std::int32_t>::max() >> 1},
                                         HalveCase{-1e12, std::numeric_limits<std::int32_t>::min() >> 1}));

// A view that records its layouts and exposes the protected helpers.
class RecordingView : public SizableView {
public:
    // Reads the size through the view's getters at the moment of the call, so a layout started too
    // early would record the old values.
    void updateLayout() override { layouts.push_back({viewWidth(), viewHeight()}); }
    using SizableView::centerChild;
    using SizableView::sizeChild;
    std::vector<std::pair<int, int>> layouts;
};

TEST(SizableView, SetSizeStoresBothSidesBeforeTheLayoutRuns) {
    RecordingView view;
    EXPECT_EQ(view.viewWidth(), 0);
    view.setSize(300, 200);
    ASSERT_EQ(view.layouts.size(), 1u);
    // A single entry with both new values: the layout must not run once for the width and again
    // for the height.
    EXPECT_EQ(view.layouts[0], std::make_pair(300, 200));
}

TEST(SizableView, CentresAChildByItsDrawnSizeWithOffsets) {
    RecordingView view;
    view.setSize(101, 50);
    auto child = app::SpriteUtils::getUnderlay(); // 10 × 10
    child->setScale(2);                           // drawn 20 × 20
    view.addChild(child);
    // Uses the scaled size, 20 × 20. With the unscaled 10 the child would land at x = 45 instead
    // of 40.
    view.centerChild(*child);
    EXPECT_EQ(child->x(), 40); // (101 − 20) >> 1
    EXPECT_EQ(child->y(), 15);
    // The offsets are added to the centred position, not to where the child already is, so calling
    // this repeatedly does not make the child drift.
    view.centerChild(*child, 3, -4);
    EXPECT_EQ(child->x(), 43);
    EXPECT_EQ(child->y(), 11);
}

TEST(SizableView, ACentredChildLargerThanTheViewGetsANegativeOffset) {
    RecordingView view;
    view.setSize(10, 10);
    auto child = app::SpriteUtils::getUnderlay();
    child->setScaleX(2.5); // 25 wide
    // The child has not been added to the view; its size alone is enough for centring.
    view.centerChild(*child);
    EXPECT_EQ(child->x(), -8); // −15 >> 1
}

TEST(SizableView, SizeChildSizesOnlySizableChildren) {
    RecordingView view;
    view.setSize(640, 480);
    RecordingView inner;
    view.sizeChild(inner);
    ASSERT_EQ(inner.layouts.size(), 1u);
    EXPECT_EQ(inner.layouts[0], std::make_pair(640, 480));

    auto plain = app::SpriteUtils::getUnderlay();
    view.sizeChild(*plain);
    // A plain sprite keeps its 10 units, where the nested view above took over 640 × 480 and ran
    // its layout once.
    EXPECT_EQ(plain->width(), 10);
}

TEST(SpriteUtils, UnderlayIsATenUnitSquareOfTheGivenColourAndOpacity) {
    const auto underlay = app::SpriteUtils::getUnderlay(0x336699, 0.6);
    EXPECT_EQ(underlay->width(), 10);
    EXPECT_EQ(underlay->height(), 10);
    ASSERT_EQ(underlay->graphics().items().size(), 1u);
    // std::get throws if the fill is of another kind, so this line also checks that the square has
    // a solid fill.
    const auto& fill = std::get<platform::SolidFill>(*underlay->graphics().items()[0].fill);
    EXPECT_EQ(fill.color, 0x336699u);
    EXPECT_DOUBLE_EQ(fill.alpha, 0.6);
}

// A width of 0 is the hard case: a new scale worked out as wanted width over current width would
// divide by zero and the square could never grow again.
TEST(SpriteUtils, StretchingAnUnderlayRecoversFromZero) {
    const auto underlay = app::SpriteUtils::getUnderlay();
    app::SpriteUtils::stretchUnderlay(*underlay, 0, 0);
    EXPECT_EQ(underlay->width(), 0);
    app::SpriteUtils::stretchUnderlay(*underlay, 640, 480);
    EXPECT_EQ(underlay->width(), 640);
    EXPECT_EQ(underlay->height(), 480);
}

TEST(SpriteUtils, ReparentMovesEveryChildInOrder) {
    platform::Sprite source;
    platform::Sprite target;
    // A child already in the target shows that the moved ones are added after it and do not
    // replace it.
    target.addChild(std::make_shared<platform::Sprite>());
    std::vector<platform::DisplayObjectPtr> moved;
    for (int i = 0; i < 3; ++i)
        moved.push_back(source.addChild(std::make_shared<platform::Sprite>()));
    app::SpriteUtils::reparent(source, target);
    EXPECT_EQ(source.numChildren(), 0);
    ASSERT_EQ(target.numChildren(), 4);
    // The target's own child keeps index 0, so moved child i is expected at i + 1. Comparing
    // pointers proves that the same objects were moved, not copies.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(target.getChildAt(i + 1), moved[i]);
}

} // namespace
