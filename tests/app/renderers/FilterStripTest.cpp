/*
 * Puts a strip of filter thumbnails on a headless stage and drives it with pictures, filter names,
 * taps, drags and wheel turns. The fixture wires up one 400-wide strip and collects each reported
 * name, so a test can tell a silent change of selection from a reported one. Giving the strip a
 * picture builds its row. Most checks then read the thumbnails, their mark and the scroller, and
 * address thumbnails by their place in the filter list. Time moves only through the stage, which
 * matters because a pick is reported after the tap and not during it.
 */
#include "app/renderers/FilterStrip.h"

#include "app/data/FilterTypes.h"
#include "app/lib/components/Image.h"
#include "app/lib/events/ChangeEvent.h"
#include "app/lib/utils/ImageProcessing.h"
#include "platform/events/MouseEvent.h"
#include "support/EditorTestSupport.h"
#include "support/HeadlessStage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <variant>

namespace {

using app::FilterStrip;
using app::FilterTypes;
using editor_test::makeBitmap;
using editor_test::makePhoto;

constexpr int kStripWidth = 400;
// Half of the 110-unit frame height below the content's top, so wheel turns land in the middle of
// the row.
constexpr double kRowY = FilterStrip::kContentTop + 55;

// The mark of the selected thumbnail is a single white inner glow. Any second filter, or a filter
// of another kind, counts as not marked. The size is checked first because front() needs a
// non-empty list.
bool marked(const app::Image& thumbnail) {
    if (thumbnail.filters().size() != 1) return false;
    const auto* glow = std::get_if<platform::Shadow>(&thumbnail.filters().front());
    return glow && glow->distance == 0 && glow->inner && glow->color == 0xFFFFFF && glow->alpha == 1 &&
           glow->blurX == 5 && glow->blurY == 5 && glow->strength == 3 && glow->quality == 3;
}

// The strip as the options panel makes it, 400 wide, on a headless stage.
class FilterStripTest : public testing::Test {
protected:
    FilterStripTest()
        : strip(std::make_shared<FilterStrip>()) {
        stage.stage().addChild(strip);
        strip->setImageSize(140, 110);
        // The height of 500 is offered but not taken: the strip stays 135 high, as the first test
        // checks.
        strip->setSize(kStripWidth, 500);
        // The connection is kept in a member, and the listener writes to this fixture's list, so
        // picked holds every report in order.
        changes = strip->connect<app::ChangeEvent>(app::ChangeEvent::CHANGED, [this](app::ChangeEvent& e) {
            picked.push_back(e.newValue.toString());
            EXPECT_FALSE(e.oldValue.isValid());
        });
    }

    // The strip gets a plain pointer, and this function lets go of its own hold on the picture
    // when it returns. Tests look only at the thumbnails afterwards.
    void give(int width, int height) {
        const auto picture = makePhoto(width, height);
        strip->setSource(picture.get());
    }
    int markedCount() const {
        int count = 0;
        for (const auto& thumbnail : strip->thumbnails())
            count += marked(*thumbnail) ? 1 : 0;
        return count;
    }
    // The centre of thumbnail i on the stage, as the row is scrolled now.
    QPointF centreOf(int i) const {
        const auto& thumbnail = *strip->thumbnails().at(static_cast<std::size_t>(i));
        // Half of the 140 by 110 frame. A wider thumbnail, such as 146, has its true middle at 73,
        // but the point still lies well inside it.
        return thumbnail.localToGlobal(QPointF(70, 55));
    }

    // Declared before the strip, so it is constructed first and destroyed last.
    support::HeadlessStage stage;
    std::shared_ptr<FilterStrip> strip;
    platform::ListenerConnection changes;
    QStringList picked;
};

TEST_F(FilterStripTest, ShowsTheTwelveFiltersInOrderUnderItsTitle) {
    EXPECT_EQ(strip->titleText()->text(), "Background Filters");
    give(800, 600);
    const auto& names = FilterStrip::effectsList();
    // The order is part of the contract: other tests rely on 1 being Sepia, 2 and 3 the vintages,
    // 4 and 5 the vignettes and 8 Dark Pop.
    const QStringList expected{"Normal",   "Sepia",           "Vintage",        "Vintage Strong",
                               "Vignette", "Vignette Strong", "Low Saturation", "Green Pop",
                               "Dark Pop", "Yellow Pop",      "Deep Blue",      "Deep Purple"};
    // These two stop the test on a wrong count, because the loop below indexes both lists up to
    // 11.
    ASSERT_EQ(strip->thumbnails().size(), 12u);
    ASSERT_EQ(strip->labels().size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(names[static_cast<std::size_t>(i)], expected[i]);
        const auto& label = *strip->labels()[static_cast<std::size_t>(i)];
        const auto& thumbnail = *strip->thumbnails()[static_cast<std::size_t>(i)];
        EXPECT_EQ(label.text(), expected[i]);
        // Starting 10 in and running 130 wide, the label ends at 140, the width of the frame.
        EXPECT_DOUBLE_EQ(label.x(), thumbnail.x() + 10);
        EXPECT_DOUBLE_EQ(label.y(), 10);
        EXPECT_DOUBLE_EQ(label.width(), 130);
        // The label lies over its thumbnail, so it must not take the mouse for itself.
        EXPECT_FALSE(label.mouseEnabled());
        EXPECT_EQ(label.textFormat().font, "Arial");
        EXPECT_EQ(label.textFormat().size, 14);
        EXPECT_TRUE(label.textFormat().bold);
        EXPECT_EQ(label.textFormat().color, 0xFFFFFFu);
        ASSERT_EQ(label.filters().size(), 1u);
        const auto* shadow = std::get_if<platform::Shadow>(&label.filters().front());
        ASSERT_TRUE(shadow);
        EXPECT_EQ(shadow->distance, 4);
        EXPECT_EQ(shadow->angle, 45);
        EXPECT_EQ(shadow->color, 0x000000u);
        EXPECT_EQ(shadow->blurX, 4);
        EXPECT_EQ(shadow->blurY, 4);
        EXPECT_EQ(shadow->strength, 1);
    }
    EXPECT_DOUBLE_EQ(strip->content()->y(), 25);
    // The content's top at 25 plus the 110 of a 4:3 thumbnail.
    EXPECT_DOUBLE_EQ(strip->height(), 135);
    EXPECT_EQ(strip->scroller().viewport(), QRectF(0, 0, kStripWidth, 135));
}

// A picture's size and the thumbnail size expected from it in a frame of 140 by 110.
struct ThumbnailCase {
    int pictureWidth;
    int pictureHeight;
    int thumbnailWidth;
    int thumbnailHeight;
};

class ThumbnailSizeTest : public FilterStripTest, public testing::WithParamInterface<ThumbnailCase> {};

TEST_P(ThumbnailSizeTest, CoverTheFrameWithOneSideExactAndStandOneUnitApart) {
    const ThumbnailCase c = GetParam();
    give(c.pictureWidth, c.pictureHeight);
    ASSERT_EQ(strip->thumbnails().size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        const auto& thumbnail = *strip->thumbnails()[i];
        ASSERT_TRUE(thumbnail.bitmapData());
        EXPECT_EQ(thumbnail.bitmapData()->width(), c.thumbnailWidth);
        EXPECT_EQ(thumbnail.bitmapData()->height(), c.thumbnailHeight);
        // Each step is the thumbnail's real width plus one, not the frame's: with 146 the third
        // one starts at 2 × 147 = 294.
        EXPECT_DOUBLE_EQ(thumbnail.x(), static_cast<double>(i) * (c.thumbnailWidth + 1));
        EXPECT_DOUBLE_EQ(thumbnail.y(), 0);
        EXPECT_DOUBLE_EQ(thumbnail.scaleX(), 1) << "shown at its own size";
    }
}

// The larger of the two scales wins and the other side is cut to a whole number. For 640 by 480
// the scales are 140/640 = 0.219 and 110/480 = 0.229, so the height becomes 110 and the width
// 146.67, cut to 146. For 480 by 640 the width decides, giving 140 by 186.
INSTANTIATE_TEST_SUITE_P(Proportions, ThumbnailSizeTest,
                         testing::Values(ThumbnailCase{640, 480, 146, 110},   // 4:3
                                         ThumbnailCase{597, 448, 146, 110},   // the working copy
                                         ThumbnailCase{1920, 1080, 195, 110}, // 16:9
                                         ThumbnailCase{480, 640, 140, 186},   // 3:4
                                         ThumbnailCase{280, 220, 140, 110},   // the frame's own
                                         ThumbnailCase{1400, 1100, 140, 110},
                                         ThumbnailCase{70, 55, 140, 110})); // enlarged

TEST_F(FilterStripTest, ThumbnailsShowThePictureThroughTheirFilter) {
    // A flat mid-grey picture: "Normal" stays grey, "Sepia" warms it by its tone.
    const auto grey = makeBitmap(280, 220, 0xFF808080u);
    strip->setSource(grey.get());
    const auto pixel = [this](std::size_t i) {
        return strip->thumbnails()[i]->bitmapData()->getPixel32(70, 55);
    };
    // Picks one byte of an ARGB pixel: a shift of 16 gives red, 8 green and 0 blue.
    const auto channel = [](std::uint32_t argb, int shift) {
        return static_cast<int>((argb >> shift) & 0xFF);
    };
    const std::uint32_t normal = pixel(0);
    const std::uint32_t sepia = pixel(1);
    EXPECT_EQ(normal >> 24, 0xFFu);
    EXPECT_LE(std::abs(channel(normal, 16) - channel(normal, 0)), 1);
    // Sepia is told by the distances between channels, red about 30 and green about 20 above blue,
    // so the check does not depend on the overall brightness.
    EXPECT_NEAR(channel(sepia, 16) - channel(sepia, 0), 30, 2);
    EXPECT_NEAR(channel(sepia, 8) - channel(sepia, 0), 20, 2);
}

TEST_F(FilterStripTest, VignettesDarkenNothingAtThumbnailSize) {
    give(800, 600);
    const auto& normal = *strip->thumbnails()[0]->bitmapData();
    for (const std::size_t i : {std::size_t{4}, std::size_t{5}}) {
        const auto& vignette = *strip->thumbnails()[i]->bitmapData();
        // The thumbnail is 146 by 110, so these are its first pixel, its last pixel and its
        // middle. A vignette would show at the corners first.
        for (const QPoint at : {QPoint(0, 0), QPoint(145, 109), QPoint(73, 55)})
            EXPECT_EQ(vignette.getPixel32(at.x(), at.y()), normal.getPixel32(at.x(), at.y()))
                << FilterStrip::effectsList()[i].toStdString();
    }
}

TEST_F(FilterStripTest, TheVintagesDarkenNothingAtThumbnailSize) {
    give(800, 600);
    const auto& normal = *strip->thumbnails()[0]->bitmapData();
    struct Vintage {
        std::size_t index;
        double age;
        double noise;
    };
    // Index in the filter list, then the age and noise that the strip must be using for that
    // filter.
    for (const Vintage v : {Vintage{2, 0.15, 0.45}, Vintage{3, 0.35, 0.75}}) {
        const std::string name = FilterStrip::effectsList()[static_cast<qsizetype>(v.index)].toStdString();
        // The same filter without its darkening, on the same greyscale thumbnail.
        const auto undarkened = normal.cloneShared();
        // Works in place, hence the clone: the Normal thumbnail is needed untouched for the second
        // case. The 0 is the darkening left out. Exact equality below also requires the noise to
        // come out the same on each run.
        app::ImageProcessing::vintage(*undarkened, v.age, 0, v.noise);
        const auto& shown = *strip->thumbnails()[v.index]->bitmapData();
        ASSERT_EQ(shown.rect(), undarkened->rect()) << name;
        // Counted rather than checked pixel by pixel, so that a mismatch gives one failure and not
        // up to 146 × 110 of them.
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += shown.getPixel32(x, y) != undarkened->getPixel32(x, y);
        EXPECT_EQ(differing, 0) << name;
    }
}

TEST_F(FilterStripTest, TheFirstPictureSelectsNormalUnlessANameWasSet) {
    EXPECT_TRUE(strip->currentType().isEmpty());
    give(800, 600);
    EXPECT_EQ(strip->currentType(), "Normal");
    EXPECT_EQ(markedCount(), 1);
    EXPECT_TRUE(marked(*strip->thumbnails()[0]));

    // A second strip, never put on the stage, gets its name before its first picture. That name
    // must survive the default to Normal.
    auto other = std::make_shared<FilterStrip>();
    other->setImageSize(140, 110);
    other->setCurrentType(FilterTypes::VINTAGE);
    const auto picture = makePhoto(800, 600);
    other->setSource(picture.get());
    EXPECT_EQ(other->currentType(), "Vintage");
    EXPECT_TRUE(marked(*other->thumbnails()[2]));
    EXPECT_FALSE(marked(*other->thumbnails()[0]));
}

TEST_F(FilterStripTest, SepiaMarksTheSecondThumbnailSilentlyAndUpdatePositionBringsItLeft) {
    give(800, 600); // thumbnails 146 wide
    strip->setCurrentType(FilterTypes::SEPIA);
    // Longer than the millisecond after which a tap reports, so a delayed event would have arrived
    // by now.
    stage.advance(10);
    EXPECT_TRUE(picked.isEmpty()) << "writing the name raises nothing";
    EXPECT_EQ(markedCount(), 1);
    EXPECT_TRUE(marked(*strip->thumbnails()[1]));
    EXPECT_DOUBLE_EQ(strip->selectedPosition(), 147);

    strip->updatePosition();
    const double contentWidth = strip->scroller().contentWidth();
    // Twelve steps of 147 less the gap after the last thumbnail, 1763 in all.
    EXPECT_DOUBLE_EQ(contentWidth, 12 * 147 - 1);
    // The selected thumbnail's offset as a share of what can scroll: 147 / (1763 − 400), about
    // 0.108.
    const double p = 147.0 / (contentWidth - kStripWidth);
    EXPECT_DOUBLE_EQ(strip->scroller().scrollPosition(), p * strip->scroller().maxScrollPosition());
    EXPECT_DOUBLE_EQ(strip->thumbnails()[1]->localToGlobal(QPointF(0, 0)).x(), 0) << "at the left edge";
}

TEST_F(FilterStripTest, AnUnknownNameRemovesEveryMarkAndKeepsThePosition) {
    give(800, 600);
    strip->setCurrentType(FilterTypes::DARK_POP);
    EXPECT_DOUBLE_EQ(strip->selectedPosition(), 8 * 147);
    // Names are matched with their case, so this one is unknown although "Sepia" exists. The
    // position stays at 8 × 147 = 1176, from Dark Pop.
    strip->setCurrentType(QStringLiteral("sepia"));
    EXPECT_EQ(markedCount(), 0);
    EXPECT_DOUBLE_EQ(strip->selectedPosition(), 8 * 147);
}

TEST_F(FilterStripTest, ATapSelectsAtOnceAndReportsAMillisecondLater) {
    give(800, 600);
    const QPointF at = centreOf(1);
    stage.tap(at.x(), at.y());
    EXPECT_EQ(strip->currentType(), "Sepia");
    EXPECT_TRUE(marked(*strip->thumbnails()[1]));
    EXPECT_FALSE(marked(*strip->thumbnails()[0]));
    // The selection has already changed, but the clock has not moved yet.
    EXPECT_TRUE(picked.isEmpty());
    stage.advance(1);
    EXPECT_EQ(picked, QStringList{"Sepia"});
    // More time brings no second report of the same tap.
    stage.advance(10);
    EXPECT_EQ(picked.size(), 1);
}

TEST_F(FilterStripTest, ATapThatEndsASidewaysDragChangesNothing) {
    give(800, 600);
    // Thumbnail 2 starts at 294, so the finger goes from 364 to 324 and is still over the same
    // thumbnail when it lifts. Only the scroll in between keeps this from being a pick.
    const QPointF from = centreOf(2);
    stage.drag(from, from - QPointF(40, 0), 8);
    // The row follows the finger from where the touch became a scroll (15 px on).
    EXPECT_DOUBLE_EQ(strip->scroller().scrollPosition(), 25);
    stage.advance(10);
    EXPECT_EQ(strip->currentType(), "Normal");
    EXPECT_TRUE(marked(*strip->thumbnails()[0]));
    EXPECT_TRUE(picked.isEmpty());
}

TEST_F(FilterStripTest, ANewPictureRebuildsTheThumbnailsAndKeepsTheName) {
    give(800, 600);
    strip->setCurrentType(FilterTypes::SEPIA);
    const auto before = strip->thumbnails()[1];
    give(1920, 1080);
    ASSERT_EQ(strip->thumbnails().size(), 12u);
    // A different object, not the old thumbnail with a new bitmap in it.
    EXPECT_NE(strip->thumbnails()[1], before);
    EXPECT_EQ(strip->thumbnails()[1]->bitmapData()->width(), 195);
    EXPECT_EQ(strip->currentType(), "Sepia");
    EXPECT_TRUE(marked(*strip->thumbnails()[1]));
    EXPECT_EQ(strip->content()->numChildren(), 24) << "twelve thumbnails and twelve labels, no leftovers";
}

TEST_F(FilterStripTest, WithoutAPictureTheFramesStandOverGreyAndStillPick) {
    give(800, 600);
    strip->setSource(nullptr);
    ASSERT_EQ(strip->thumbnails().size(), 12u);
    EXPECT_EQ(strip->thumbnails()[3]->bitmapData()->width(), 140);
    EXPECT_EQ(strip->thumbnails()[3]->bitmapData()->height(), 110);
    // A bitmap without pixels has to be treated like no picture at all.
    const platform::Bitmap empty;
    strip->setSource(&empty);
    ASSERT_EQ(strip->thumbnails().size(), 12u);
    const QPointF at = centreOf(1);
    stage.tap(at.x(), at.y());
    stage.advance(1);
    EXPECT_EQ(picked, QStringList{"Sepia"});
}

TEST_F(FilterStripTest, TheWheelScrollsTheRowSidewaysWithinItsEnds) {
    give(800, 600);
    const double max = strip->scroller().maxScrollPosition();
    // With nothing to scroll, the checks below would prove little.
    ASSERT_GT(max, 0);
    // Counts wheel events that get as far as the stage. It must stay 0 even for the turns that
    // push against an end of the row.
    int wheelsAbove = 0;
    auto above =
        stage.stage().connect(platform::MouseEvent::MOUSE_WHEEL, [&](platform::Event&) { ++wheelsAbove; });
    stage.wheel(100, kRowY, -3); // towards the user: on to the right
    // Each wheel step moves the row by 20, on either axis: 3 × 20 = 60, then 2 × 20 more makes
    // 100.
    EXPECT_DOUBLE_EQ(strip->scroller().scrollPosition(), 60);
    stage.wheel(100, kRowY, 0, -2); // a touchpad swept to the right
    EXPECT_DOUBLE_EQ(strip->scroller().scrollPosition(), 100);
    // This would lead to 100 − 1000, so the position stops at 0. The next turn overshoots the
    // other end in the same way.
    stage.wheel(100, kRowY, 50);
    EXPECT_DOUBLE_EQ(strip->scroller().scrollPosition(), 0);
    stage.wheel(100, kRowY, 0, -500);
    EXPECT_DOUBLE_EQ(strip->scroller().scrollPosition(), max);
    EXPECT_EQ(wheelsAbove, 0) << "the column around the strip does not scroll too";
}

} // namespace
