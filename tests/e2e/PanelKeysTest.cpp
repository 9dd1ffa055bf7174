#include "app/events/SettingsEvent.h"
#include "app/lib/components/Slider.h"
#include "app/lib/events/WheelLatch.h"
#include "app/model/MainModel.h"
#include "app/panels/OptionsPanel.h"
#include "app/renderers/FilterStrip.h"
#include "app/view/TopMenu.h"
#include "platform/events/Keyboard.h"
#include "support/ControlsTestSupport.h"

#include <QPointF>

#include <gtest/gtest.h>

namespace {

using platform::Keyboard;

// The options panel as desktop panels behave, through the whole app: Escape
// closes it, the wheel stays on the column it started over.
class PanelKeysTest : public controls_test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        saves = bus().connect(app::SettingsEvent::SAVE, [this](platform::Event&) { ++saveCount; });
    }

    platform::ListenerConnection saves;
    int saveCount = 0;
};

TEST_F(PanelKeysTest, EscapeClosesThePanelAsATapBesideItWithTheSettingsSavedIfChanged) {
    // Unchanged: closed, nothing saved.
    openPanel();
    const int before = saveCount;
    stage.key(Keyboard::ESCAPE);
    stage.advance(1000);
    EXPECT_FALSE(mainView().isOptionsOpen());
    EXPECT_EQ(panel().parent(), nullptr);
    EXPECT_TRUE(mainView().isMenuOpen()) << "the bars come back";
    EXPECT_EQ(saveCount, before);

    // Changed: closed and saved once.
    openPanel();
    const QPointF at = onTrack(*panel().hardnessSlider(), 0.9);
    stage.press(at.x(), at.y());
    stage.frames(2);
    stage.release(at.x(), at.y());
    stage.key(Keyboard::ESCAPE);
    stage.advance(1000);
    EXPECT_FALSE(mainView().isOptionsOpen());
    EXPECT_EQ(saveCount, before + 1);

    // Held back while the pointer is held.
    openPanel();
    stage.press(at.x(), at.y());
    stage.key(Keyboard::ESCAPE);
    stage.release(at.x(), at.y());
    stage.advance(1000);
    EXPECT_TRUE(mainView().isOptionsOpen());
}

TEST_F(PanelKeysTest, TheWheelStaysOnTheColumnItStartedOverWhenTheStripSlidesUnderThePointer) {
    openPanel();
    auto& column = panel().scrollPane();
    auto& strip = *panel().filterSelector();
    // Just above the strip, over its first thumbnail.
    const QRectF stripBounds = strip.getBounds(&stage.stage());
    const QPointF at(stripBounds.left() + 100, stripBounds.top() - 15);
    ASSERT_FALSE(
        strip.contains(dynamic_cast<platform::DisplayObject*>(stage.stage().targetAt(at.x(), at.y()).get())));
    const double stripBefore = strip.scroller().scrollPosition();
    for (int i = 0; i < 6; ++i) {
        stage.wheel(at.x(), at.y(), -1);
        stage.advance(50);
    }
    EXPECT_TRUE(
        strip.contains(dynamic_cast<platform::DisplayObject*>(stage.stage().targetAt(at.x(), at.y()).get())))
        << "the strip has slid under the pointer";
    EXPECT_DOUBLE_EQ(column.verticalScrollPosition(), 6 * 20.0);
    EXPECT_DOUBLE_EQ(strip.scroller().scrollPosition(), stripBefore);

    // Once the wheel has stopped, a new turn over the strip scrolls the strip.
    const double columnAt = column.verticalScrollPosition();
    stage.advance(app::WheelLatch<int>::kQuietMs + 1);
    stage.wheel(at.x(), at.y(), -1);
    EXPECT_DOUBLE_EQ(column.verticalScrollPosition(), columnAt);
    EXPECT_NE(strip.scroller().scrollPosition(), stripBefore);
}

} // namespace
