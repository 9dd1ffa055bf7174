#include "app/data/ToolTypes.h"
#include "app/view/EditView.h"
#include "support/EditorTestSupport.h"
#include "support/TwoColourFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using editor_test::CanvasTest;
using support::TwoColourFixture;

// Strokes across the edge of a red disc on a green-grey field. The 597 × 448
// fixture shows 1023 × 768 on the 1024 × 768 canvas, the disc centred near
// (514, 384) with a radius of about 188 screen pixels; its right edge crosses
// the middle row near x 702.
class SmartBrushTest : public CanvasTest {
protected:
    static constexpr double kRow = 384;
    static constexpr double kInDisc = 430;
    static constexpr double kInField = 960;
    // Mask pixels this close to the edge may read either colour.
    static constexpr double kEdgeMargin = 2;
    // The 12 the weight of 0.05 leaves of a full stamp.
    static constexpr int kAlmostNone = 12;

    SmartBrushTest() { loadPhotoAndWait(TwoColourFixture::make()); }

    // A press at `from`, then steps of 20 screen pixels along the middle row to `to`.
    void strokeAlongRow(double from, double to, const platform::KeyModifiers& held = {}) {
        stage.stage().pointerDown(from, kRow, held);
        const double step = to > from ? 20 : -20;
        for (double x = from + step; (step > 0) ? x <= to : x >= to; x += step)
            stage.move(x, kRow);
        stage.release(to, kRow);
    }

    // The photo point a mask pixel's centre stands for.
    QPointF photoPointOf(int maskX, int maskY) const {
        const auto& mask = *canvas->maskData();
        return {(maskX + 0.5) * TwoColourFixture::kWidth / mask.width(),
                (maskY + 0.5) * TwoColourFixture::kHeight / mask.height()};
    }
    // Of the mask pixels clear of the edge: the highest alpha on the disc, or on the field.
    int highestAlpha(bool onDisc) const {
        const auto& mask = *canvas->maskData();
        int highest = 0;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x) {
                const QPointF at = photoPointOf(x, y);
                if (TwoColourFixture::fromEdge(at.x(), at.y()) < kEdgeMargin * 1.2) continue;
                if (TwoColourFixture::inDisc(at.x() - 0.5, at.y() - 0.5) != onDisc) continue;
                highest = std::max(highest, editor_test::alphaAt(mask, x, y));
            }
        return highest;
    }
    // The lowest alpha along the stroke's middle row between two screen x.
    int lowestAlongRow(double fromX, double toX) const {
        int lowest = 255;
        for (double x = fromX; x <= toX; x += 2) {
            const QPoint at = maskPixelAt(QPointF(x, kRow));
            lowest = std::min(lowest, editor_test::alphaAt(*canvas->maskData(), at.x(), at.y()));
        }
        return lowest;
    }
    QByteArray maskBytes() const {
        const QImage& image = canvas->maskData()->image();
        return {reinterpret_cast<const char*>(image.constBits()), static_cast<int>(image.sizeInBytes())};
    }
    void clearMask() {
        const auto& mask = *canvas->maskData();
        canvas->setMaskData(editor_test::makeBitmap(mask.width(), mask.height(), 0x00000000u));
    }
};

TEST_F(SmartBrushTest, StartedOnTheDiscItRevealsTheDiscUnderTheStrokeAndNoneOfTheField) {
    canvas->setCurrentTolerance(0.5);
    strokeAlongRow(kInDisc, kInField);
    // The stroke starts where the press passed the threshold, 20 pixels on.
    EXPECT_GE(lowestAlongRow(kInDisc + 40, 690), 250) << "the disc under the stroke";
    EXPECT_LE(highestAlpha(false), kAlmostNone) << "the field, stroked over from 702 to 960";
    EXPECT_GE(highestAlpha(true), 250);
}

TEST_F(SmartBrushTest, StartedOnTheFieldItRevealsTheFieldAndNoneOfTheDisc) {
    canvas->setCurrentTolerance(0.5);
    strokeAlongRow(kInField, kInDisc);
    EXPECT_GE(lowestAlongRow(715, kInField - 40), 250) << "the field under the stroke";
    EXPECT_LE(highestAlpha(true), kAlmostNone) << "the disc, stroked over from 702 to 430";
}

TEST_F(SmartBrushTest, APlainStrokeOnTheSamePathRevealsBothColours) {
    strokeAlongRow(kInDisc, kInField);
    EXPECT_GE(lowestAlongRow(kInDisc + 40, kInField - 40), 250);
    EXPECT_GE(highestAlpha(false), 250);
}

TEST_F(SmartBrushTest, AtToleranceZeroAStrokeIsBytesForBytesAPlainStroke) {
    strokeAlongRow(kInDisc, kInField);
    const QByteArray plain = maskBytes();

    // The same canvas after a smart stroke (its colours made, its stamp
    // buffer used) and back at 0.
    clearMask();
    canvas->setCurrentTolerance(0.8);
    strokeAlongRow(kInDisc, kInField);
    ASSERT_NE(maskBytes(), plain);
    clearMask();
    canvas->setCurrentTolerance(0);
    strokeAlongRow(kInDisc, kInField);
    EXPECT_EQ(maskBytes(), plain);
    const auto& stroke = *canvas->eraseData();
    for (int y = 0; y < stroke.height(); ++y)
        for (int x = 0; x < stroke.width(); ++x)
            ASSERT_EQ(stroke.getPixel32(x, y), 0u) << "the stroke layer is clear between strokes";
}

TEST_F(SmartBrushTest, TheEraseBrushErasesOnlyLikeColours) {
    const auto& mask = *canvas->maskData();
    canvas->setMaskData(editor_test::makeBitmap(mask.width(), mask.height(), 0xFF000000u));
    canvas->setCurrentTool(app::ToolTypes::ERASE);
    canvas->setCurrentTolerance(0.5);
    strokeAlongRow(kInDisc, kInField);
    int highestOnDisc = 0;
    for (double x = kInDisc + 40; x <= 690; x += 2) {
        const QPoint at = maskPixelAt(QPointF(x, kRow));
        highestOnDisc = std::max(highestOnDisc, editor_test::alphaAt(*canvas->maskData(), at.x(), at.y()));
    }
    EXPECT_LE(highestOnDisc, 5) << "the disc under the stroke is erased";
    EXPECT_GE(lowestAlongRow(715, kInField), 255 - kAlmostNone) << "the field keeps its colour";
}

TEST_F(SmartBrushTest, AltHeldAtThePressMakesASmartStrokeWhileTheSliderIsAtZero) {
    strokeAlongRow(kInDisc, kInField, {.altKey = true});
    EXPECT_GE(lowestAlongRow(kInDisc + 40, 690), 250);
    EXPECT_LE(highestAlpha(false), kAlmostNone);
    // Alt only counts at the press: the next stroke without it is plain.
    clearMask();
    strokeAlongRow(kInDisc, kInField);
    EXPECT_GE(highestAlpha(false), 250);
}

TEST_F(SmartBrushTest, TheToleranceDecidesHowUnlikeAColourMayBe) {
    // The fixture's colours lie 82 ΔE apart: beyond the band at 0.5 (15 to
    // 22.5), within it at 1 (60 to 90), where overlapping stamps add up.
    canvas->setCurrentTolerance(1);
    strokeAlongRow(kInDisc, kInField);
    EXPECT_GT(highestAlpha(false), 100) << "the widest tolerance reaches the field";
    // A field 23 ΔE from the disc's red: within the threshold at 0.7 (29.4).
    auto close = TwoColourFixture::make();
    for (int y = 0; y < close->height(); ++y) {
        std::uint32_t* row = close->scanLine(y);
        std::replace(row, row + close->width(), TwoColourFixture::kField, 0xFFB43C3Cu);
    }
    loadPhotoAndWait(close);
    canvas->setCurrentTolerance(0.7);
    strokeAlongRow(kInDisc, kInField);
    EXPECT_GE(lowestAlongRow(kInDisc + 40, kInField - 40), 250);
}

} // namespace
