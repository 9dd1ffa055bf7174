#include "platform/raster/BoxBlur.h"

#include "platform/raster/PixelCopy.h"
#include "platform/raster/detail/PlaneBlur.h"
#include "platform/raster/detail/RowPairs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace platform {
namespace {

// Where the blurred picture lands: `written` is the part of the picture (in its
// own coordinates) that falls inside the target, `target` where it starts there.
struct Placement {
    QRect written;
    QPoint target;
};

// An opaque picture: the bytes are blurred as they are (premultiplying by 255
// changes nothing), eight bits a channel.
HUVELA_VECTOR_CLONES void blurOpaque(const Bitmap& source, QRect picture, Bitmap& target,
                                     const Placement& place, detail::BlurWindow horizontal,
                                     detail::BlurWindow vertical) {
    const int width = picture.width();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Reading the source in place is fine unless the target is the same bitmap.
    std::vector<std::uint8_t> copy;
    if (&source == &target) {
        copy.resize(rowBytes * static_cast<std::size_t>(picture.height()));
        for (int y = 0; y < picture.height(); ++y)
            std::memcpy(copy.data() + rowBytes * static_cast<std::size_t>(y),
                        source.scanLine(picture.top() + y) + picture.left(), rowBytes);
    }
    std::uint32_t* targetBase = target.bits();
    const std::ptrdiff_t targetStride = target.pixelsPerLine();
    const std::uint32_t alphaBits = detail::forcedAlpha(target) | 0xFF000000u;
    auto rowIn = [&](int y) -> const std::uint8_t* {
        if (!copy.empty()) return copy.data() + rowBytes * static_cast<std::size_t>(y);
        return reinterpret_cast<const std::uint8_t*>(source.scanLine(picture.top() + y) + picture.left());
    };
    const int targetLeft = place.target.x();
    const int writtenTop = place.written.top();
    const int writtenWidth = place.written.width();
    auto rowOut = [&](int y, const float* __restrict values) {
        std::uint32_t* row = targetBase + (place.target.y() + y - writtenTop) * targetStride + targetLeft;
        auto* __restrict bytes = reinterpret_cast<std::uint8_t*>(row);
        // Values are sums of non-negative terms: only the top needs a clamp.
        for (int i = 0; i < writtenWidth * 4; ++i)
            bytes[i] = static_cast<std::uint8_t>(std::min(static_cast<std::int32_t>(values[i] + 0.5f), 255));
        for (int x = 0; x < writtenWidth; ++x)
            row[x] |= alphaBits;
    };
    detail::PlaneBlur<std::uint8_t, 4> blur(width, picture.height(), horizontal, vertical);
    blur.run(place.written.top(), place.written.bottom() + 1, place.written.left(), place.written.right() + 1,
             rowIn, rowOut);
}

// A picture with transparency: colours are premultiplied into 16-bit products
// (c·a, and alpha as a·255, all in 0..65025) so that no precision is lost, blurred,
// and divided out again.
HUVELA_VECTOR_CLONES void blurTransparent(const Bitmap& source, QRect picture, Bitmap& target,
                                          const Placement& place, detail::BlurWindow horizontal,
                                          detail::BlurWindow vertical) {
    const int width = picture.width();
    const std::size_t rowValues = static_cast<std::size_t>(width) * 4;
    // Every value is written below before it is read, so the plane is not zeroed first.
    const auto plane = std::make_unique_for_overwrite<std::uint16_t[]>(
        rowValues * static_cast<std::size_t>(picture.height()));
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint32_t* in = source.scanLine(picture.top() + y) + picture.left();
        std::uint16_t* out = plane.get() + rowValues * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = in[x];
            const std::uint32_t a = p >> 24;
            out[x * 4 + 0] = static_cast<std::uint16_t>((p & 0xFF) * a);
            out[x * 4 + 1] = static_cast<std::uint16_t>(((p >> 8) & 0xFF) * a);
            out[x * 4 + 2] = static_cast<std::uint16_t>(((p >> 16) & 0xFF) * a);
            out[x * 4 + 3] = static_cast<std::uint16_t>(a * 255);
        }
    }
    std::uint32_t* targetBase = target.bits();
    const std::ptrdiff_t targetStride = target.pixelsPerLine();
    const std::uint32_t alphaBits = detail::forcedAlpha(target);
    auto rowIn = [&](int y) -> const std::uint16_t* {
        return plane.get() + rowValues * static_cast<std::size_t>(y);
    };
    // Unpremultiplying in three plain passes (scale per channel, round, pack)
    // keeps each loop simple enough to vectorise.
    const int writtenWidth = place.written.width();
    const std::size_t writtenValues = static_cast<std::size_t>(writtenWidth) * 4;
    std::vector<float> scale(writtenValues);
    std::vector<std::int32_t> levels(writtenValues);
    auto rowOut = [&](int y, const float* __restrict values) {
        float* __restrict factor = scale.data();
        std::int32_t* __restrict level = levels.data();
        for (int x = 0; x < writtenWidth; ++x) {
            // Below half a level of alpha the pixel is transparent and its colour is 0.
            const float alpha = values[x * 4 + 3];
            const float toColour = alpha >= 127.5f ? 255.0f / alpha : 0.0f;
            factor[x * 4] = factor[x * 4 + 1] = factor[x * 4 + 2] = toColour;
            factor[x * 4 + 3] = 1.0f / 255.0f;
        }
        for (std::size_t i = 0; i < writtenValues; ++i)
            level[i] = std::min(static_cast<std::int32_t>(values[i] * factor[i] + 0.5f), 255);
        std::uint32_t* __restrict row =
            targetBase + (place.target.y() + y - place.written.top()) * targetStride + place.target.x();
        for (int x = 0; x < writtenWidth; ++x)
            row[x] = static_cast<std::uint32_t>((level[x * 4 + 3] << 24) | (level[x * 4 + 2] << 16) |
                                                (level[x * 4 + 1] << 8) | level[x * 4]) |
                     alphaBits;
    };
    detail::PlaneBlur<std::uint16_t, 4> blur(width, picture.height(), horizontal, vertical);
    blur.run(place.written.top(), place.written.bottom() + 1, place.written.left(), place.written.right() + 1,
             rowIn, rowOut);
}

} // namespace

Status applyBoxBlur(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint, float blurX,
                    float blurY) {
    const QRect picture = sourceRect.isEmpty() ? QRect() : sourceRect & source.rect();
    const CopyRegion region = CopyRegion::clip(source.rect(), sourceRect, target.rect(), targetPoint);
    if (picture.isEmpty() || region.isEmpty()) return {};

    const auto horizontal = detail::BlurWindow::forAmount(blurX, picture.width());
    const auto vertical = detail::BlurWindow::forAmount(blurY, picture.height());
    if (!horizontal.active && !vertical.active) {
        copyPixels(source, region.source, target, region.target);
        return {};
    }
    const Placement place{region.source.translated(-picture.topLeft()), region.target};
    try {
        if (detail::allOpaque(source, picture))
            blurOpaque(source, picture, target, place, horizontal, vertical);
        else
            blurTransparent(source, picture, target, place, horizontal, vertical);
    } catch (const std::bad_alloc&) {
        return Status::failure(QStringLiteral("out of memory blurring a %1 x %2 picture")
                                   .arg(picture.width())
                                   .arg(picture.height()));
    }
    return {};
}

} // namespace platform
