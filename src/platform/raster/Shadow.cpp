#include "platform/raster/Shadow.h"

#include "platform/raster/CopyRegion.h"
#include "platform/raster/detail/PlaneBlur.h"
#include "platform/raster/detail/RowPairs.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

namespace platform {
namespace {

using detail::BlurWindow;
using detail::forcedAlpha;
using detail::PlaneBlur;

// Amounts beyond twice the picture only ever see the constant outside; cutting
// them there bounds the padded plane.
float usableAmount(double amount, int extent) {
    if (!(amount >= 1)) return 0;
    return static_cast<float>(std::min(amount, 2.0 * extent + 2));
}

int reachOf(float amount) {
    return amount >= 1 ? static_cast<int>(std::ceil(amount / 2)) + 1 : 0;
}

// The object's coverage, shifted by the offset and (for inner effects) inverted,
// on a plane padded by the blur's reach with the value that lies outside the
// picture: no coverage for outer effects, full "non-coverage" for inner ones.
// Blurring it with clamped edges then equals blurring an unbounded picture.
struct CoveragePlane {
    int padX, padY, width, height;
    std::vector<std::uint8_t> values;
    const std::uint8_t* row(int y) const { return values.data() + static_cast<std::size_t>(y) * width; }
};

CoveragePlane coveragePlane(const Bitmap& source, QRect picture, const Shadow& shadow, QPoint offset,
                            float amountX, float amountY) {
    CoveragePlane plane;
    plane.padX = reachOf(amountX);
    plane.padY = reachOf(amountY);
    plane.width = picture.width() + 2 * plane.padX;
    plane.height = picture.height() + 2 * plane.padY;
    const std::uint8_t outside = shadow.inner ? 255 : 0;
    plane.values.assign(static_cast<std::size_t>(plane.width) * plane.height, outside);
    const std::uint32_t readAlpha = forcedAlpha(source);
    const std::uint8_t flip = shadow.inner ? 255 : 0;
    // Picture pixel (x, y) casts onto (x + offset); only casts that land inside
    // the picture matter.
    const QRect cast = picture.translated(offset) & picture;
    for (int y = cast.top(); y <= cast.bottom(); ++y) {
        const std::uint32_t* in = source.scanLine(y - offset.y());
        std::uint8_t* out =
            plane.values.data() + static_cast<std::size_t>(y - picture.top() + plane.padY) * plane.width;
        for (int x = cast.left(); x <= cast.right(); ++x)
            out[x - picture.left() + plane.padX] =
                static_cast<std::uint8_t>(((in[x - offset.x()] | readAlpha) >> 24) ^ flip);
    }
    return plane;
}

struct Colour {
    float r, g, b;
};

// One pixel of the result from the object's unpremultiplied pixel and the
// effect's coverage g (0..1, strength and alpha applied), premultiplied out.
std::uint32_t compose(std::uint32_t object, float g, Colour c, const Shadow& shadow,
                      std::uint32_t alphaBits) {
    const float sa = (object >> 24) * (1.0f / 255);
    const float sr = ((object >> 16) & 0xFF) * (1.0f / 255) * sa;
    const float sg = ((object >> 8) & 0xFF) * (1.0f / 255) * sa;
    const float sb = (object & 0xFF) * (1.0f / 255) * sa;
    float ea = g, keep = 1; // the effect's alpha, and how much of the object shows
    if (shadow.inner) {
        // Inside the object: over it (atop), or alone but cut to its shape.
        ea = g * sa;
        keep = shadow.knockout || shadow.hideObject ? 0 : 1 - g;
    } else if (shadow.knockout) {
        ea = g * (1 - sa);
        keep = 0;
    } else if (shadow.hideObject) {
        keep = 0;
    } else {
        ea = g * (1 - sa); // behind the object
    }
    const float r = c.r * ea + sr * keep, gg = c.g * ea + sg * keep, b = c.b * ea + sb * keep;
    const float a = ea + sa * keep;
    const auto alpha = static_cast<std::uint32_t>(std::min(a * 255 + 0.5f, 255.0f));
    if (alpha == 0) return alphaBits;
    const float un = 255 / a;
    auto byte = [&](float v) { return static_cast<std::uint32_t>(std::min(v * un + 0.5f, 255.0f)); };
    return (alpha << 24) | (byte(r) << 16) | (byte(gg) << 8) | byte(b) | alphaBits;
}

// Blurs the coverage and writes the composed result for `region`.
HUVELA_VECTOR_CLONES void blurAndCompose(const CoveragePlane& plane, float amountX, float amountY,
                                         const Bitmap& object, QRect picture, const CopyRegion& region,
                                         Bitmap& target, const Shadow& shadow) {
    const Colour colour{((shadow.color >> 16) & 0xFF) / 255.0f, ((shadow.color >> 8) & 0xFF) / 255.0f,
                        (shadow.color & 0xFF) / 255.0f};
    const float gain = static_cast<float>(std::max(0.0, std::isnan(shadow.strength) ? 0.0 : shadow.strength));
    const float alpha =
        static_cast<float>(std::clamp(std::isnan(shadow.alpha) ? 0.0 : shadow.alpha, 0.0, 1.0));
    const std::uint32_t readAlpha = forcedAlpha(object);
    const std::uint32_t alphaBits = forcedAlpha(target);

    std::uint32_t* targetBase = target.bits();
    const std::ptrdiff_t targetStride = target.pixelsPerLine();
    // Rows and columns of the plane that land in the target.
    const QRect written = region.source.translated(-picture.topLeft() + QPoint(plane.padX, plane.padY));
    auto rowOut = [&](int y, const float* values) {
        const int pictureY = y - plane.padY + picture.top();
        const std::uint32_t* in = object.scanLine(pictureY) + region.source.left();
        std::uint32_t* out = targetBase +
                             (region.target.y() + pictureY - region.source.top()) * targetStride +
                             region.target.x();
        for (int x = 0; x < written.width(); ++x) {
            const float coverage = values[x] * (1.0f / 255);
            const float g = std::min(coverage * gain, 1.0f) * alpha;
            out[x] = compose(in[x] | readAlpha, g, colour, shadow, alphaBits);
        }
    };
    PlaneBlur<std::uint8_t, 1> blur(plane.width, plane.height, BlurWindow::forAmount(amountX, plane.width),
                                    BlurWindow::forAmount(amountY, plane.height));
    blur.run(
        written.top(), written.bottom() + 1, written.left(), written.right() + 1,
        [&](int y) { return plane.row(y); }, rowOut);
}

} // namespace

int blurPassesOf(int quality) {
    return std::clamp(quality, 1, Shadow::kMaxQuality);
}

Shadow Shadow::glow() {
    Shadow glow;
    glow.distance = 0;
    glow.color = 0xFF0000;
    glow.blurX = glow.blurY = 6;
    glow.strength = 2;
    return glow;
}

QPoint Shadow::offset() const {
    const double radians = angle * std::numbers::pi / 180;
    const double dx = distance * std::cos(radians), dy = distance * std::sin(radians);
    // A distance beyond any bitmap moves the shadow out of every picture.
    constexpr double kFar = 1 << 20;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return {};
    return {static_cast<int>(std::lround(std::clamp(dx, -kFar, kFar))),
            static_cast<int>(std::lround(std::clamp(dy, -kFar, kFar)))};
}

// Passes of a box blur compound like variances: q passes of width a spread
// as one of width a·√q.
double Shadow::spreadX() const {
    return blurX * std::sqrt(static_cast<double>(blurPassesOf(quality)));
}

double Shadow::spreadY() const {
    return blurY * std::sqrt(static_cast<double>(blurPassesOf(quality)));
}

QMargins Shadow::extent() const {
    if (inner) return {};
    const double x = spreadX(), y = spreadY();
    const int rx = reachOf(x >= 1 ? static_cast<float>(std::min(x, 1.0e6)) : 0.0f);
    const int ry = reachOf(y >= 1 ? static_cast<float>(std::min(y, 1.0e6)) : 0.0f);
    const QPoint moved = offset();
    return {rx + std::max(0, -moved.x()), ry + std::max(0, -moved.y()), rx + std::max(0, moved.x()),
            ry + std::max(0, moved.y())};
}

Status applyShadow(const Bitmap& source, QRect sourceRect, Bitmap& target, QPoint targetPoint,
                   const Shadow& shadow) {
    const QRect picture = sourceRect.isEmpty() ? QRect() : sourceRect & source.rect();
    const CopyRegion region = CopyRegion::clip(source.rect(), sourceRect, target.rect(), targetPoint);
    if (picture.isEmpty() || region.isEmpty()) return {};
    try {
        const float amountX = usableAmount(shadow.spreadX(), picture.width());
        const float amountY = usableAmount(shadow.spreadY(), picture.height());
        const CoveragePlane plane = coveragePlane(source, picture, shadow, shadow.offset(), amountX, amountY);
        // The object's pixels, copied when the target is the same bitmap.
        if (&source == &target) {
            const Bitmap objectCopy = source.clone();
            blurAndCompose(plane, amountX, amountY, objectCopy, picture, region, target, shadow);
        } else {
            blurAndCompose(plane, amountX, amountY, source, picture, region, target, shadow);
        }
    } catch (const std::bad_alloc&) {
        return Status::failure(QStringLiteral("out of memory for a %1 x %2 glow or shadow")
                                   .arg(picture.width())
                                   .arg(picture.height()));
    }
    return {};
}

} // namespace platform
