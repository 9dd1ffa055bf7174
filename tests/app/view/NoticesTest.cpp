/*
 * Tests the small notices one by one, without the main view: the toaster, the loading overlay, the
 * tap animation and the welcome picture. The toaster tests run along a clock counted from the
 * start of the test and check opacity and attachment at moments on either side of each change. The
 * others check geometry, frame counts and which object a press would hit. Those are the properties
 * the main view builds on when it scales, centres and stacks these notices.
 */
#include "app/lib/components/Toaster.h"
#include "app/view/ClickAnimation.h"
#include "app/view/LoadingOverlay.h"
#include "app/view/WelcomeView.h"
#include "platform/assets/SvgAsset.h"
#include "support/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

class ToasterTest : public shell::ShellTest {
protected:
    void SetUp() override {
        makeStage(800, 600);
        toaster = std::make_shared<app::Toaster>();
        // The toast is placed by the toaster's own size, so this has to match the stage for the
        // positions below to hold.
        toaster->setSize(800, 600);
        stage().stage().addChild(toaster);
    }
    double alpha() const { return toaster->toastMessage()->alpha(); }
    // A toast that has run its course is taken off the toaster, so attachment tells "gone" from
    // "transparent".
    bool attached() const { return toaster->toastMessage()->parent() == toaster.get(); }
    // Moves the clock to `ms` after the test began, frame by frame.
    void at(double ms) { stage().advance(ms - stage().clock().now()); }

    std::shared_ptr<app::Toaster> toaster;
};

// The display time runs from the call and includes the fade-in. With 1.5 s the toast is about half
// in at 125 ms, full by 260 ms, starts to fade at 1500 ms and is gone by 2000 ms. The wide 0.2 to
// 0.8 bounds leave room for frame steps and easing.
TEST_F(ToasterTest, FadesInStaysItsTimeAndFadesOut) {
    toaster->show(QStringLiteral("Orientation Lock: ON"), 1.5);
    EXPECT_TRUE(attached());
    EXPECT_DOUBLE_EQ(alpha(), 0);
    at(125);
    EXPECT_GT(alpha(), 0.2);
    EXPECT_LT(alpha(), 0.8);
    at(260);
    EXPECT_DOUBLE_EQ(alpha(), 1);
    at(1490);
    EXPECT_DOUBLE_EQ(alpha(), 1) << "shown for 1.5 s from the call";
    at(1750);
    EXPECT_GT(alpha(), 0.2);
    EXPECT_LT(alpha(), 0.8);
    EXPECT_TRUE(attached());
    at(2050);
    EXPECT_FALSE(attached()) << "gone 0.5 s after the fade-out began";
}

TEST_F(ToasterTest, ByDefaultALineStaysThreeSecondsAndEachFurtherLineHalfASecondMore) {
    toaster->show(QStringLiteral("One line"));
    EXPECT_DOUBLE_EQ(toaster->displayTimeMs(), 3000);
    // Three lines give 3000 + 2 × 500 = 4000 ms. The call replaces the first toast, whose own 3000
    // ms must not end this one: at 3990 ms it is still fully opaque.
    toaster->show(QStringLiteral("First line\nSecond line\nThird line"));
    EXPECT_DOUBLE_EQ(toaster->displayTimeMs(), 4000);
    at(3990);
    EXPECT_DOUBLE_EQ(alpha(), 1);
    // The fade-out ends at 4000 + 500 = 4500 ms.
    at(4600);
    EXPECT_FALSE(attached());
}

TEST_F(ToasterTest, TheBackgroundGrowsWithTheTextAndTheToastSitsCentredAboveTheBottom) {
    toaster->show(QStringLiteral("One line"));
    const double oneLine = toaster->background()->height();
    const double oneLineText = toaster->messageText()->height();
    toaster->show(QStringLiteral("First line\nSecond line"));
    // Comparing two toasts shows that the growth is one to one, but the fixed 5 cancels out of the
    // difference. The check against the asset's own heights further down covers it.
    EXPECT_NEAR(toaster->background()->height() - oneLine, toaster->messageText()->height() - oneLineText,
                1e-9);
    // Against the heights the asset draws: the background grows by the text's
    // growth, plus 5.
    const auto drawn = platform::SvgAsset::load(app::Toaster::kAsset)->instantiate();
    const auto drawnText = drawn.textField(QStringLiteral("messageText"));
    // Has to match the sizing of the toaster's field, or the measured text height would not be
    // comparable.
    drawnText->setAutoSize(platform::TextFieldAutoSize::Center);
    // Both drawn heights are cut to whole numbers before the sum, so a fraction in the asset does
    // not count.
    const auto initBgHeight = static_cast<std::int32_t>(drawn.sprite(QStringLiteral("bg"))->height());
    const auto initTextHeight = static_cast<std::int32_t>(drawnText->height());
    EXPECT_NEAR(toaster->background()->height(),
                initBgHeight + (toaster->messageText()->height() - initTextHeight) + 5, 1e-9);
    EXPECT_DOUBLE_EQ(toaster->messageText()->x(), 15);
    // The text starts 15 in and is 20 narrower than the background, so it ends 5 short of the
    // right edge if the background starts at 0.
    EXPECT_DOUBLE_EQ(toaster->messageText()->width(), toaster->background()->width() - 20);
    const auto& toast = toaster->toastMessage();
    EXPECT_EQ(toast->x(), app::SizableView::halve(800 - toast->width()));
    // The toast's lower edge stays 10 above the bottom of the 600-high view, however tall the
    // toast is.
    EXPECT_DOUBLE_EQ(toast->y() + toast->height(), 590);
    EXPECT_EQ(toaster->messageText()->text(), QStringLiteral("First line\nSecond line"));
}

TEST_F(ToasterTest, ALongMessageWrapsInsideTheToast) {
    toaster->show(QStringLiteral("A message long enough to need more than one line inside the toast"));
    // Wrapping has to come from the field's width, as the message holds no line break. The right
    // edges are compared in the toast's own coordinates.
    EXPECT_GT(toaster->messageText()->numLines(), 1);
    EXPECT_LE(toaster->messageText()->getBounds(toaster->toastMessage().get()).right(),
              toaster->background()->getBounds(toaster->toastMessage().get()).right());
}

TEST_F(ToasterTest, ASecondToastDuringTheFadeOutComesBackWithAFreshTime) {
    toaster->show(QStringLiteral("First"), 1.5);
    at(1750); // fading out
    const double fading = alpha();
    ASSERT_LT(fading, 1);
    // Called at 1750 ms, halfway through the first fade-out, so the new 1.5 s end at 3250 ms and
    // the toast is gone by 3750 ms. The checks at 3240 and 3800 ms lie on either side of that.
    toaster->show(QStringLiteral("Second"), 1.5);
    at(1800);
    EXPECT_GT(alpha(), fading) << "fades in again from where it stood";
    // The first fade-out would have ended at 2000 ms. If its end were still pending, it would
    // detach the second toast by now.
    at(2100);
    EXPECT_DOUBLE_EQ(alpha(), 1);
    EXPECT_TRUE(attached()) << "the first fade-out's end does not detach it";
    EXPECT_EQ(toaster->messageText()->text(), QStringLiteral("Second"));
    at(3240);
    EXPECT_DOUBLE_EQ(alpha(), 1);
    at(3800);
    EXPECT_FALSE(attached());
}

TEST_F(ToasterTest, HidingAToastThatIsNotShownDoesNothing) {
    // Nothing was ever shown, so hiding must not start a fade that attaches the toast.
    toaster->hide();
    EXPECT_FALSE(attached());
    EXPECT_DOUBLE_EQ(alpha(), 0);
}

TEST_F(ToasterTest, TapsGoThroughTheToast) {
    toaster->show(QStringLiteral("Orientation Lock: ON"), 1.5);
    // The toast is fully visible by now, so being transparent to taps does not depend on its
    // opacity.
    at(300);
    const QRectF toast = toaster->toastMessage()->getBounds(nullptr);
    EXPECT_EQ(stage().stage().targetAt(toast.center().x(), toast.center().y()).get(), &stage().stage());
}

using LoadingOverlayTest = shell::ShellTest;

TEST_F(LoadingOverlayTest, TheBackdropCoversTheWholeViewAtEveryScaleAndTheTextStaysCentred) {
    makeStage(480, 320);
    for (const double scale : {0.85, 1.0, 1.61875}) {
        auto overlay = std::make_shared<app::LoadingOverlay>();
        overlay->setText(QStringLiteral("Opening image..."));
        overlay->setScale(scale);
        // Rounding up is what makes the backdrop reach the edges. At scale 1.61875, 480 / scale =
        // 296.5 gives 297, which covers 480.8 pixels; 296 would stop at 479.2.
        overlay->setSize(static_cast<int>(std::ceil(480 / scale)), static_cast<int>(std::ceil(320 / scale)));
        stage().stage().addChild(overlay);
        const QRectF covered = overlay->getBounds(nullptr);
        EXPECT_LE(covered.left(), 0) << scale;
        EXPECT_LE(covered.top(), 0) << scale;
        EXPECT_GE(covered.right(), 480) << scale;
        EXPECT_GE(covered.bottom(), 320) << scale;
        const auto& field = overlay->textField();
        // The position is in the overlay's layout units, not in pixels. The text was set before
        // the size, so `setSize` has to centre it again.
        EXPECT_EQ(field->x(), app::SizableView::halve(overlay->viewWidth() - field->textWidth())) << scale;
        EXPECT_EQ(field->y(), app::SizableView::halve(overlay->viewHeight() - field->textHeight())) << scale;
        // Each scale gets a fresh overlay, and the old one leaves so that the stage holds one at a
        // time.
        stage().stage().removeChild(overlay.get());
    }
}

TEST_F(LoadingOverlayTest, AnEmptyTextKeepsThePreviousOne) {
    makeStage(800, 600);
    app::LoadingOverlay overlay;
    overlay.setSize(800, 600);
    overlay.setText(QStringLiteral("Opening image..."));
    const double x = overlay.textField()->x();
    // An empty text leaves both the words and their position alone. The main view's loader shows
    // the same behaviour when it is shown again without a text.
    overlay.setText(QString());
    EXPECT_EQ(overlay.textField()->text(), QStringLiteral("Opening image..."));
    EXPECT_EQ(overlay.textField()->x(), x);
    const auto& format = overlay.textField()->textFormat();
    EXPECT_EQ(format.color, 0xFFFFFFu);
    EXPECT_TRUE(format.bold);
    EXPECT_EQ(format.size, 12);
}

TEST_F(LoadingOverlayTest, TheBackdropIsNearlyBlackAndTakesPresses) {
    makeStage(400, 300);
    auto overlay = std::make_shared<app::LoadingOverlay>();
    overlay->setSize(400, 300);
    overlay->setText(QStringLiteral("Opening image..."));
    stage().stage().addChild(overlay);
    const QImage& picture = stage().render();
    // The corner lies away from the centred text, so this pixel shows the backdrop itself.
    const QColor corner = picture.pixelColor(5, 5);
    EXPECT_LE(corner.red(), 2);
    // The overlay is the target, so a press there does not land on what lies beneath.
    EXPECT_EQ(stage().stage().targetAt(5, 5), overlay);
}

using ClickAnimationTest = shell::ShellTest;

TEST_F(ClickAnimationTest, PlaysAtLeastFifteenFramesThenLeaves) {
    makeStage(400, 300);
    auto animation = std::make_shared<app::ClickAnimation>();
    // The drawing may have more than 15 frames; playback ends at the fifteenth regardless.
    EXPECT_GE(animation->animation()->totalFrames(), 15);
    stage().stage().addChild(animation);
    // The animation starts on frame 1, so 13 steps bring it to frame 14, still attached. The next
    // step reaches frame 15, where it stops and removes itself.
    stage().frames(13);
    EXPECT_EQ(animation->parent(), &stage().stage());
    EXPECT_EQ(animation->animation()->currentFrame(), 14);
    stage().frames(1);
    EXPECT_FALSE(animation->parent());
    EXPECT_FALSE(animation->animation()->isPlaying());
    EXPECT_EQ(animation->animation()->currentFrame(), 15);
}

TEST_F(ClickAnimationTest, ItsOriginIsTheTapPoint) {
    makeStage(400, 300);
    app::ClickAnimation animation;
    // Measured in the animation's own coordinates. With the drawing centred on the origin, placing
    // it at the pointer's position needs no offset.
    const QRectF drawn = animation.getBounds(&animation);
    EXPECT_NEAR(drawn.center().x(), 0, 1);
    EXPECT_NEAR(drawn.center().y(), 0, 1);
}

using WelcomeViewTest = shell::ShellTest;

TEST_F(WelcomeViewTest, HoldsItsPictureOnTheFirstFrameWithTheDrawingAtTheOrigin) {
    makeStage(800, 600);
    app::WelcomeView welcome;
    EXPECT_EQ(welcome.picture()->currentFrame(), 1);
    stage().frames(3);
    EXPECT_EQ(welcome.picture()->currentFrame(), 1);
    const QRectF drawn = welcome.getBounds(&welcome);
    EXPECT_GT(drawn.width(), 100);
    // The drawing must not reach left of or above the origin: the main view centres the welcome
    // view from its width and height alone, so such an overhang would shift it.
    EXPECT_GE(drawn.left(), 0);
    EXPECT_GE(drawn.top(), 0);
}

} // namespace
