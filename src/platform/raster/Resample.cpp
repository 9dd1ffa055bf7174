#include "platform/raster/Resample.h"

#include "platform/core/SimdClones.h"
#include "platform/raster/detail/RowBands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// A larger whole factor would overflow the box sums' normalisation; a shrink
// beyond it runs in two steps.
constexpr int kMaxBoxFactor = 256;

// How one direction of the target takes the source: the whole factor of the box
// reduction, and for every target pixel the two reduced pixels it lies between
// with the weight of the second, in 1/256.
struct Axis {
    int factor = 1;
    int reduced = 1; // the reduced picture's extent: ⌈source / factor⌉
    std::vector<int> first;
    std::vector<int> second;
    std::vector<std::uint32_t> weight;
    // 256 − weight and weight, four times over for a pixel's channels, with
    // one entry beyond the last so that pixels can be taken two at a time.
    std::vector<std::uint16_t> keepLanes;
    std::vector<std::uint16_t> weightLanes;

    static Axis between(int source, int target) {
        Axis axis;
        axis.factor = std::clamp(source / target, 1, kMaxBoxFactor);
        axis.reduced = (source + axis.factor - 1) / axis.factor;
        axis.first.resize(target);
        axis.second.resize(target);
        axis.weight.resize(target);
        const double step = static_cast<double>(source) / target / axis.factor;
        const double last = axis.reduced - 1;
        for (int i = 0; i < target; ++i) {
            // The target pixel's centre, in the reduced picture's pixel coordinates.
            const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, last);
            int low = static_cast<int>(at);
            auto w = static_cast<std::uint32_t>(std::lround((at - low) * 256));
            if (w == 256) {
                ++low;
                w = 0;
            }
            axis.first[i] = low;
            axis.second[i] = std::min(low + 1, axis.reduced - 1);
            axis.weight[i] = w;
        }
        axis.first.push_back(axis.first.back());
        axis.second.push_back(axis.second.back());
        axis.weight.push_back(axis.weight.back());
        for (const std::uint32_t w : axis.weight)
            for (int c = 0; c < 4; ++c) {
                axis.keepLanes.push_back(static_cast<std::uint16_t>(256 - w));
                axis.weightLanes.push_back(static_cast<std::uint16_t>(w));
            }
        return axis;
    }
};

// 2^24 / count: a box sum times it, shifted right by 16, is the mean in 8.8
// fixed point. Sums reach 255 × count, so the product stays within 32 bits.
std::uint32_t meanMultiplier(int count) {
    return static_cast<std::uint32_t>((std::uint32_t{1} << 24) / static_cast<std::uint32_t>(count));
}

// Adds the bytes of `count` rows, `bytes` each, into `sums`. At most
// kMaxBoxFactor rows, so every sum fits 16 bits.
HUVELA_VECTOR_CLONES void sumRows(const std::uint8_t* __restrict row, std::ptrdiff_t rowBytes, int count,
                                  int bytes, std::uint16_t* __restrict sums) {
    for (int i = 0; i < bytes; ++i)
        sums[i] = row[i];
    for (int r = 1; r < count; ++r) {
        const std::uint8_t* __restrict next = row + r * rowBytes;
        for (int i = 0; i < bytes; ++i)
            sums[i] = static_cast<std::uint16_t>(sums[i] + next[i]);
    }
}

// A row of bytes as 8.8 values.
HUVELA_VECTOR_CLONES void widenRow(const std::uint8_t* __restrict row, int bytes,
                                   std::uint16_t* __restrict out) {
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint16_t>(row[i] << 8);
}

// Sums `Factor` neighbouring pixels of `sums` (4 channels each) into one and
// scales the sum to its mean in 8.8 fixed point. Factor 0 takes `factor`.
template <int Factor>
HUVELA_VECTOR_CLONES void meanColumns(const std::uint16_t* __restrict sums, int blocks, int factor,
                                      std::uint32_t multiplier, std::uint16_t* __restrict out) {
    const int k = Factor > 0 ? Factor : factor;
    for (int b = 0; b < blocks; ++b) {
        const std::uint16_t* block = sums + static_cast<std::ptrdiff_t>(b) * k * 4;
        std::uint32_t total[4] = {0, 0, 0, 0};
        for (int t = 0; t < k; ++t)
            for (int c = 0; c < 4; ++c)
                total[c] += block[t * 4 + c];
        for (int c = 0; c < 4; ++c)
            out[b * 4 + c] = static_cast<std::uint16_t>((total[c] * multiplier) >> 16);
    }
}

// Mixes two rows of 8.8 values, top × (256 − w) + bottom × w, rounded to bytes:
// the step across then works on 16-bit lanes.
HUVELA_VECTOR_CLONES void mixRows(const std::uint16_t* __restrict top, const std::uint16_t* __restrict bottom,
                                  std::uint32_t w, int count, std::uint8_t* __restrict out) {
    const std::uint32_t keep = 256 - w;
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>((top[i] * keep + bottom[i] * w + 32768) >> 16);
}

// One target row from a mixed row of bytes, sampled between the two columns of
// each target pixel, two pixels at a time in 16-bit lanes; then narrowed to
// bytes in a loop of its own, which vectorises where a narrowing per pixel
// would not. `lanes` holds count + 1 pixels.
HUVELA_VECTOR_CLONES void sampleColumns(const std::uint8_t* __restrict mixed, const Axis& axis, int count,
                                        std::uint16_t* __restrict lanes, std::uint8_t* __restrict out) {
    using Bytes = std::uint8_t __attribute__((vector_size(8)));
    using Lanes = std::uint16_t __attribute__((vector_size(16)));
    const int* first = axis.first.data();
    const int* second = axis.second.data();
    for (int x = 0; x < count; x += 2) {
        Bytes a, b;
        std::memcpy(&a, mixed + first[x] * 4, 4);
        std::memcpy(reinterpret_cast<std::uint8_t*>(&a) + 4, mixed + first[x + 1] * 4, 4);
        std::memcpy(&b, mixed + second[x] * 4, 4);
        std::memcpy(reinterpret_cast<std::uint8_t*>(&b) + 4, mixed + second[x + 1] * 4, 4);
        Lanes keep, w;
        std::memcpy(&keep, axis.keepLanes.data() + x * 4, sizeof keep);
        std::memcpy(&w, axis.weightLanes.data() + x * 4, sizeof w);
        const Lanes pixels =
            (__builtin_convertvector(a, Lanes) * keep + __builtin_convertvector(b, Lanes) * w + 128) >> 8;
        std::memcpy(lanes + x * 4, &pixels, sizeof pixels);
    }
    for (int i = 0; i < count * 4; ++i)
        out[i] = static_cast<std::uint8_t>(lanes[i]);
}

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
        const int count = std::min(_down.factor, _source.height - top);
        const auto* first =
            reinterpret_cast<const std::uint8_t*>(_source.pixels + std::ptrdiff_t{top} * _source.stride);
        const int k = _across.factor;
        if (k == 1 && count == 1) { // nothing to average: the row itself, in 8.8
            widenRow(first, _source.width * 4, out);
            return;
        }
        sumRows(first, std::ptrdiff_t{_source.stride} * 4, count, _source.width * 4, _sums.data());

        const int whole = _source.width / k;
        const std::uint32_t multiplier = meanMultiplier(k * count);
        if (k == 1)
            meanColumns<1>(_sums.data(), whole, k, multiplier, out);
        else if (k == 2)
            meanColumns<2>(_sums.data(), whole, k, multiplier, out);
        else
            meanColumns<0>(_sums.data(), whole, k, multiplier, out);
        // A last block that the source's width cuts short averages what it has.
        if (const int rest = _source.width - whole * k; rest > 0)
            meanColumns<0>(_sums.data() + std::ptrdiff_t{whole} * k * 4, 1, rest,
                           meanMultiplier(rest * count), out + std::ptrdiff_t{whole} * 4);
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
        mixRows(top, bottom, down.weight[y], across.reduced * 4, mixed.data());
        sampleColumns(mixed.data(), across, target.width, lanes.data(),
                      reinterpret_cast<std::uint8_t*>(target.pixels + std::ptrdiff_t{y} * target.stride));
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

bool isOpaque(const Bitmap& bitmap) {
    if (!bitmap.transparent()) return true;
    std::uint32_t all = 0xFFFFFFFFu;
    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint32_t* row = bitmap.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x)
            all &= row[x];
    }
    return all >> 24 == 0xFF;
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
    const bool premultiply = target != QSize(source.width(), source.height()) && !isOpaque(source);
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
