// Drawing the colour layer through the mask: the renderer's one-bitmap mask
// pass (multiplyBySampledMask), at the save's largest picture, 2880 × 2160,
// with the mask at the picture's own size (1:1) and at half its size stretched
// twice over without smoothing (2x, as the canvas holds it). Two masks: a soft
// blob in the middle with nothing around it, as a few strokes leave it, and a
// dense one, painted everywhere.
//
// The peer is pixman's one-pass OVER of the premultiplied picture through an
// 8-bit mask (with a nearest-neighbour transform for the stretched mask) onto
// a picture of the same size, which does the multiply and more; memcpy copies
// the picture's bytes once.
#include "PeerTable.h"

#include "platform/display/render/RenderMask.h"
#include "platform/raster/Bitmap.h"

#include <QImage>
#include <QTransform>

#include <benchmark/benchmark.h>

#ifdef HUVELA_HAVE_PIXMAN
#include <pixman.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using platform::Bitmap;

namespace {

constexpr int kWidth = 2880;
constexpr int kHeight = 2160;

enum class Coverage { Blob, Dense };

// The mask's alpha at (x, y) of a width × height mask.
std::uint8_t alphaAt(Coverage coverage, int x, int y, int width, int height) {
    if (coverage == Coverage::Dense) return static_cast<std::uint8_t>(128 + ((x * 7 + y * 13) % 128));
    const double dx = (x - width / 2.0) / (width / 4.0);
    const double dy = (y - height / 2.0) / (height / 4.0);
    const double d = std::sqrt(dx * dx + dy * dy);
    return static_cast<std::uint8_t>(d >= 1 ? 0 : std::lround(255 * (1 - d)));
}

QImage picture() {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = 0xFF000000u |
                     static_cast<std::uint32_t>((x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) & 0xFF));
    }
    return image;
}

Bitmap maskBitmap(Coverage coverage, int width, int height) {
    Bitmap mask = Bitmap::create(width, height, true, 0).value();
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = mask.scanLine(y);
        for (int x = 0; x < width; ++x)
            row[x] = std::uint32_t{alphaAt(coverage, x, y, width, height)} << 24 | 0xFF1E1Eu;
    }
    return mask;
}

// `stretch` 1: the mask at the picture's size; 2: half the size, stretched twice.
void ours(benchmark::State& state, Coverage coverage, int stretch) {
    const QImage source = picture();
    const Bitmap mask = maskBitmap(coverage, kWidth / stretch, kHeight / stretch);
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    const QTransform maskToPicture = QTransform::fromScale(stretch, stretch);
    for (auto _ : state) {
        if (!platform::multiplyBySampledMask(source, mask, maskToPicture, 1.0, out))
            state.SkipWithError("placement refused");
        benchmark::DoNotOptimize(out.constBits());
        benchmark::ClobberMemory();
    }
}

#ifdef HUVELA_HAVE_PIXMAN
void pixmanOver(benchmark::State& state, Coverage coverage, int stretch) {
    QImage source = picture();
    QImage target = picture();
    const int maskWidth = kWidth / stretch;
    const int maskHeight = kHeight / stretch;
    const int maskStride = (maskWidth + 3) / 4 * 4;
    std::vector<std::uint8_t> alphas(static_cast<std::size_t>(maskStride) * maskHeight);
    for (int y = 0; y < maskHeight; ++y)
        for (int x = 0; x < maskWidth; ++x)
            alphas[static_cast<std::size_t>(y) * maskStride + x] =
                alphaAt(coverage, x, y, maskWidth, maskHeight);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                                   reinterpret_cast<std::uint32_t*>(source.bits()),
                                                   static_cast<int>(source.bytesPerLine()));
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                                   reinterpret_cast<std::uint32_t*>(target.bits()),
                                                   static_cast<int>(target.bytesPerLine()));
    pixman_image_t* msk = pixman_image_create_bits(
        PIXMAN_a8, maskWidth, maskHeight, reinterpret_cast<std::uint32_t*>(alphas.data()), maskStride);
    if (stretch != 1) {
        pixman_transform_t transform;
        pixman_transform_init_scale(&transform, pixman_double_to_fixed(1.0 / stretch),
                                    pixman_double_to_fixed(1.0 / stretch));
        pixman_image_set_transform(msk, &transform);
        pixman_image_set_filter(msk, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, msk, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(target.constBits());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(msk);
    pixman_image_unref(dst);
    pixman_image_unref(src);
}
#endif

void memcpyFloor(benchmark::State& state) {
    const QImage source = picture();
    QImage out(source.size(), source.format());
    for (auto _ : state) {
        std::memcpy(out.bits(), source.constBits(), static_cast<std::size_t>(source.sizeInBytes()));
        benchmark::DoNotOptimize(out.constBits());
        benchmark::ClobberMemory();
    }
}

void add(const std::string& name, std::function<void(benchmark::State&)> run) {
    benchmark::RegisterBenchmark(name.c_str(), std::move(run))->Unit(benchmark::kMillisecond)->Repetitions(5);
}

void registerAll() {
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    for (const auto& [coverage, label] :
         {std::pair{Coverage::Blob, "blob"}, std::pair{Coverage::Dense, "dense"}})
        for (int stretch : {1, 2}) {
            const std::string operation =
                std::string("maskedComposite-") + label + "-" + std::to_string(stretch) + "x/" + size;
            add("ours/" + operation, [=](benchmark::State& s) { ours(s, coverage, stretch); });
#ifdef HUVELA_HAVE_PIXMAN
            add("pixman/" + operation, [=](benchmark::State& s) { pixmanOver(s, coverage, stretch); });
#endif
        }
    add("memcpy/" + size, memcpyFloor);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerAll();
#ifdef HUVELA_HAVE_PIXMAN
    PeerTable reporter("pixman/", "pixman");
#else
    PeerTable reporter("pixman/", "pixman", "pixman missing: built without it, so only memcpy is compared.");
#endif
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
