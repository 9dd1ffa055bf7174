/*
 * Draws the brush artwork once into a bitmap, finds the rim of what it covers and recolours that
 * same bitmap as a light line with a dark halo. Coverage is first cut to a plane of 0 and 1, from
 * which a second plane keeps the rim pixels, and the final colours come from that one. The padding
 * around the artwork is what lets these passes look at neighbours without leaving the bitmap. The
 * result is kept until the artwork or the linear transform changes.
 */
#include "app/view/BrushOutline.h"

#include "platform/display/render/BitmapDraw.h"

#include <QDebug>

#include <cstddef>
#include <vector>

namespace app {
namespace {

// Room around the artwork's bounds for its anti-aliased rim and the halo.
constexpr int kPadding = 3;

QTransform linearPart(const QTransform& t) {
    return {t.m11(), t.m12(), t.m21(), t.m22(), 0, 0};
}

// 1 where the artwork covers a pixel, 0 elsewhere. The padding keeps the
// border rows and columns at 0.
std::vector<std::uint8_t> insidePlane(const platform::Bitmap& coverage) {
    const int width = coverage.width();
    std::vector<std::uint8_t> inside(static_cast<std::size_t>(width) * coverage.height());
    for (int y = 0; y < coverage.height(); ++y) {
        const std::uint32_t* row = coverage.scanLine(y);
        std::uint8_t* out = inside.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<std::uint8_t>((row[x] >> 24) >= BrushOutline::kInsideAlpha);
    }
    return inside;
}

// The inside pixels with a neighbour outside (left, right, above, below).
std::vector<std::uint8_t> edgePlane(const std::vector<std::uint8_t>& inside, int width, int height) {
    std::vector<std::uint8_t> edge(inside.size(), 0);
    for (int y = 1; y < height - 1; ++y) {
        const std::uint8_t* up = inside.data() + static_cast<std::size_t>(y - 1) * width;
        const std::uint8_t* row = up + width;
        const std::uint8_t* down = row + width;
        std::uint8_t* out = edge.data() + static_cast<std::size_t>(y) * width;
        // The complement sets the high bits as well, so the final & 1 keeps just the lowest. A
        // covered pixel with four covered neighbours gives ~1 & 1 = 0; with one of them clear it
        // gives ~0 & 1 = 1.
        for (int x = 1; x < width - 1; ++x)
            out[x] = row[x] & ~(row[x - 1] & row[x + 1] & up[x] & down[x]) & 1;
    }
    return edge;
}

} // namespace

BrushOutline::BrushOutline()
    : _picture(std::make_shared<platform::BitmapView>()) {
    // Neither the outline nor its picture is ever a pointer target.
    setMouseEnabled(false);
    setMouseChildren(false);
    addChild(_picture);
}

void BrushOutline::setFootprint(const platform::DisplayObjectPtr& artwork, const QTransform& toParent) {
    const QTransform linear = linearPart(toParent);
    if (_linear && *_linear == linear && _artwork.lock() == artwork) return;
    // Remembered before drawing, so a footprint that fails is not tried and logged again on each
    // mouse move. The old picture is dropped first too, so a failure shows nothing rather than a
    // stale outline.
    _artwork = artwork;
    _linear = linear;
    _picture->setBitmapData(nullptr);
    if (!artwork || !linear.isInvertible()) return;
    if (const platform::Status drawn = draw(*artwork, linear); !drawn)
        qWarning().noquote() << "[BrushOutline] No outline for the brush:" << drawn.error();
}

platform::Status BrushOutline::draw(platform::DisplayObject& artwork, const QTransform& linear) {
    const QRect area = linear.mapRect(artwork.getBounds(&artwork))
                           .toAlignedRect()
                           .adjusted(-kPadding, -kPadding, kPadding, kPadding);
    auto made = platform::Bitmap::createShared(area.width(), area.height(), true, 0);
    if (!made) return platform::Status::failure(made.error());
    platform::Bitmap& coverage = *made.value();
    platform::DrawOptions options;
    // Shifts the artwork so that the area's corner lands on pixel 0,0. Bounds from -10 to 10 give
    // an area starting at -13 and 26 wide, so the shift is 13; setting the picture's position to
    // -13 below undoes it and keeps the stamp point at the origin.
    options.transform = linear * QTransform::fromTranslate(-area.x(), -area.y());
    options.smoothing = true;
    if (const platform::Status drawn = platform::draw(artwork, coverage, options); !drawn) return drawn;

    const int width = area.width();
    const int height = area.height();
    // The planes are separate from the bitmap because the loop below overwrites its pixels.
    const std::vector<std::uint8_t> edge = edgePlane(insidePlane(coverage), width, height);
    // The line is the edge; the halo the pixels next to it (all eight ways) that are not.
    for (int y = 0; y < height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * width;
        // The first and last rows stand in for their own missing neighbour, which adds nothing, as
        // the padding leaves them without edge pixels.
        const std::uint8_t* up = edge.data() + (y > 0 ? at - width : at);
        const std::uint8_t* row = edge.data() + at;
        const std::uint8_t* down = edge.data() + (y < height - 1 ? at + width : at);
        std::uint32_t* out = coverage.scanLine(y);
        out[0] = out[width - 1] = 0; // the padding has no edge next to it
        for (int x = 1; x < width - 1; ++x) {
            const std::uint32_t line = row[x];
            const std::uint32_t near = (up[x - 1] | up[x] | up[x + 1] | row[x - 1] | row[x + 1] |
                                        down[x - 1] | down[x] | down[x + 1]) &
                                       ~line & 1;
            // Subtracting the bit from 0 gives a mask of all ones or all zeros, which picks a
            // colour without a branch. The halo bit excludes line pixels, so the two colours never
            // mix, and a pixel with neither becomes clear.
            out[x] = (kLineColor & (0u - line)) | (kHaloColor & (0u - near));
        }
    }
    _picture->setBitmapData(made.value());
    _picture->setPosition(area.x(), area.y());
    return {};
}

} // namespace app
