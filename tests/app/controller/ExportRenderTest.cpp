#include "app/controller/ExportRender.h"

#include "app/data/FilterTypes.h"
#include "support/DiscPhoto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using app::ExportRender;
using disc_photo::DiscPhoto;
using platform::Bitmap;
using platform::BitmapPtr;

// The made photo as a bitmap, the way the decoder hands one over.
BitmapPtr discBitmap(const DiscPhoto& disc) {
    BitmapPtr photo = Bitmap::createShared(DiscPhoto::kWidth, DiscPhoto::kHeight, false).value();
    for (int y = 0; y < DiscPhoto::kHeight; ++y)
        std::copy_n(disc.pixels.data() + std::size_t{DiscPhoto::kWidth} * y, DiscPhoto::kWidth,
                    photo->scanLine(y));
    return photo;
}

class ExportRenderDisc : public testing::Test {
protected:
    static void SetUpTestSuite() { disc = new DiscPhoto; }
    static void TearDownTestSuite() { delete disc; }

    // A 4000 × 3000 export of the disc with the stroke a 1024 × 768 screen
    // gives (a 597 × 448 mask), and the colour edge it shows at the right-hand rim.
    static disc_photo::Edge exportedEdge(bool refineEdges) {
        const platform::AlphaPlane mask = disc_photo::ringStroke(kMaskWidth, kMaskHeight);
        ExportRender::Inputs inputs;
        inputs.photo = discBitmap(*disc);
        inputs.look.filter = app::FilterTypes::NORMAL;
        inputs.look.workingWidth = kMaskWidth;
        inputs.mask = &mask;
        inputs.refineEdges = refineEdges;
        auto rendered = ExportRender::render(std::move(inputs), {DiscPhoto::kWidth, DiscPhoto::kHeight});
        EXPECT_TRUE(rendered.ok()) << rendered.error().toStdString();
        if (!rendered) return {1e9, 1e9};
        return disc_photo::edgeAlong(disc_photo::colourAlong((*rendered)->scanLine(kRow), DiscPhoto::kWidth),
                                     static_cast<int>(kRim) - 30, 1);
    }

    static constexpr int kMaskWidth = 597;
    static constexpr int kMaskHeight = 448;
    static constexpr int kRow = 1500;
    static constexpr double kRim = DiscPhoto::kCentreX + DiscPhoto::kRadius;
    static DiscPhoto* disc;
};

DiscPhoto* ExportRenderDisc::disc = nullptr;

TEST_F(ExportRenderDisc, AStrokeAlongTheDiscsRimExportsWithTheRimsOwnSharpEdge) {
    const disc_photo::Edge stretched = exportedEdge(false);
    const disc_photo::Edge refined = exportedEdge(true);
    RecordProperty("stretched_width", std::to_string(stretched.width));
    RecordProperty("stretched_offset", std::to_string(stretched.centre - kRim));
    RecordProperty("refined_width", std::to_string(refined.width));
    RecordProperty("refined_offset", std::to_string(refined.centre - kRim));
    std::printf(
        "colour edge at the rim: stretched %.1f px wide, %.1f px off; refined %.1f px wide, %.1f px off\n",
        stretched.width, stretched.centre - kRim, refined.width, refined.centre - kRim);
    EXPECT_GT(stretched.width, 8.0);
    EXPECT_LE(refined.width, 4.0);
    EXPECT_LE(std::abs(refined.centre - kRim), 3.0);
}

TEST(ExportRender, TheLookIsThatOfTheCanvasAtTheOutputsSize) {
    // A flat photo, half painted: the grey side is the photo's greyscale
    // darkened by the contrast, the painted side its colour turned by the tint.
    BitmapPtr photo = Bitmap::createShared(400, 300, false, 0xFF3080C0u).value();
    platform::AlphaPlane mask = platform::AlphaPlane::create(40, 30).value();
    mask.fill(QRect(0, 0, 20, 30), 255);
    ExportRender::Inputs inputs;
    inputs.photo = photo;
    inputs.look = {app::FilterTypes::NORMAL, 0.5, 0.5, 0.5, 0, 40};
    inputs.mask = &mask;
    auto rendered = ExportRender::render(inputs, {800, 600});
    ASSERT_TRUE(rendered.ok()) << rendered.error().toStdString();
    const Bitmap& picture = **rendered;
    ASSERT_EQ(QSize(picture.width(), picture.height()), QSize(800, 600));
    // Half a turn of hue: blue-ish becomes orange-ish, red above blue.
    const std::uint32_t painted = picture.getPixel32(100, 300);
    EXPECT_GT(int((painted >> 16) & 0xFF), int(painted & 0xFF) + 60);
    const std::uint32_t grey = picture.getPixel32(700, 300);
    EXPECT_EQ((grey >> 16) & 0xFF, grey & 0xFF);
    EXPECT_EQ((grey >> 8) & 0xFF, grey & 0xFF);
    // The photo handed in is not touched.
    EXPECT_EQ(photo->getPixel32(10, 10), 0xFF3080C0u);
}

} // namespace
