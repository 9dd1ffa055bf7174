/*
 * Builds the exported picture at its output size from two layers: a styled grey copy of the photo,
 * and the colour layer laid over it through the mask. render() scales the photo first, because
 * maskAt() takes both its target size and its edges from that scaled photo. The row work is split
 * among threads, and each writes only its own range of rows, so the shared planes need no lock.
 * Bad sizes and lack of memory come back as a failed Result with a text.
 */
#include "app/controller/ExportRender.h"

#include "app/controller/BackgroundStyle.h"
#include "app/lib/utils/ChannelMatrix.h"
#include "platform/core/ParallelBands.h"
#include "platform/raster/ColorMatrix.h"
#include "platform/raster/GuidedMask.h"
#include "platform/raster/PixelCopy.h"
#include "platform/raster/Resample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace app {
namespace {

using platform::AlphaPlane;
using platform::Bitmap;
using platform::BitmapPtr;
using Rendered = platform::Result<BitmapPtr>;
using Plane = platform::Result<AlphaPlane>;

// Rows a band of the composite holds as its colour layer; enough to keep
// every core busy, small enough to stay in the cache.
constexpr int kBandRows = 64;
// Rows below which the work is not worth another thread.
constexpr std::int64_t kMinRowsPerThread = 32;

// A view without a copy: the bitmap must outlive it. The stride is passed apart from the width, so
// lines longer than the picture is wide are still stepped correctly.
platform::ConstPixelRows rowsOf(const Bitmap& bitmap, int first, int count) {
    return {bitmap.scanLine(first), bitmap.width(), count, bitmap.pixelsPerLine()};
}

// One axis of a bilinear stretch with pixel centres aligned: the two source
// indices a target index reads and the weight of the second, in 1/256.
struct Taps {
    std::vector<int> first;
    std::vector<int> second;
    std::vector<int> weight;

    Taps(int source, int target)
        : first(static_cast<std::size_t>(target))
        , second(static_cast<std::size_t>(target))
        , weight(static_cast<std::size_t>(target)) {
        for (int i = 0; i < target; ++i) {
            // Stretching 4 to 8: index 1 lands at 1.5 * 4 / 8 - 0.5 = 0.25, so it reads sources 0
            // and 1 with weight 64. Index 0 would land at -0.25 and index 7 at 3.25; the clamp
            // brings them to 0 and 3, so the edges repeat the outermost pixel.
            const double at = std::clamp((i + 0.5) * source / target - 0.5, 0.0, double(source - 1));
            const int low = static_cast<int>(at);
            first[std::size_t(i)] = low;
            // At the last source pixel there is no next one, so both taps read the same index and
            // stay inside the row.
            second[std::size_t(i)] = std::min(low + 1, source - 1);
            weight[std::size_t(i)] = static_cast<int>(std::lround((at - low) * 256));
        }
    }
};

void stretchRows(const AlphaPlane& mask, const Taps& across, const Taps& down, int first, int last,
                 AlphaPlane& target) {
    const int width = target.width();
    for (int y = first; y < last; ++y) {
        const std::uint8_t* top = mask.row(down.first[std::size_t(y)]);
        const std::uint8_t* bottom = mask.row(down.second[std::size_t(y)]);
        const int wy = down.weight[std::size_t(y)];
        std::uint8_t* out = target.row(y);
        for (int x = 0; x < width; ++x) {
            const auto i = static_cast<std::size_t>(x);
            const int wx = across.weight[i];
            const int upper = top[across.first[i]] * (256 - wx) + top[across.second[i]] * wx;
            const int lower = bottom[across.first[i]] * (256 - wx) + bottom[across.second[i]] * wx;
            // Each of the two passes scales by 256, so the sum is 65536 times the level; adding 1
            // << 15, half of that, rounds before the shift. Four taps of 255 give 255 again, so
            // the result always fits a byte.
            out[x] = static_cast<std::uint8_t>((upper * (256 - wy) + lower * wy + (1 << 15)) >> 16);
        }
    }
}

// Colour over grey by the mask, into the grey row. Both layers opaque: a mix.
void mixOpaque(const std::uint32_t* colour, const std::uint8_t* mask, std::uint32_t* grey, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t c = colour[x];
        const std::uint32_t g = grey[x];
        const int m = mask[x];
        std::uint32_t out = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int cv = static_cast<int>((c >> shift) & 0xFF);
            const int gv = static_cast<int>((g >> shift) & 0xFF);
            // Adding 127 before the division rounds to the nearest level. Grey 100 under colour
            // 200 at mask 128 gives (25500 + 12800 + 127) / 255 = 150; mask 0 gives back 100 and
            // mask 255 gives 200.
            out |= static_cast<std::uint32_t>((gv * 255 + (cv - gv) * m + 127) / 255) << shift;
        }
        grey[x] = out;
    }
}

// The same for layers with transparency: colour (its alpha weighed by the
// mask) composited over grey, in unpremultiplied values.
void mixTranslucent(const std::uint32_t* colour, const std::uint8_t* mask, std::uint32_t* grey, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t c = colour[x];
        const std::uint32_t g = grey[x];
        // With both alphas at 128 and a full mask, the colour weighs 0.502 and the grey 0.502 *
        // 0.498 = 0.25, which makes an alpha of 0.752, stored as 192.
        const double sourceAlpha = (c >> 24) / 255.0 * mask[x] / 255.0;
        const double greyAlpha = (g >> 24) / 255.0 * (1 - sourceAlpha);
        const double alpha = sourceAlpha + greyAlpha;
        // Both layers are fully transparent here, and the division by alpha below would be by
        // zero.
        if (alpha <= 0) {
            grey[x] = 0;
            continue;
        }
        std::uint32_t out = static_cast<std::uint32_t>(std::lround(alpha * 255)) << 24;
        for (int shift = 0; shift <= 16; shift += 8) {
            const double value =
                (((c >> shift) & 0xFF) * sourceAlpha + ((g >> shift) & 0xFF) * greyAlpha) / alpha;
            out |= static_cast<std::uint32_t>(std::clamp<long>(std::lround(value), 0, 255)) << shift;
        }
        grey[x] = out;
    }
}

} // namespace

// Brings the mask to the photo's size, either by a plain bilinear stretch or by a guided
// refinement that works out its terms on the mask's coarse grid and applies them to the full-size
// rows.
Plane ExportRender::maskAt(const Bitmap& photo, const AlphaPlane& mask, bool refineEdges, int edgeSoftening) {
    const int width = photo.width();
    const int height = photo.height();
    Plane made = AlphaPlane::create(width, height);
    if (!made) return made;
    AlphaPlane& target = made.value();
    const int bands = platform::ParallelBands::bandCount(height, kMinRowsPerThread, 0);

    if (!refineEdges) {
        const Taps across(mask.width(), width);
        const Taps down(mask.height(), height);
        platform::ParallelBands::run(bands, height, [&](int, std::int64_t first, std::int64_t last) {
            stretchRows(mask, across, down, static_cast<int>(first), static_cast<int>(last), target);
        });
        return made;
    }

    // The guide's colours on the mask's grid, averaged from the photo.
    auto coarse = Bitmap::create(mask.width(), mask.height());
    if (!coarse) return Plane::failure(coarse.error());
    Bitmap& coarseGuide = coarse.value();
    platform::resample(rowsOf(photo, 0, height), {coarseGuide.scanLine(0), coarseGuide.width(),
                                                  coarseGuide.height(), coarseGuide.pixelsPerLine()});
    platform::GuidedMask::Settings settings;
    // The softening can only widen the radius: a value below the refiner's default changes
    // nothing.
    settings.radius = std::max(settings.radius, edgeSoftening);
    auto guided = platform::GuidedMask::prepare(rowsOf(coarseGuide, 0, coarseGuide.height()), mask, settings);
    if (!guided) return Plane::failure(guided.error());
    coarseGuide.dispose();
    const platform::GuidedMask& refiner = guided.value();
    // Each band passes its first row and the full size along with its slice of the photo, since
    // the slice alone does not tell where it lies in the picture.
    platform::ParallelBands::run(bands, height, [&](int, std::int64_t first, std::int64_t last) {
        const int top = static_cast<int>(first);
        refiner.refineRows(rowsOf(photo, top, static_cast<int>(last) - top), top, QSize(width, height),
                           target.row(top), width);
    });
    return made;
}

Rendered ExportRender::render(Inputs inputs, QSize size) {
    if (!inputs.photo || inputs.photo->isEmpty() || !inputs.mask || inputs.mask->isEmpty())
        return Rendered::failure(QStringLiteral("no photo or mask to render"));
    // The area is multiplied in 64 bits, so the limit is tested on the true product and not on an
    // overflowed int.
    if (size.width() < 1 || size.height() < 1 || size.width() > Bitmap::kMaxSide ||
        size.height() > Bitmap::kMaxSide || std::int64_t{size.width()} * size.height() > Bitmap::kMaxPixels)
        return Rendered::failure(
            QStringLiteral("no picture of %1 x %2 pixels").arg(size.width()).arg(size.height()));

    // The photo at the output's size; the caller's own is let go once copied.
    BitmapPtr photo = std::move(inputs.photo);
    // A photo already at the right size is used as it is. It may then be the model's own bitmap,
    // as for a photo with no file, so nothing below may write into it.
    if (QSize(photo->width(), photo->height()) != size) {
        auto scaled = platform::resample(*photo, size);
        if (!scaled)
            return Rendered::failure(QStringLiteral("the photo could not be scaled: ") + scaled.error());
        photo = std::move(scaled).value();
    }
    // Decides for the whole picture whether the layers carry alpha: this selects the kind of grey
    // and band bitmaps as well as the mix, and the three must agree.
    const bool opaque = platform::isOpaque(*photo);

    Plane levels = maskAt(*photo, *inputs.mask, inputs.refineEdges, inputs.edgeSoftening);
    if (!levels) return Rendered::failure(QStringLiteral("no memory for the mask: ") + levels.error());
    const AlphaPlane& mask = levels.value();

    // The grey layer, styled as the canvas styles its working copy.
    auto greyMade =
        opaque ? Bitmap::fromImage(photo->image(), false) : platform::Result<Bitmap>(photo->clone());
    if (!greyMade || greyMade->isEmpty())
        return Rendered::failure(QStringLiteral("no memory for the grey layer"));
    auto grey = std::make_shared<Bitmap>(std::move(greyMade).value());
    const Look& look = inputs.look;
    // Keeps the blur in proportion to the picture: 6 pixels on a 1200 pixel wide working copy
    // become 24 at 4800. A width of 0 counts as 1.
    const double blur = double(look.workingBlur) * size.width() / std::max(1, look.workingWidth);
    if (const platform::Status styled = styleBackground(*grey, look.filter, blur, look.contrast); !styled)
        return Rendered::failure(styled.error());

    // The colour layer, a band at a time, through the mask onto the grey.
    const platform::ColorMatrixValues colour =
        ChannelMatrix::colorLayer(look.color, look.tint).kernelValues();
    const int width = size.width();
    const int height = size.height();
    const int threads = platform::ParallelBands::bandCount(height, kMinRowsPerThread, 0);
    // Rows are written through one pointer taken here: a bitmap notes its
    // changes on the thread that asks for mutable rows, not on the bands'.
    std::uint32_t* greyPixels = grey->scanLine(0);
    const int greyStride = grey->pixelsPerLine();
    // Set from several threads, hence atomic. A band cannot return a failure itself, so it clears
    // this flag and the check after the run turns it into one.
    std::atomic<bool> bandsMade = true;
    platform::ParallelBands::run(threads, height, [&](int, std::int64_t first, std::int64_t last) {
        // One small bitmap per band range, reused for each block of rows, so a full-size colour
        // layer is never held in memory.
        auto band = Bitmap::create(width, kBandRows, !opaque);
        if (!band) {
            bandsMade = false;
            return;
        }
        for (int top = static_cast<int>(first); top < last; top += kBandRows) {
            // The last block may be short: a range of 100 rows is done as 64 and then 36.
            const int rows = std::min<int>(kBandRows, static_cast<int>(last) - top);
            platform::applyColorMatrix(*photo, QRect(0, top, width, rows), band.value(), QPoint(0, 0),
                                       colour);
            for (int y = 0; y < rows; ++y) {
                const std::uint32_t* colourRow = std::as_const(band.value()).scanLine(y);
                // The offset is computed in ptrdiff_t because stride times row is taken over the
                // whole picture, not just the band.
                std::uint32_t* greyRow = greyPixels + static_cast<std::ptrdiff_t>(greyStride) * (top + y);
                if (opaque)
                    mixOpaque(colourRow, mask.row(top + y), greyRow, width);
                else
                    mixTranslucent(colourRow, mask.row(top + y), greyRow, width);
            }
        }
    });
    // A range that got no memory has left its rows grey, so the whole picture is given up instead
    // of being returned partly coloured.
    if (!bandsMade) return Rendered::failure(QStringLiteral("no memory for the colour layer"));
    return grey;
}

} // namespace app
