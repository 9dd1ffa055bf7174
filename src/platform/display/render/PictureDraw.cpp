#include "platform/display/render/PictureDraw.h"

#include "platform/display/render/RenderMask.h"
#include "platform/raster/PictureBlend.h"

#include <QRegion>

#include <cmath>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

// QPainter's raster engine samples a span's pixels this many at a time,
// each run starting its 16.16 sample position afresh from the pixel's
// centre, and stepping from there.
constexpr int kSampledRun = 2048;
constexpr double kFixedOne = 65536.0;
// Positions and offsets the engine takes in 16.16 fixed point.
constexpr double kMaxFixedCoordinate = 1e4;

// The painter's opacity as the engine applies it to a picture: 0..255.
int opacityLevel(const QPainter& painter) {
    const auto steps = static_cast<int>(painter.opacity() * 256);
    return std::clamp(steps, 0, 256) * 255 >> 8;
}

QImage* imageTarget(QPainter& painter) {
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    // On a scaled device the painter's transform is not the whole way to its pixels.
    return image->format() == QImage::Format_ARGB32_Premultiplied && image->devicePixelRatio() == 1 ? image
                                                                                                    : nullptr;
}

bool movedByWholePixels(const QTransform& m) {
    return m.isAffine() && m.m11() == 1 && m.m22() == 1 && m.m12() == 0 && m.m21() == 0 &&
           m.dx() == std::round(m.dx()) && m.dy() == std::round(m.dy()) && std::abs(m.dx()) < 1 << 30 &&
           std::abs(m.dy()) < 1 << 30;
}

ConstPixelRows rowsOf(const QImage& image, const QRect& area) {
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    const auto* first = reinterpret_cast<const std::uint32_t*>(image.constBits()) +
                        static_cast<std::ptrdiff_t>(area.top()) * stride + area.left();
    return {first, area.width(), area.height(), stride};
}

// Masked pictures are made and put down this many pixels at a time: a
// block small enough to stay in the first cache between the two steps.
constexpr int kComposedBlock = 256;

// Whether every one of `count` premultiplied pixels is clear.
bool allClear(const std::uint32_t* pixels, int count) {
    std::uint32_t any = 0;
    for (int i = 0; i < count; ++i)
        any |= pixels[i];
    return any == 0;
}

// `rows` of `area` in the target whose pixels start at `bits`, from its row `first` to `last`.
PixelRows bandOf(std::uint32_t* bits, int stride, const QRect& area, int first, int last) {
    return {bits + static_cast<std::ptrdiff_t>(area.top() + first) * stride + area.left(), area.width(),
            last - first, stride};
}

// `part` moved by whole pixels: blended row by row.
bool blendMoved(QImage& target, const PaintBands& bands, const QImage& image, const QRect& part,
                const QRect& knownOpaque, const QTransform& toDevice, int opacity) {
    const bool opaque = !image.hasAlphaChannel();
    // The engine mixes an opaque picture put down translucently in another way.
    if (opaque && opacity != 255) return false;
    const QPoint offset(static_cast<int>(toDevice.dx()), static_cast<int>(toDevice.dy()));
    const QRect area = part.translated(offset) & *bands.clip;
    if (area.isEmpty()) return true;
    // The pixels known opaque are copied; the rest blended.
    const QRect solid = knownOpaque.translated(offset) & area;
    std::uint32_t* bits = reinterpret_cast<std::uint32_t*>(target.bits());
    const int stride = static_cast<int>(target.bytesPerLine() / 4);
    const auto put = [&](int left, int right, int y, bool copied) {
        if (left >= right) return;
        const QRect row(left, y, right - left, 1);
        blendPicture(rowsOf(image, row.translated(-offset)), bandOf(bits, stride, row, 0, 1), opacity,
                     opaque || copied);
    };
    forPictureBands(area.size(), bands.threads, [&](int first, int last) {
        for (int y = area.top() + first; y < area.top() + last; ++y) {
            if (y < solid.top() || y > solid.bottom()) {
                put(area.left(), area.right() + 1, y, false);
                continue;
            }
            put(area.left(), solid.left(), y, false);
            put(solid.left(), solid.right() + 1, y, true);
            put(solid.right() + 1, area.right() + 1, y, false);
        }
    });
    return true;
}

// `part` scaled with smoothing: the engine's bilinear sampling over the
// pixels the picture covers whole; its edges are drawn by the painter.
bool blendScaled(QPainter& painter, QImage& target, const PaintBands& bands, const QImage& image,
                 const QRect& part, bool knownOpaque, const QTransform& toDevice, int opacity) {
    if (!painter.testRenderHint(QPainter::Antialiasing)) return false;
    // The inverse as the engine takes it, nudged to round the same way.
    bool invertible = false;
    const QTransform inverse =
        (QTransform::fromTranslate(1.0 / kFixedOne, 1.0 / kFixedOne) * toDevice).inverted(&invertible);
    if (!invertible || !(inverse.m11() * inverse.m11() < 1e4) || !(inverse.m22() * inverse.m22() < 1e4) ||
        !(inverse.m11() * inverse.m11() > 1 / kFixedOne) ||
        !(inverse.m22() * inverse.m22() > 1 / kFixedOne) || !(std::abs(inverse.dx()) < kMaxFixedCoordinate) ||
        !(std::abs(inverse.dy()) < kMaxFixedCoordinate))
        return false;
    // Below half the width the engine samples with coarser weights.
    const auto step = static_cast<std::int32_t>(inverse.m11() * kFixedOne);
    if (step <= 0 || step > 2 * 65536) return false;
    const QRect clip = *bands.clip;
    const QRect covered = wholePixelsCovered(toDevice, part, clip);
    if (covered.isEmpty()) return false;
    const QRectF area = toDevice.mapRect(QRectF(part)) & QRectF(clip);
    // Each row's span starts at the picture's first pixel, partly covered or
    // not, or at the clip.
    const int spanStart = std::max(static_cast<int>(std::floor(area.left())), clip.left());

    std::vector<std::int32_t> columns(static_cast<std::size_t>(covered.width()));
    for (int x = covered.left(); x <= covered.right(); ++x) {
        const int run = spanStart + (x - spanStart) / kSampledRun * kSampledRun;
        const auto start =
            static_cast<std::int32_t>((inverse.m11() * (run + 0.5) + inverse.dx()) * kFixedOne) - 32768;
        columns[static_cast<std::size_t>(x - covered.left())] =
            start + (x - run) * step - part.left() * 65536;
    }
    std::vector<std::int32_t> rows(static_cast<std::size_t>(covered.height()));
    for (int y = covered.top(); y <= covered.bottom(); ++y)
        rows[static_cast<std::size_t>(y - covered.top())] =
            static_cast<std::int32_t>((inverse.m22() * (y + 0.5) + inverse.dy()) * kFixedOne) - 32768 -
            part.top() * 65536;

    const ConstPixelRows source = rowsOf(image, part);
    // Samples of opaque pixels alone, the edges repeated, are opaque.
    const bool opaque = knownOpaque || !image.hasAlphaChannel();
    std::uint32_t* bits = reinterpret_cast<std::uint32_t*>(target.bits());
    const int stride = static_cast<int>(target.bytesPerLine() / 4);
    forPictureBands(covered.size(), bands.threads, [&](int first, int last) {
        blendBilinear(source, columns.data(), rows.data() + first, bandOf(bits, stride, covered, first, last),
                      opacity, opaque);
    });

    const QRegion edges = QRegion(area.toAlignedRect() & clip).subtracted(covered);
    if (edges.isEmpty()) return true;
    painter.save();
    painter.resetTransform();
    painter.setClipRegion(edges, Qt::IntersectClip);
    painter.setTransform(toDevice);
    painter.drawImage(QRectF(part), image, QRectF(part));
    painter.restore();
    return true;
}

// `part` scaled without smoothing, as the engine's scaling blit picks its
// pixels: the target is `part` mapped corner to corner, rounded to whole
// pixels and clipped; from the first pixel of that, 16.16 steps of the
// source's size over the target's pick the source pixel for each pixel
// (indices into the whole image, not only `part`). A last column or row
// that would step past the image is left out.
bool blendUnsmoothed(QImage& target, const PaintBands& bands, const QImage& image, const QRect& part,
                     const QTransform& toDevice, int opacity, bool antialiased) {
    // An opaque picture is mixed by other arithmetic; unsmoothed and not
    // anti-aliased, the target is rounded first and a lone pixel is filled.
    if (image.format() != QImage::Format_ARGB32_Premultiplied || !antialiased) return false;
    const QRectF source(part);
    const QPointF topLeft = toDevice.map(source.topLeft());
    const QPointF bottomRight = toDevice.map(source.bottomRight());
    const QRectF mapped(topLeft, bottomRight);
    // What the engine takes in 16-bit coordinates.
    constexpr double kMaxBlitCoordinate = 0x7fff;
    const QRectF bounds = toDevice.mapRect(source);
    if (source.width() > kMaxBlitCoordinate || source.height() > kMaxBlitCoordinate ||
        !(bounds.left() >= -kMaxBlitCoordinate && bounds.top() >= -kMaxBlitCoordinate &&
          bounds.right() <= kMaxBlitCoordinate && bounds.bottom() <= kMaxBlitCoordinate &&
          bounds.width() <= kMaxBlitCoordinate && bounds.height() <= kMaxBlitCoordinate) ||
        !(toDevice.m11() < 512) || !(toDevice.m22() < 512))
        return false;
    const double sx = source.width() / mapped.width();
    const double sy = source.height() / mapped.height();
    const auto stepX = static_cast<std::int32_t>(kFixedOne * sx);
    const auto stepY = static_cast<std::int32_t>(kFixedOne * sy);
    const QRect area = mapped.normalized().toRect() & *bands.clip;
    if (area.isEmpty()) return true;
    // The engine's unsigned 16.16 positions, which wrap as it steps.
    const auto firstX = static_cast<std::uint32_t>(source.left() * kFixedOne) +
                        static_cast<std::uint32_t>(static_cast<int>(
                            std::ceil((area.left() + 0.5 - mapped.left()) * sx * kFixedOne) - 1));
    const auto firstY = static_cast<std::uint32_t>(source.top() * kFixedOne) +
                        static_cast<std::uint32_t>(static_cast<int>(
                            std::ceil((area.top() + 0.5 - mapped.top()) * sy * kFixedOne) - 1));
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    const auto pick = [](std::uint32_t first, std::int32_t step, int i) {
        return static_cast<std::int32_t>(
            (first + static_cast<std::uint32_t>(step) * static_cast<std::uint32_t>(i)) >> 16);
    };
    int width = area.width();
    int height = area.height();
    if (pick(firstX, stepX, width - 1) >= stride) --width;
    if (pick(firstY, stepY, height - 1) >= image.height()) --height;
    if (width <= 0 || height <= 0) return true;
    std::vector<std::int32_t> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] = pick(firstX, stepX, x);
    std::vector<std::int32_t> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = pick(firstY, stepY, y);
    // Positions that wrapped below the image are not the engine's to read.
    if (columns.front() > columns.back() || columns.back() >= image.width() || rows.front() > rows.back() ||
        rows.back() >= image.height())
        return false;
    const ConstPixelRows whole = rowsOf(image, image.rect());
    std::uint32_t* bits = reinterpret_cast<std::uint32_t*>(target.bits());
    const int targetStride = static_cast<int>(target.bytesPerLine() / 4);
    const QRect drawn(area.topLeft(), QSize(width, height));
    forPictureBands(drawn.size(), bands.threads, [&](int first, int last) {
        blendNearest(whole, columns.data(), rows.data() + first,
                     bandOf(bits, targetStride, drawn, first, last), opacity);
    });
    return true;
}

} // namespace

bool composeAndDrawDirect(QPainter& painter, const PaintBands& bands, const QImage& picture,
                          const QImage& coverage, const std::vector<ShownColumns>* shown) {
    if (!bands.clip || picture.isNull() || picture.format() != QImage::Format_ARGB32_Premultiplied ||
        coverage.size() != picture.size() || coverage.format() != QImage::Format_ARGB32_Premultiplied ||
        (shown && shown->size() != static_cast<std::size_t>(picture.height())))
        return false;
    QImage* target = imageTarget(painter);
    const QTransform toDevice = painter.transform();
    const int opacity = opacityLevel(painter);
    if (!target || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !movedByWholePixels(toDevice) || opacity == 0)
        return false;
    const QPoint offset(static_cast<int>(toDevice.dx()), static_cast<int>(toDevice.dy()));
    const QRect area = picture.rect().translated(offset) & *bands.clip;
    if (area.isEmpty()) return true;
    const QRect inPicture = area.translated(-offset);
    const ConstPixelRows from = rowsOf(picture, inPicture);
    const ConstPixelRows alphas = rowsOf(coverage, inPicture);
    // Taken on this thread: writable pixels may detach, which no band may do.
    auto* const bits = reinterpret_cast<std::uint32_t*>(target->bits());
    const int stride = static_cast<int>(target->bytesPerLine() / 4);
    forPictureBands(area.size(), bands.threads, [&](int first, int last) {
        alignas(64) std::uint32_t product[kComposedBlock];
        for (int y = first; y < last; ++y) {
            const std::uint32_t* const source = from.pixels + static_cast<std::ptrdiff_t>(y) * from.stride;
            const std::uint32_t* const mask = alphas.pixels + static_cast<std::ptrdiff_t>(y) * alphas.stride;
            const PixelRows row = bandOf(bits, stride, area, y, y + 1);
            int begin = 0;
            int end = area.width();
            if (shown) {
                const ShownColumns columns = (*shown)[static_cast<std::size_t>(inPicture.top() + y)];
                begin = std::max(begin, columns.begin - inPicture.left());
                end = std::min(end, columns.end - inPicture.left());
            }
            for (int x = begin; x < end; x += kComposedBlock) {
                const int count = std::min(kComposedBlock, end - x);
                if (allClear(mask + x, count)) continue;
                multiplyRowByCoverage(source + x, mask + x, product, count);
                blendPicture({product, count, 1, count}, {row.pixels + x, count, 1, row.stride}, opacity);
            }
        }
    });
    return true;
}

QRect wholePixelsCovered(const QTransform& toDevice, const QRect& part, const QRect& clip) {
    if (toDevice.type() > QTransform::TxScale || !(toDevice.m11() > 0) || !(toDevice.m22() > 0)) return {};
    const QRectF area = toDevice.mapRect(QRectF(part));
    const double left = std::max(std::ceil(area.left()), double(clip.left()));
    const double top = std::max(std::ceil(area.top()), double(clip.top()));
    const double right = std::min(std::floor(area.right()), double(clip.right()) + 1);
    const double bottom = std::min(std::floor(area.bottom()), double(clip.bottom()) + 1);
    // False for areas that are not numbers, too.
    if (!(left < right && top < bottom)) return {};
    return {QPoint(static_cast<int>(left), static_cast<int>(top)),
            QPoint(static_cast<int>(right) - 1, static_cast<int>(bottom) - 1)};
}

bool drawPictureDirect(QPainter& painter, const PaintBands& bands, const QImage& image, const QRect& part,
                       const QRect& opaque) {
    if (!bands.clip || image.isNull() || part.isEmpty() || !image.rect().contains(part)) return false;
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        return false;
    QImage* target = imageTarget(painter);
    if (!target || painter.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    const QTransform toDevice = painter.transform();
    if (toDevice.type() > QTransform::TxScale || !(toDevice.m11() > 0) || !(toDevice.m22() > 0)) return false;
    const int opacity = opacityLevel(painter);
    if (opacity == 0) return false;
    if (movedByWholePixels(toDevice))
        return blendMoved(*target, bands, image, part, opaque & part, toDevice, opacity);
    if (!painter.testRenderHint(QPainter::SmoothPixmapTransform))
        return toDevice.type() == QTransform::TxScale &&
               blendUnsmoothed(*target, bands, image, part, toDevice, opacity,
                               painter.testRenderHint(QPainter::Antialiasing));
    return blendScaled(painter, *target, bands, image, part, opaque.contains(part), toDevice, opacity);
}

} // namespace platform
