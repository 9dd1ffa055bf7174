#include "platform/raster/StreamingShrink.h"

#include "support/ImagingTestSupport.h"

using namespace platform;
using namespace imagingtest;

namespace {

struct Shrink {
    int width, height, toWidth, toHeight;
};

// The target made by handing the shrink `source` one row at a time; every row
// is copied out of `source` only when the shrink asks for it.
Pixels streamed(const Pixels& source, const Shrink& s) {
    Pixels target(static_cast<std::size_t>(s.toWidth) * s.toHeight, 0xDEADBEEFu);
    StreamingShrink shrink(QSize(s.width, s.height),
                           PixelRows{target.data(), s.toWidth, s.toHeight, s.toWidth});
    for (int y = 0; y < s.height; ++y) {
        EXPECT_FALSE(shrink.finished()) << "finished before row " << y;
        std::copy_n(source.begin() + std::ptrdiff_t{y} * s.width, s.width, shrink.nextRow());
        shrink.rowWritten();
    }
    EXPECT_TRUE(shrink.finished());
    return target;
}

} // namespace

TEST(StreamingShrink, MakesTheResamplersOwnBytes) {
    // Whole factors, edges that cut the last box short, factors that differ
    // along the two sides, one-pixel sides, targets that are no whole
    // fraction of the source (a bilinear step after the box) along one side
    // or both, the same size.
    const Shrink cases[] = {
        {64, 48, 8, 6},  {37, 23, 5, 3},    {30, 17, 8, 5},     {9, 13, 5, 7},   {1, 40, 1, 5},
        {40, 1, 5, 1},   {1, 1, 1, 1},      {10, 10, 3, 3},     {101, 7, 13, 4}, {12, 9, 12, 9},
        {1000, 3, 4, 3}, {17, 300, 2, 299}, {2000, 1500, 8, 6}, {40, 30, 10, 7}, {48, 20, 12, 20},
    };
    std::uint32_t seed = 7;
    for (const Shrink& s : cases) {
        const Pixels source = noise(s.width * s.height, ++seed);
        Pixels whole(static_cast<std::size_t>(s.toWidth) * s.toHeight, 0u);
        resample(ConstPixelRows{source.data(), s.width, s.height, s.width},
                 PixelRows{whole.data(), s.toWidth, s.toHeight, s.toWidth});
        EXPECT_EQ(streamed(source, s), whole)
            << s.width << " x " << s.height << " to " << s.toWidth << " x " << s.toHeight;
    }
}
