#pragma once

#include "app/lib/components/Slider.h"
#include "app/panels/OptionsPanel.h"
#include "app/view/TopMenu.h"
#include "support/SaveAppTestSupport.h"

#include <QPointF>
#include <QRectF>

#include <gtest/gtest.h>

namespace controls_test {

// The whole app in a window short enough for the options panel's column to
// scroll, a photo loaded and the bars in: for the bars' buttons and the
// panel's controls.
class ControlsTest : public save_test::SaveAppTest {
protected:
    ControlsTest()
        : SaveAppTest(1024, 560) {}

    void SetUp() override {
        loadPhoto(save_test::makePhoto(400, 300));
        stage.advance(1000);
        ASSERT_TRUE(mainView().isMenuOpen());
    }

    QPointF centreOf(const platform::DisplayObject& object) {
        return object.getBounds(&stage.stage()).center();
    }
    app::OptionsPanel& panel() { return *mainView().optionsMenu(); }
    // A tap on the options button, and the panel's slide.
    void openPanel() {
        const QPointF options = centreOf(*mainView().topMenu()->optionsButton());
        stage.tap(options.x(), options.y());
        stage.advance(1000);
        ASSERT_TRUE(mainView().isOptionsOpen());
    }
    // The point of a slider's track at `fraction` of its length.
    QPointF onTrack(const app::Slider& slider, double fraction) {
        const QRectF track = slider.track()->getBounds(&stage.stage());
        return {track.left() + track.width() * fraction, track.center().y()};
    }
};

} // namespace controls_test
