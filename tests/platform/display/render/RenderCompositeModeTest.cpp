#include "RenderTestSupport.h"

#include "platform/raster/BitmapDraw.h"
#include "platform/raster/CompositeMode.h"

#include <string>

using namespace platform;
using namespace rendertest;

// A display object's blend mode is the raster's composite mode: the renderer
// puts an object down as the raster's draw composites a bitmap.

namespace {

struct ModeCase {
    std::string name;
    CompositeMode mode;
};

void PrintTo(const ModeCase& modeCase, std::ostream* out) {
    *out << modeCase.name;
}

class RenderCompositeMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RenderCompositeMode, DrawsAsTheRasterComposites) {
    const CompositeMode mode = GetParam().mode;
    for (const std::uint32_t backdrop : {0xFF3070C0u, 0xFFE0A020u, 0xFF101010u})
        for (const std::uint32_t drawn : {0x99D04080u, 0xFF20E060u, 0x40FFFFFFu}) {
            SCOPED_TRACE(testing::Message()
                         << std::hex << "backdrop 0x" << backdrop << ", drawn 0x" << drawn);
            // The renderer: a one-colour bitmap view in the mode over an opaque backdrop.
            Sprite root;
            root.addChild(std::make_shared<BitmapView>(solidBitmap(4, 4, backdrop)));
            auto top = std::make_shared<BitmapView>(solidBitmap(4, 4, drawn));
            top->setBlendMode(mode);
            root.addChild(top);
            Canvas canvas(4, 4);
            canvas.render(root);
            // The raster: the same bitmap drawn in the same mode.
            auto expected = solidBitmap(4, 4, backdrop);
            DrawOptions options;
            options.mode = mode;
            EXPECT_TRUE(draw(*solidBitmap(4, 4, drawn), *expected, options).ok());
            EXPECT_TRUE(near(canvas.at(1, 1), expected->getPixel32(1, 1), 2));
        }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RenderCompositeMode,
    ::testing::Values(ModeCase{"Normal", CompositeMode::Normal}, ModeCase{"Layer", CompositeMode::Layer},
                      ModeCase{"Multiply", CompositeMode::Multiply},
                      ModeCase{"Screen", CompositeMode::Screen}, ModeCase{"Lighten", CompositeMode::Lighten},
                      ModeCase{"Darken", CompositeMode::Darken},
                      ModeCase{"Difference", CompositeMode::Difference}, ModeCase{"Add", CompositeMode::Add},
                      ModeCase{"Overlay", CompositeMode::Overlay},
                      ModeCase{"HardLight", CompositeMode::HardLight},
                      ModeCase{"Alpha", CompositeMode::Alpha}, ModeCase{"Erase", CompositeMode::Erase}),
    [](const auto& info) { return info.param.name; });

} // namespace
