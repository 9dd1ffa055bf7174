#include "platform/raster/BoxBlur.h"

#include "platform/raster/PixelCopy.h"
#include "platform/raster/detail/BoxBlurBands.h"
#include "platform/raster/detail/PlaneBlur.h"
#include "platform/raster/detail/RowBands.h"
#include "platform/raster/detail/RowPairs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace platform {
namespace {

// One blur: the picture (in the source's coordinates), the part of it that
// lands in the target (`written`, in the picture's own coordinates) and where
// that part starts in the target.
// `targetBase` is taken once, before any band runs: taking the target's bits
// may detach shared pixels, which must not happen on several threads.
struct Job {
    const Bitmap& source;
    QRect picture;
    Bitmap& target;
    QRect written;
    QPoint targetPoint;
    detail::BlurWindow horizontal;
    detail::BlurWindow vertical;
    std::uint32_t* targetBase;
};

// An opaque picture: the bytes are blurred as they are (premultiplying by 255
// changes nothing), eight bits a channel. `rowIn` gives the picture's rows;
// the rows [firstRow, lastRow) of `written` are made.
template <typename RowIn>
HUVELA_VECTOR_CLONES void blurOpaqueRows(const Job& job, const RowIn& rowIn, int firstRow, int lastRow) {
    const std::ptrdiff_t targetStride = job.target.pixelsPerLine();
    auto rowTarget = [&](int y) {
        return reinterpret_cast<std::uint8_t*>(job.targetBase +
                                               (job.targetPoint.y() + y - job.written.top()) * targetStride +
                                               job.targetPoint.x());
    };
    detail::PlaneBlur<std::uint8_t, 4> blur(job.picture.width(), job.picture.height(), job.horizontal,
                                            job.vertical);
    blur.runBytes(firstRow, lastRow, job.written.left(), job.written.right() + 1, rowIn, rowTarget,
                  detail::forcedAlpha(job.target) | 0xFF000000u);
}

// A picture with transparency, from its premultiplied plane: the results are
// divided out again.
template <typename RowIn>
HUVELA_VECTOR_CLONES void blurTranslucentRows(const Job& job, const RowIn& rowIn, int firstRow, int lastRow) {
    const std::ptrdiff_t targetStride = job.target.pixelsPerLine();
    const std::uint32_t alphaBits = detail::forcedAlpha(job.target);
    // Unpremultiplying in three plain passes (scale per channel, round, pack)
    // keeps each loop simple enough to vectorise.
    const int writtenWidth = job.written.width();
    const std::size_t writtenValues = static_cast<std::size_t>(writtenWidth) * 4;
    std::vector<float> scale(writtenValues);
    std::vector<std::int32_t> levels(writtenValues);
    auto rowOut = [&](int y, const std::uint16_t* __restrict values) {
        float* __restrict factor = scale.data();
        std::int32_t* __restrict level = levels.data();
        for (int x = 0; x < writtenWidth; ++x) {
            // Below half a level of alpha the pixel is transparent and its colour is 0.
            const float alpha = static_cast<float>(values[x * 4 + 3]);
            const float toColour = alpha >= 127.5f ? 255.0f / alpha : 0.0f;
            factor[x * 4] = factor[x * 4 + 1] = factor[x * 4 + 2] = toColour;
            factor[x * 4 + 3] = 1.0f / 255.0f;
        }
        for (std::size_t i = 0; i < writtenValues; ++i)
            level[i] = std::min(static_cast<std::int32_t>(static_cast<float>(values[i]) * factor[i] + 0.5f), 255);
        std::uint32_t* __restrict row = job.targetBase +
                                        (job.targetPoint.y() + y - job.written.top()) * targetStride +
                                        job.targetPoint.x();
        for (int x = 0; x < writtenWidth; ++x)
            row[x] = static_cast<std::uint32_t>((level[x * 4 + 3] << 24) | (level[x * 4 + 2] << 16) |
                                                (level[x * 4 + 1] << 8) | level[x * 4]) |
                     alphaBits;
    };
    detail::PlaneBlur<std::uint16_t, 4> blur(job.picture.width(), job.picture.height(), job.horizontal,
                                             job.vertical);
    blur.runFixed(firstRow, lastRow, job.written.left(), job.written.right() + 1, rowIn, rowOut);
}

// Colours premultiplied into 16-bit products (c·a, and alpha as a·255, all in
// 0..65025), so that no precision is lost, for the rows [firstRow, lastRow).
HUVELA_VECTOR_CLONES void premultiplyRows(const Job& job, std::uint16_t* plane, int firstRow, int lastRow) {
    const int width = job.picture.width();
    for (int y = firstRow; y < lastRow; ++y) {
        const std::uint32_t* __restrict in = job.source.scanLine(job.picture.top() + y) + job.picture.left();
        std::uint16_t* __restrict out =
            plane + static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = in[x];
            const std::uint32_t a = p >> 24;
            out[x * 4 + 0] = static_cast<std::uint16_t>((p & 0xFF) * a);
            out[x * 4 + 1] = static_cast<std::uint16_t>(((p >> 8) & 0xFF) * a);
            out[x * 4 + 2] = static_cast<std::uint16_t>(((p >> 16) & 0xFF) * a);
            out[x * 4 + 3] = static_cast<std::uint16_t>(a * 255);
        }
    }
}

// Every band sums its own windows afresh from the same integers, so the
// result does not depend on the bands.
template <typename Fn>
void inBands(const Job& job, int threads, int rows, Fn&& fn) {
    detail::forRowBands(std::int64_t{job.picture.width()} * job.picture.height(), rows, threads, fn);
}

void blurOpaque(const Job& job, int threads) {
    const int width = job.picture.width();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Reading the source in place is fine unless the target is the same bitmap.
    std::vector<std::uint8_t> copy;
    if (&job.source == &job.target) {
        copy.resize(rowBytes * static_cast<std::size_t>(job.picture.height()));
        for (int y = 0; y < job.picture.height(); ++y)
            std::memcpy(copy.data() + rowBytes * static_cast<std::size_t>(y),
                        job.source.scanLine(job.picture.top() + y) + job.picture.left(), rowBytes);
    }
    const std::uint32_t* sourceBase = job.source.bits() + job.picture.left();
    const std::ptrdiff_t sourceStride = job.source.pixelsPerLine();
    const int top = job.picture.top();
    const std::uint8_t* copied = copy.data();
    auto rowIn = [=](int y) -> const std::uint8_t* {
        if (copied) return copied + rowBytes * static_cast<std::size_t>(y);
        return reinterpret_cast<const std::uint8_t*>(sourceBase + (top + y) * sourceStride);
    };
    inBands(job, threads, job.written.height(), [&](int first, int last) {
        blurOpaqueRows(job, rowIn, job.written.top() + first, job.written.top() + last);
    });
}

void blurTranslucent(const Job& job, int threads) {
    const std::size_t rowValues = static_cast<std::size_t>(job.picture.width()) * 4;
    // Every value is written below before it is read, so the plane is not zeroed first.
    const auto plane = std::make_unique_for_overwrite<std::uint16_t[]>(
        rowValues * static_cast<std::size_t>(job.picture.height()));
    inBands(job, threads, job.picture.height(),
            [&](int first, int last) { premultiplyRows(job, plane.get(), first, last); });
    const std::uint16_t* values = plane.get();
    auto rowIn = [=](int y) -> const std::uint16_t* {
        return values + rowValues * static_cast<std::size_t>(y);
    };
    inBands(job, threads, job.written.height(), [&](int first, int last) {
        blurTranslucentRows(job, rowIn, job.written.top() + first, job.written.top() + last);
    });
}

} // namespace

namespace detail {

Status applyBoxBlur(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint, float blurX,
                    float blurY, int threads) {
    const QRect picture = sourceRect.isEmpty() ? QRect() : sourceRect & source.rect();
    const CopyRegion region = CopyRegion::clip(source.rect(), sourceRect, target.rect(), targetPoint);
    if (picture.isEmpty() || region.isEmpty()) return {};

    const auto horizontal = BlurWindow::forAmount(blurX, picture.width());
    const auto vertical = BlurWindow::forAmount(blurY, picture.height());
    if (!horizontal.active && !vertical.active) {
        copyPixels(source, region.source, target, region.target);
        return {};
    }
    const Job job{source,        picture,    target,   region.source.translated(-picture.topLeft()),
                  region.target, horizontal, vertical, target.bits()};
    try {
        if (allOpaque(source, picture))
            blurOpaque(job, threads);
        else
            blurTranslucent(job, threads);
    } catch (const std::bad_alloc&) {
        return Status::failure(QStringLiteral("out of memory blurring a %1 x %2 picture")
                                   .arg(picture.width())
                                   .arg(picture.height()));
    }
    return {};
}

} // namespace detail

Status applyBoxBlur(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint, float blurX,
                    float blurY) {
    return detail::applyBoxBlur(source, sourceRect, target, targetPoint, blurX, blurY, 0);
}

} // namespace platform
