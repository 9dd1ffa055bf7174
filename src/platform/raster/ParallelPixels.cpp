/*
 * Runs whole-picture pixel work (an opacity scan, a copy, a clear to transparent, an in-place
 * unpremultiply) as bands of rows handed to detail::forRowBands. Each function takes its row
 * pointers and strides before the bands start, so the band bodies touch only raw memory, each
 * writing just its own rows. Where a band can end the work early, a shared atomic flag tells the
 * others to stop at their next row.
 */
#include "platform/raster/ParallelPixels.h"

#include "platform/raster/detail/RowBands.h"
#include "platform/raster/detail/RowPairs.h"

#include <atomic>
#include <cstring>

namespace platform {
namespace {

// Widened before multiplying: 50000 × 50000 is 2.5 billion, beyond a 32-bit int.
std::int64_t pixelsOf(QSize size) {
    return std::int64_t{size.width()} * size.height();
}

} // namespace

bool isOpaqueInBands(const Bitmap& bitmap) {
    if (!bitmap.transparent() || bitmap.isEmpty()) return true;
    const int width = bitmap.width();
    const std::uint32_t* const first = bitmap.bits();
    const std::ptrdiff_t stride = bitmap.pixelsPerLine();
    // Goes only from true to false, and no other data is published through it, so relaxed loads in
    // the bands are enough.
    std::atomic<bool> opaque = true;
    detail::forRowBands(pixelsOf(bitmap.rect().size()), bitmap.height(), 0, [&](int top, int bottom) {
        for (int y = top; y < bottom && opaque.load(std::memory_order_relaxed); ++y)
            if (!detail::rowOpaque(first + y * stride, width)) opaque = false;
    });
    return opaque;
}

Result<BitmapPtr> copyInBands(const Bitmap& source, bool opaque) {
    if (source.isEmpty()) return Result<BitmapPtr>::failure(QStringLiteral("no picture to copy"));
    // The caller's `opaque` is taken at its word: the pixels are not scanned here.
    const bool transparent = source.transparent() && !opaque;
    // Unfilled: every row is written below.
    QImage pixels(source.width(), source.height(),
                  transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (pixels.isNull())
        return Result<BitmapPtr>::failure(
            QStringLiteral("no memory for a copy of %1 x %2").arg(source.width()).arg(source.height()));
    auto made = Bitmap::fromImage(pixels, transparent);
    // QImage shares its pixels between copies; while this handle lived, asking for mutable rows
    // could force a deep copy.
    pixels = QImage();
    if (!made) return Result<BitmapPtr>::failure(made.error());
    auto copy = std::make_shared<Bitmap>(std::move(made).value());
    // Taken here: a bitmap notes its changes on the thread that asks for mutable rows.
    std::uint32_t* const target = copy->bits();
    const std::uint32_t* const from = source.bits();
    const std::ptrdiff_t targetStride = copy->pixelsPerLine();
    const std::ptrdiff_t sourceStride = source.pixelsPerLine();
    // Only the pixels are copied, four bytes each, as the two strides may differ.
    const auto rowBytes = static_cast<std::size_t>(source.width()) * 4;
    detail::forRowBands(pixelsOf(source.rect().size()), source.height(), 0, [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            std::memcpy(target + y * targetStride, from + y * sourceStride, rowBytes);
    });
    return copy;
}

QImage transparentPictureInBands(QSize size) {
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) return picture;
    uchar* const bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    detail::forRowBands(pixelsOf(size), size.height(), 0, [&](int top, int bottom) {
        std::memset(bits + top * stride, 0, static_cast<std::size_t>((bottom - top) * stride));
    });
    return picture;
}

// Other formats count as done and stay untouched. After false, some rows may already be plain
// while the format still says premultiplied, so the picture's contents can't be relied on.
bool unpremultiplyInBands(QImage& picture) {
    if (picture.format() != QImage::Format_ARGB32_Premultiplied) return true;
    uchar* const bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    const int width = picture.width();
    std::atomic<bool> converted = true;
    detail::forRowBands(pixelsOf(picture.size()), picture.height(), 0, [&](int top, int bottom) {
        for (int y = top; y < bottom && converted.load(std::memory_order_relaxed); ++y) {
            uchar* const row = bits + y * stride;
            // An opaque row, the usual one, is already its own plain form.
            if (detail::rowOpaque(reinterpret_cast<const std::uint32_t*>(row), width)) continue;
            // Qt's vector conversion rounds some values otherwise than
            // qUnpremultiply does: the row goes through the conversion itself.
            const QImage plain =
                QImage(static_cast<const uchar*>(row), width, 1, stride, QImage::Format_ARGB32_Premultiplied)
                    .convertToFormat(QImage::Format_ARGB32);
            if (plain.isNull()) {
                converted = false;
                return;
            }
            std::memcpy(row, plain.constBits(), static_cast<std::size_t>(width) * 4);
        }
    });
    if (!converted) return false;
    // Relabels the pixels without converting them, so it must wait until every row is plain.
    picture.reinterpretAsFormat(QImage::Format_ARGB32);
    return true;
}

} // namespace platform
