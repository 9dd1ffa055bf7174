#include "platform/raster/Resample.h"

#include "platform/raster/ParallelPixels.h"

#include "platform/raster/detail/BoxReduce.h"
#include "platform/raster/detail/RowBands.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace {

using detail::Axis;
using detail::kMaxBoxFactor;

// The rows of the box-reduced picture, made when first asked for. The target's
// rows ask for them in rising order, two at a time, so two are kept.
class ReducedRows {
public:
    ReducedRows(ConstPixelRows source, const Axis& across, const Axis& down)
        : _source(source)
        , _across(across)
        , _down(down)
        , _sums(static_cast<std::size_t>(source.width) * 4)
        , _rows{std::vector<std::uint16_t>(static_cast<std::size_t>(across.reduced) * 4),
                std::vector<std::uint16_t>(static_cast<std::size_t>(across.reduced) * 4)} {}

    // Reduced row `index`, without evicting row `keep`.
    const std::uint16_t* row(int index, int keep) {
        for (int s = 0; s < 2; ++s)
            if (_index[s] == index) return _rows[s].data();
        const int slot = _index[0] == keep ? 1 : 0;
        make(index, _rows[slot].data());
        _index[slot] = index;
        return _rows[slot].data();
    }

private:
    void make(int index, std::uint16_t* out) {
        const int top = index * _down.factor;
        detail::reduceRows(_source.pixels + std::ptrdiff_t{top} * _source.stride, _source.stride,
                           std::min(_down.factor, _source.height - top), _source.width, _across, _sums.data(),
                           out);
    }

    ConstPixelRows _source;
    const Axis& _across;
    const Axis& _down;
    std::vector<std::uint16_t> _sums;
    std::vector<std::uint16_t> _rows[2];
    int _index[2] = {-1, -1};
};

void copyRows(ConstPixelRows source, PixelRows target) {
    for (int y = 0; y < target.height; ++y)
        std::memcpy(target.pixels + std::ptrdiff_t{y} * target.stride,
                    source.pixels + std::ptrdiff_t{y} * source.stride, std::size_t(target.width) * 4);
}

// Target rows [first, last) of a resample along `across` and `down`.
void resampleRows(ConstPixelRows source, PixelRows target, const Axis& across, const Axis& down, int first,
                  int last) {
    ReducedRows reduced(source, across, down);
    std::vector<std::uint8_t> mixed(static_cast<std::size_t>(across.reduced) * 4);
    std::vector<std::uint16_t> lanes(static_cast<std::size_t>(target.width + 1) * 4);
    for (int y = first; y < last; ++y) {
        const int a = down.first[y], b = down.second[y];
        const std::uint16_t* top = reduced.row(a, b);
        const std::uint16_t* bottom = reduced.row(b, a);
        detail::sampleRow(top, bottom, down.weight[y], across, target.width, mixed.data(), lanes.data(),
                          target.pixels + std::ptrdiff_t{y} * target.stride);
    }
}

void resampleOnce(ConstPixelRows source, PixelRows target) {
    const Axis across = Axis::between(source.width, target.width);
    const Axis down = Axis::between(source.height, target.height);
    // Bands of target rows, each with reduced rows of its own: a reduced row
    // that two bands share is made twice, alike, so the bytes do not depend
    // on the band count. The source's size is the work.
    detail::forRowBands(
        std::int64_t{source.width} * source.height, target.height, 0,
        [&](int first, int last) { resampleRows(source, target, across, down, first, last); });
}

ConstPixelRows rowsOf(const QImage& image) {
    return {reinterpret_cast<const std::uint32_t*>(image.constBits()), image.width(), image.height(),
            static_cast<int>(image.bytesPerLine() / 4)};
}

} // namespace

void resample(ConstPixelRows source, PixelRows target) {
    if (source.width == target.width && source.height == target.height) {
        copyRows(source, target);
        return;
    }
    // A shrink by more than the box takes in one go: first to an in-between
    // size, so that the bilinear step never skips pixels.
    const int middleWidth = std::max(target.width, (source.width + kMaxBoxFactor - 1) / kMaxBoxFactor);
    const int middleHeight = std::max(target.height, (source.height + kMaxBoxFactor - 1) / kMaxBoxFactor);
    if (middleWidth > target.width || middleHeight > target.height) {
        std::vector<std::uint32_t> middle(static_cast<std::size_t>(middleWidth) * middleHeight);
        resampleOnce(source, {middle.data(), middleWidth, middleHeight, middleWidth});
        resample(ConstPixelRows{middle.data(), middleWidth, middleHeight, middleWidth}, target);
        return;
    }
    resampleOnce(source, target);
}

Result<BitmapPtr> resample(const Bitmap& source, QSize target) {
    using Made = Result<BitmapPtr>;
    if (source.isEmpty()) return Made::failure(QStringLiteral("nothing to resample"));
    if (target.width() < 1 || target.height() < 1 || target.width() > Bitmap::kMaxSide ||
        target.height() > Bitmap::kMaxSide ||
        std::int64_t{target.width()} * target.height() > Bitmap::kMaxPixels)
        return Made::failure(
            QStringLiteral("invalid resample size %1 x %2").arg(target.width()).arg(target.height()));
    // Translucent pixels are averaged premultiplied, so that the colour of
    // clear ones weighs nothing. The target is written whole, so it starts
    // unfilled.
    const bool premultiply = target != QSize(source.width(), source.height()) && !isOpaqueInBands(source);
    QImage scaled(target, premultiply ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    if (scaled.isNull()) return Made::failure(QStringLiteral("out of memory resampling a picture"));
    resample(rowsOf(premultiply ? source.premultiplied() : source.image()),
             PixelRows{reinterpret_cast<std::uint32_t*>(scaled.bits()), scaled.width(), scaled.height(),
                       static_cast<int>(scaled.bytesPerLine() / 4)});
    if (premultiply) scaled.convertTo(QImage::Format_ARGB32);
    auto made = Bitmap::fromImage(scaled, true);
    if (!made) return Made::failure(made.error());
    return std::make_shared<Bitmap>(std::move(made).value());
}

} // namespace platform
