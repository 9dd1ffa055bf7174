/*
 * Turns brush stamps into mask coverage and the coverage into the softened bitmap on screen.
 * Stamps gather in the stroke bitmap while their joint area is recorded; commitStroke merges that
 * area into the mask and returns it, and soften(QRect) can then renew just that part of the
 * softened copy. Changes to the mask drop the bitmap kept by maskData(), so the next request
 * builds a new one and those already handed out stay as they were.
 */
#include "app/view/EditViewMask.h"

#include "app/view/ColourSimilarity.h"

#include "platform/display/DisplayObject.h"
#include "platform/display/render/BitmapDraw.h"
#include "platform/raster/BitmapDraw.h"
#include "platform/raster/PixelCopy.h"

#include <QDebug>

#include <algorithm>
#include <utility>

namespace app {
namespace {

constexpr std::uint32_t kTransparent = 0x00000000u;

// How far a box blur of `amount` reaches from a pixel, with a pixel to spare.
int blurReach(int amount) {
    // For example, 5 gives 5 / 2 + 2 = 4 pixels; amounts of 1 or less give 0, so the area is not
    // widened.
    return amount > 1 ? amount / 2 + 2 : 0;
}

} // namespace

platform::Status EditViewMask::reset(QSize size) {
    const int width = std::max(1, size.width());
    const int height = std::max(1, size.height());
    // Everything that can fail is made in local variables first, and the members are replaced only
    // once all four exist.
    auto mask = platform::AlphaPlane::create(width, height);
    if (!mask) return platform::Status::failure(mask.error());
    auto blurred = platform::AlphaPlane::create(width, height);
    if (!blurred) return platform::Status::failure(blurred.error());
    auto softened = platform::Bitmap::createShared(width, height, true, kTransparent);
    if (!softened) return platform::Status::failure(softened.error());
    auto stroke = platform::Bitmap::createShared(width, height, true, kTransparent);
    if (!stroke) return platform::Status::failure(stroke.error());
    _mask = std::move(*mask);
    _blurred = std::move(*blurred);
    _maskData.reset();
    _softened = std::move(*softened);
    _strokeData = std::move(*stroke);
    _strokeArea = QRect();
    soften();
    return {};
}

void EditViewMask::clear() {
    // An empty mask makes the other methods return early. The hardness is kept and applies to the
    // next photo.
    _mask = {};
    _blurred = {};
    _maskData.reset();
    _softened.reset();
    _strokeData.reset();
}

const platform::BitmapPtr& EditViewMask::maskData() const {
    // The result is a reference to the member, which the next change resets: a caller that keeps
    // the bitmap must copy the pointer. After a failed allocation it is null, and the next call
    // tries again.
    if (_maskData || _mask.isEmpty()) return _maskData;
    auto made = platform::Bitmap::createShared(_mask.width(), _mask.height(), true, kTransparent);
    if (!made) {
        qWarning().noquote() << "[EditView] The mask could not be handed out:" << made.error();
        return _maskData;
    }
    platform::writeCoverage(_mask, _mask.rect(), **made, kColour);
    _maskData = std::move(*made);
    return _maskData;
}

void EditViewMask::setMaskData(const platform::BitmapPtr& mask) {
    if (_mask.isEmpty()) return;
    if (!mask) {
        _mask.fill(_mask.rect(), 0);
    } else {
        if (mask->rect() != _mask.rect()) {
            // The mask keeps the given bitmap's pixel size.
            auto plane = platform::AlphaPlane::create(mask->width(), mask->height());
            auto blurred = platform::AlphaPlane::create(mask->width(), mask->height());
            // Both planes must exist before either is replaced, so that the mask and its blur
            // target keep the same size.
            if (!plane || !blurred) {
                qWarning().noquote() << "[EditView] The mask could not be taken:"
                                     << (plane ? blurred.error() : plane.error());
                return;
            }
            _mask = std::move(*plane);
            _blurred = std::move(*blurred);
        }
        platform::readAlpha(*mask, _mask);
    }
    _maskData.reset();
    // soften() writes only where mask and softened copy overlap. With a 100 × 100 mask under a 400
    // × 300 copy, the pixels beyond 100 would keep showing the old mask unless wiped here.
    if (_softened && !_mask.rect().contains(_softened->rect()))
        platform::fillRect(*_softened, _softened->rect(), kTransparent);
    soften();
}

void EditViewMask::setHardness(int hardness) {
    _hardness = hardness;
    soften();
}

void EditViewMask::soften() {
    soften(_mask.rect());
}

void EditViewMask::soften(QRect changed) {
    if (!_softened || _mask.isEmpty()) return;
    // With a hardness of 5, a 10 × 10 change at (20, 20) renews 18 × 18 pixels from (16, 16), cut
    // to the mask and the softened copy.
    const int reach = blurReach(_hardness);
    // Where the softened copy changes; the blur reads around it as it needs.
    const QRect output = changed.adjusted(-reach, -reach, reach, reach) & _mask.rect() & _softened->rect();
    if (output.isEmpty()) return;
    const float amount = static_cast<float>(_hardness);
    // The blur reads the sharp mask and writes elsewhere, so repeated softening never adds up and
    // a lower hardness brings crisp edges back. On failure the softened copy stays as it was.
    if (const platform::Status blurred = platform::blurPlane(_mask, _blurred, output, amount, amount);
        !blurred) {
        qWarning().noquote() << "[EditView] The mask could not be softened:" << blurred.error();
        return;
    }
    platform::writeCoverage(_blurred, output, *_softened, kColour);
}

platform::Status EditViewMask::stamp(platform::DisplayObject& artwork, const QTransform& transform,
                                     const ColourSimilarity* similarity) {
    if (!_strokeData) return {};
    // A pixel more on each side than the artwork's bounds, for anti-aliasing.
    const QRect area = transform.mapRect(artwork.getBounds(&artwork)).toAlignedRect().adjusted(-2, -2, 2, 2) &
                       _strokeData->rect();
    platform::Status drawn;
    if (similarity && similarity->active()) {
        if (area.isEmpty()) return {};
        drawn = stampWeighed(artwork, transform, area, *similarity);
    } else {
        platform::DrawOptions options;
        options.transform = transform;
        options.smoothing = true;
        drawn = platform::draw(artwork, *_strokeData, options);
    }
    // commitStroke merges and clears only this area, so each successful stamp has to be joined to
    // it.
    if (drawn) _strokeArea |= area;
    return drawn;
}

platform::Status EditViewMask::stampWeighed(platform::DisplayObject& artwork, const QTransform& transform,
                                            QRect area, const ColourSimilarity& similarity) {
    if (!_stampScratch || _stampScratch->width() < area.width() || _stampScratch->height() < area.height()) {
        // Each side only grows: a 40 × 60 scratch asked for 50 × 30 becomes 50 × 60, so later
        // stamps of either shape fit.
        const int width = std::max(area.width(), _stampScratch ? _stampScratch->width() : 0);
        const int height = std::max(area.height(), _stampScratch ? _stampScratch->height() : 0);
        auto scratch = platform::Bitmap::createShared(width, height, true, kTransparent);
        if (!scratch) return platform::Status::failure(scratch.error());
        _stampScratch = std::move(*scratch);
    }
    const QRect local(QPoint(0, 0), area.size());
    // The scratch may hold an earlier stamp and be larger than needed; clearing the part in use is
    // enough.
    platform::fillRect(*_stampScratch, local, kTransparent);
    platform::DrawOptions options;
    // Moves the stamp from mask to scratch coordinates: with the area at (120, 80), mask point
    // (125, 90) lands on (5, 10).
    options.transform = transform * QTransform::fromTranslate(-area.x(), -area.y());
    options.smoothing = true;
    options.clip = local;
    if (const platform::Status drawn = platform::draw(artwork, *_stampScratch, options); !drawn) return drawn;
    // Weighing happens on the separate stamp, so paint already in the stroke is not weighed again.
    similarity.layOver(*_stampScratch, *_strokeData, area);
    return {};
}

void EditViewMask::stampWhole(const ColourSimilarity& similarity) {
    if (_strokeData) _strokeArea |= similarity.layOverWhole(kColour, *_strokeData);
}

void EditViewMask::changeWhole(WholeChange change) {
    if (_mask.isEmpty()) return;
    switch (change) {
    case WholeChange::RevealAll:
        _mask.fill(_mask.rect(), 255);
        break;
    case WholeChange::CoverAll:
        _mask.fill(_mask.rect(), 0);
        break;
    case WholeChange::Invert:
        for (int y = 0; y < _mask.height(); ++y) {
            std::uint8_t* row = _mask.row(y);
            // A level of 200 becomes 55, so partly covered edges are inverted too.
            std::transform(row, row + _mask.width(), row,
                           [](std::uint8_t level) { return static_cast<std::uint8_t>(255 - level); });
        }
        break;
    }
    _maskData.reset();
    soften();
}

QRect EditViewMask::commitStroke(bool erase) {
    // The area is emptied before any return, so the next stroke starts without it.
    const QRect area = std::exchange(_strokeArea, QRect());
    if (!_strokeData || area.isEmpty()) return {};
    if (!_mask.isEmpty()) {
        // With mask level 200 and stroke alpha 128, erasing leaves about 100 and painting gives
        // about 228.
        platform::mergeAlpha(*_strokeData, area, _mask,
                             erase ? platform::AlphaMerge::Erase : platform::AlphaMerge::Over);
        _maskData.reset();
    }
    // Clearing the stamped area empties the whole stroke. The softened copy is not renewed here;
    // the caller has the returned area for that.
    platform::fillRect(*_strokeData, area, kTransparent);
    return area;
}

} // namespace app
