/*
 * Selects by colour on a made photo and measures the result on the rendered screen as the share of
 * the disc and of the table that shows colour. SetUp loads the photo and waits for its fade; tests
 * then hide the bars before they call coverage, so that nothing lies over the picture. Points of
 * the photo are mapped to the stage through the bounds of the shown bitmap. History is checked in
 * two ways: the list's length shows that a gesture made one entry, and the index shows that undo
 * went back one step.
 */
#include "app/lib/components/Toggle.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/model/MainModel.h"
#include "app/panels/OptionsPanel.h"
#include "app/view/EditView.h"
#include "app/view/MainView.h"
#include "app/view/TopMenu.h"
#include "platform/events/Keyboard.h"
#include "support/DiscOnTableFixture.h"
#include "support/SaveAppTestSupport.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using support::DiscOnTableFixture;

// Zero for a pure grey and larger the stronger the colour: (200, 40, 40) gives 160.
int colourSpread(QRgb pixel) {
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) -
           std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
}

// The shares of the disc and of the table that show their colour on screen.
struct Coverage {
    double disc = 0;
    double table = 0;
};

// The whole app on a headless stage with the made photo of a red disc on a
// brown table opened, grey, with the bars out of the way: the colour
// selection by Shift+click and by the panel's switch, and the keys for the
// whole mask, measured on the rendered screen.
class ColourSelectionEndToEndTest : public save_test::SaveAppTest {
protected:
    void SetUp() override {
        stage.advance(2600);
        loadPhoto(DiscOnTableFixture::make());
        ASSERT_TRUE(model()->workingData);
        // The helpers below use kWidth as the width of the shown picture, so the app must not have
        // scaled the photo down.
        ASSERT_EQ(model()->workingData->width(), DiscOnTableFixture::kWidth)
            << "the fixture is its own working copy";
        stage.advance(600);
        ASSERT_FALSE(canvas().isFading());
    }

    void showBars(bool shown) {
        // F1 switches between the two states, so it is pressed only when the bars are not yet as
        // wanted. The wait that follows covers the slide either way.
        if (mainView().isMenuOpen() != shown) stage.key(platform::Keyboard::F1);
        stage.advance(1500);
        ASSERT_EQ(mainView().isMenuOpen(), shown);
    }
    void hideBars() { showBars(false); }

    QRectF picture() { return canvas().image()->bitmap()->getBounds(nullptr); }
    // A point of the photo on the stage.
    QPointF onStage(double photoX, double photoY) {
        const QRectF shown = picture();
        // One factor serves both axes. With the photo shown at half size, the photo point (60, 60)
        // lies 30 pixels right of and below the picture's corner.
        const double scale = shown.width() / DiscOnTableFixture::kWidth;
        return {shown.x() + photoX * scale, shown.y() + photoY * scale};
    }
    QPointF discCentre() { return onStage(DiscOnTableFixture::kCentreX, DiscOnTableFixture::kCentreY); }

    // Goes straight to the stage's pointer calls so that both the press and the release carry
    // Shift.
    void shiftClick(QPointF at) {
        stage.stage().pointerDown(at.x(), at.y(), {.shiftKey = true});
        stage.stage().pointerUp(at.x(), at.y(), {.shiftKey = true});
    }
    void ctrlKey(std::uint32_t keyCode, bool shift = false,
                 platform::StandardKey standard = platform::StandardKey::None) {
        stage.key(keyCode, 0, {.ctrlKey = true, .shiftKey = shift, .standardKey = standard});
    }
    void revealAll() { ctrlKey('A', false, platform::StandardKey::SelectAll); }
    void undo() { ctrlKey('Z', false, platform::StandardKey::Undo); }
    std::size_t entries() { return model()->historyList().size(); }
    int historyStep() { return model()->historyIndex(); }

    // Screen pixels over the photo, away from the disc's edge by more than the
    // softening reaches: lit when they show at least half the photo's colour there.
    Coverage coverage() {
        const QImage& shot = stage.render();
        const QRectF shown = picture();
        const double toPhoto = DiscOnTableFixture::kWidth / shown.width();
        const double maskToPhoto =
            static_cast<double>(DiscOnTableFixture::kWidth) / canvas().maskData()->width();
        // Works out in mask pixels how far the softening reaches, plus 3 to spare, and turns that
        // into photo pixels. With a hardness of 10 and a mask half as wide as the photo, it is (5
        // + 3) × 2 = 16.
        const double margin = (model()->calculatedHardness / 2.0 + 3) * maskToPhoto;
        int disc = 0, discLit = 0, table = 0, tableLit = 0;
        // Leaves out a pixel on each side, where the picture's edge may be blended with what lies
        // behind it.
        for (int sy = static_cast<int>(shown.top()) + 1; sy < static_cast<int>(shown.bottom()) - 1; ++sy)
            for (int sx = static_cast<int>(shown.left()) + 1; sx < static_cast<int>(shown.right()) - 1;
                 ++sx) {
                // The half takes the middle of the screen pixel, so the sample is not shifted
                // towards the upper left.
                const double px = (sx + 0.5 - shown.x()) * toPhoto;
                const double py = (sy + 0.5 - shown.y()) * toPhoto;
                // Near the edge the mask is only partly open, and such pixels belong clearly to
                // neither side.
                if (DiscOnTableFixture::fromEdge(px, py) < margin) continue;
                const QRgb photo = DiscOnTableFixture::pixel(static_cast<int>(px), static_cast<int>(py));
                // The photo's true colour is computed from the fixture, not read from the screen.
                // The test is strict: where the photo has a spread of 160, the screen needs 81.
                const bool lit = colourSpread(shot.pixel(sx, sy)) * 2 > colourSpread(photo);
                if (DiscOnTableFixture::inDisc(px - 0.5, py - 0.5)) {
                    ++disc;
                    discLit += lit ? 1 : 0;
                } else {
                    ++table;
                    tableLit += lit ? 1 : 0;
                }
            }
        // Guards against a share taken from a few stray pixels, as when the picture is hidden or
        // tiny. EXPECT lets the function go on, so the divisions below keep their own guard
        // against zero.
        EXPECT_GT(disc, 50000);
        EXPECT_GT(table, 100000);
        return {static_cast<double>(discLit) / std::max(disc, 1),
                static_cast<double>(tableLit) / std::max(table, 1)};
    }

    void openPanelAtItsEnd() {
        const QPointF button = mainView().topMenu()->optionsButton()->getBounds(nullptr).center();
        stage.tap(button.x(), button.y());
        stage.advance(600);
        ASSERT_TRUE(mainView().isOptionsOpen());
        app::OptionsPanel& panel = *mainView().optionsMenu();
        // Right of the controls, on the column itself.
        const double besideControls = panel.bg()->getBounds(nullptr).right() - 10;
        // Scrolls until the switch ends at 760 or higher, inside a stage 768 high. The limit of 40
        // turns ends the loop if the panel does not scroll, and the check below then fails.
        for (int turn = 0; turn < 40 && panel.selectColourToggle()->getBounds(nullptr).bottom() > 760; ++turn)
            stage.wheel(besideControls, 400, -3);
        ASSERT_LT(panel.selectColourToggle()->getBounds(nullptr).bottom(), 768) << "the switch is on screen";
    }
    void closePanel() {
        // A tap beside the panel closes it.
        stage.tap(1000, 400);
        stage.advance(600);
        ASSERT_FALSE(mainView().isOptionsOpen());
    }
};

TEST_F(ColourSelectionEndToEndTest, AShiftClickOnTheDiscLightsTheDiscAndNotTheTableAsOneUndoableEntry) {
    hideBars();
    const Coverage before = coverage();
    // Makes sure the colour measured later comes from the selection and was not there before.
    ASSERT_LT(before.disc, 0.01) << "the photo starts grey";
    const std::size_t count = entries();
    const int step = historyStep();

    shiftClick(discCentre());
    EXPECT_EQ(entries(), count + 1) << "one history entry";
    const Coverage selected = coverage();
    std::printf("colour selection: disc %.2f %% lit, table %.2f %% lit\n", selected.disc * 100,
                selected.table * 100);
    EXPECT_GE(selected.disc, 0.95);
    EXPECT_LE(selected.table, 0.03);

    // Saved as the session's mask, as a stroke is.
    stage.advance(5);
    const platform::BitmapPtr mask = savedSessionMask();
    ASSERT_TRUE(mask);
    // The top 8 bits are the alpha, and 255 means fully revealed.
    EXPECT_EQ(mask->getPixel32(mask->width() / 2, mask->height() / 2) >> 24, 255u)
        << "the disc's centre is revealed in the saved session";

    undo();
    // Undo moves the index and keeps the entry for redo, so the step is compared and not the
    // length of the list.
    EXPECT_EQ(historyStep(), step);
    EXPECT_LT(coverage().disc, 0.01) << "one undo step gives the grey disc back";
}

TEST_F(ColourSelectionEndToEndTest, WithTheEraseToolAShiftClickOnTheDiscHidesItAndLeavesTheTableLit) {
    hideBars();
    // Erasing on an empty mask would change nothing to be seen, so the whole photo is revealed
    // first.
    revealAll();
    ASSERT_GE(coverage().disc, 0.99);
    stage.key('E', 'e');
    ASSERT_EQ(canvas().currentTool(), app::ToolTypes::ERASE);
    const std::size_t count = entries();

    shiftClick(discCentre());
    EXPECT_EQ(entries(), count + 1);
    const Coverage erased = coverage();
    EXPECT_LE(erased.disc, 0.03) << "the disc is grey again";
    EXPECT_GE(erased.table, 0.97) << "the table keeps its colour";
}

TEST_F(ColourSelectionEndToEndTest, EachWholeMaskKeyIsOneEntryThatOneUndoTakesBack) {
    hideBars();
    // A case sets up a mask, presses one key and names the shares expected afterwards, disc first
    // and table second.
    struct Case {
        const char* keys;
        std::function<void()> before;
        std::function<void()> press;
        Coverage expected;
    };
    const auto nothing = [] {};
    const auto revealed = [this] { revealAll(); };
    const Case cases[] = {
        {"Ctrl+A reveals all", nothing, revealed, {1, 1}},
        {"Ctrl+Shift+A hides all", revealed, [this] { ctrlKey('A', true); }, {0, 0}},
        {"Ctrl+I on an empty mask reveals all", nothing, [this] { ctrlKey('I'); }, {1, 1}},
        {"Ctrl+I after a disc selection lights the table",
         [this] { shiftClick(discCentre()); },
         [this] { ctrlKey('I'); },
         {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Empties the mask before each case, so none depends on the one before. The counts are
        // taken after the setup, and only the tested key may add to them.
        ctrlKey('A', true);
        c.before();
        const Coverage start = coverage();
        const std::size_t count = entries();
        const int step = historyStep();
        c.press();
        EXPECT_EQ(entries(), count + 1);
        const Coverage after = coverage();
        // The wide tolerance allows for a selection that misses a few pixels. After undo the same
        // mask must return, so the tolerance there is thirty times smaller.
        EXPECT_NEAR(after.disc, c.expected.disc, 0.03);
        EXPECT_NEAR(after.table, c.expected.table, 0.03);
        undo();
        EXPECT_EQ(historyStep(), step);
        const Coverage undone = coverage();
        EXPECT_NEAR(undone.disc, start.disc, 0.001);
        EXPECT_NEAR(undone.table, start.table, 0.001);
    }
}

TEST_F(ColourSelectionEndToEndTest, TheWholeMaskKeysAreHeldBackUnderTheDialogThePanelAndAHeldPointer) {
    // Tries all three keys in one go and expects neither a new entry nor a changed pixel. The mask
    // is copied because the canvas goes on using its own.
    const auto unchanged = [this](const char* what) {
        SCOPED_TRACE(what);
        const std::size_t count = entries();
        const QImage mask = canvas().maskData()->image().copy();
        revealAll();
        ctrlKey('I');
        ctrlKey('A', true);
        EXPECT_EQ(entries(), count);
        EXPECT_EQ(canvas().maskData()->image(), mask);
    };
    // The save dialog.
    ctrlKey('S', false, platform::StandardKey::Save);
    stage.advance(600);
    ASSERT_TRUE(app::DialogManager::isShowing());
    unchanged("under the save dialog");
    // Each obstacle is cleared before the next is set up, so each has to hold the keys back by
    // itself.
    app::DialogManager::removeDialogs();
    stage.advance(600);

    openPanelAtItsEnd();
    unchanged("under the options panel");
    closePanel();

    stage.press(500, 400);
    unchanged("while the pointer is held");
    stage.release(500, 400);

    // And nothing else stands in their way now.
    const std::size_t count = entries();
    // Shows that the key does work once nothing is in the way; without this, a dead shortcut would
    // pass all the checks above.
    revealAll();
    EXPECT_EQ(entries(), count + 1);
}

TEST_F(ColourSelectionEndToEndTest, ThePanelsSwitchMakesTheNextTapASelectionAndThenTurnsOff) {
    openPanelAtItsEnd();
    app::Toggle& toggle = *mainView().optionsMenu()->selectColourToggle();
    ASSERT_FALSE(toggle.isOn());
    const QPointF at = toggle.getBounds(nullptr).center();
    stage.tap(at.x(), at.y());
    EXPECT_TRUE(toggle.isOn());
    // The model must hold the choice, since the panel is closed before the tap that uses it.
    EXPECT_TRUE(model()->selectColourNext());
    closePanel();
    hideBars();

    const std::size_t count = entries();
    const QPointF disc = discCentre();
    // A plain finger tap without Shift, so only the switch can turn it into a selection.
    stage.touchPress(disc.x(), disc.y());
    stage.touchRelease(disc.x(), disc.y());
    EXPECT_EQ(entries(), count + 1) << "the tap selected";
    const Coverage selected = coverage();
    EXPECT_GE(selected.disc, 0.95);
    EXPECT_LE(selected.table, 0.03);
    EXPECT_FALSE(model()->selectColourNext()) << "the switch is for one tap";

    // The next tap, on the table, is a plain tap again: it paints nothing.
    const QPointF table = onStage(60, 60);
    // Keeps the two taps apart in time, as two quick ones could be taken for a double tap.
    stage.advance(400);
    stage.touchPress(table.x(), table.y());
    stage.touchRelease(table.x(), table.y());
    EXPECT_EQ(entries(), count + 1);
    EXPECT_LE(coverage().table, 0.03);

    // The options button sits on the top bar, so the bars must be back before the panel can be
    // opened.
    showBars(true);
    openPanelAtItsEnd();
    EXPECT_FALSE(mainView().optionsMenu()->selectColourToggle()->isOn()) << "the panel shows it off";
}

} // namespace
