/*
 * Checks the row of five brush icons: which record is chosen, how the tint marks it and when a
 * change is announced. The fixture builds a selector and counts its CHANGED events. Tests choose a
 * brush through setCurrentBrush or by sliding a pointer over the icons on a headless stage, then
 * compare the chosen record, the count and the tints. Brushes are compared by identity, not by
 * shape.
 */
#include "app/panels/BrushSelector.h"
#include "app/assets/Brushes.h"
#include "app/lib/events/ChangeEvent.h"
#include "support/HeadlessStage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using app::BrushSelector;

class BrushSelectorTest : public testing::Test {
protected:
    BrushSelectorTest()
        : selector(std::make_shared<BrushSelector>()) {
        // The event carries neither value, so a listener has to ask the selector for its current
        // brush. The fatal ASSERT leaves just this lambda, after the notice has been counted, and
        // keeps a null pointer from being used below.
        changes = selector->connect(app::ChangeEvent::CHANGED, [this](platform::Event& e) {
            ++notices;
            const auto* change = dynamic_cast<app::ChangeEvent*>(&e);
            ASSERT_TRUE(change);
            EXPECT_FALSE(change->newValue.isValid());
            EXPECT_FALSE(change->oldValue.isValid());
        });
    }

    // How many icons carry each tint, and whether `chosen`'s icon is the blue one.
    void expectTints(const std::shared_ptr<app::Brush>& chosen) {
        // One blue and four white account for all five icons, so an icon left with some other tint
        // fails the count.
        int blue = 0;
        int white = 0;
        for (const auto& brush : selector->brushes()) {
            const platform::ChannelTransform& tint = brush->sprite()->colorTransform();
            if (tint == platform::ChannelTransform::tint(BrushSelector::kSelectedTint)) {
                ++blue;
                EXPECT_EQ(brush, chosen);
            } else if (tint == platform::ChannelTransform::tint(BrushSelector::kTint)) {
                ++white;
            }
        }
        EXPECT_EQ(blue, 1);
        EXPECT_EQ(white, 4);
    }

    std::shared_ptr<BrushSelector> selector;
    platform::ListenerConnection changes;
    int notices = 0;
};

// The static names are expected to hold this selector's own records, with their sprites as its
// children. The tests here read those names after the fixture has built a selector.
TEST_F(BrushSelectorTest, MakesFiveRecordsOnItsIconsInOrderAndChoosesRound) {
    const auto& brushes = selector->brushes();
    ASSERT_EQ(brushes.size(), 5u);
    EXPECT_EQ(brushes[0], BrushSelector::round);
    EXPECT_EQ(brushes[1], BrushSelector::square);
    EXPECT_EQ(brushes[2], BrushSelector::diamond1);
    EXPECT_EQ(brushes[3], BrushSelector::diamond2);
    EXPECT_EQ(brushes[4], BrushSelector::diamond3);
    const char* names[] = {"round", "square", "diamond1", "diamond2", "diamond3"};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(brushes[i]->sprite());
        EXPECT_EQ(brushes[i]->sprite()->name(), QString::fromLatin1(names[i]));
        EXPECT_EQ(brushes[i]->sprite()->parent(), selector.get()) << names[i];
        EXPECT_GT(brushes[i]->width(), 0) << names[i];
    }
    EXPECT_EQ(selector->currentBrush(), BrushSelector::round);
    expectTints(BrushSelector::round);
}

TEST_F(BrushSelectorTest, ChoosingTheChosenBrushRaisesNothing) {
    selector->setCurrentBrush(BrushSelector::round);
    EXPECT_EQ(notices, 0);
}

TEST_F(BrushSelectorTest, ChoosingAnotherOfTheFiveRaisesOneNoticeAndMovesTheTint) {
    selector->setCurrentBrush(BrushSelector::diamond2);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(selector->currentBrush(), BrushSelector::diamond2);
    expectTints(BrushSelector::diamond2);
}

TEST_F(BrushSelectorTest, AForeignRecordChoosesRoundWithOneNotice) {
    selector->setCurrentBrush(BrushSelector::square);
    notices = 0;
    // This brush has the round type but is another object, so it does not match. The fall back
    // from square to round must raise one notice, not one for each half of the change.
    selector->setCurrentBrush(app::Brushes::getBrush(app::Brushes::ROUND, 5));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(selector->currentBrush(), BrushSelector::round);
    expectTints(BrushSelector::round);

    notices = 0;
    // Round is already chosen, yet falling back to it still raises a notice, unlike choosing round
    // directly. A listener that supplied the null thus learns which brush took its place.
    selector->setCurrentBrush(nullptr);
    EXPECT_EQ(notices, 1) << "none is not one of the five either";
    EXPECT_EQ(selector->currentBrush(), BrushSelector::round);
}

TEST_F(BrushSelectorTest, TheTintIsADisplaySettingAndTheArtworkStaysRed) {
    // The artwork itself is drawn in the stroke colour; the tint only changes how the icon shows.
    const auto& graphics =
        std::dynamic_pointer_cast<platform::Sprite>(BrushSelector::round->sprite())->graphics();
    // The items are read from the front below, so there must be at least one. The brush record
    // keeps the sprite alive after the temporary pointer from the cast is gone.
    ASSERT_FALSE(graphics.isEmpty());
    const QColor colour = graphics.items().front().brush().color();
    EXPECT_GT(colour.red(), 200);
    EXPECT_LT(colour.green(), 60);
    EXPECT_LT(colour.blue(), 60);
}

TEST_F(BrushSelectorTest, APointerSlidingAlongTheRowChoosesWhatItPasses) {
    support::HeadlessStage stage;
    stage.stage().addChild(selector);
    const auto centreOf = [](const std::shared_ptr<app::Brush>& brush) {
        return brush->sprite()->getBounds(nullptr).center();
    };
    const QPointF start = centreOf(BrushSelector::round);
    // Pressing on round raises nothing because it is already chosen, so the three notices come
    // from the three moves. The pointer jumps between centres and never stops on diamond2.
    stage.press(start.x(), start.y());
    for (const auto& brush : {BrushSelector::square, BrushSelector::diamond1, BrushSelector::diamond3}) {
        const QPointF at = centreOf(brush);
        stage.move(at.x(), at.y());
        EXPECT_EQ(selector->currentBrush(), brush);
    }
    // Releasing back over round must not choose it: diamond3, the last icon moved over, stays.
    stage.release(start.x(), start.y());
    EXPECT_EQ(notices, 3);
    expectTints(BrushSelector::diamond3);
}

} // namespace
