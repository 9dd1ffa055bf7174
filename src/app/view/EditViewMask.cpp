#include "app/view/EditViewMask.h"

#include "platform/display/DisplayObject.h"
#include "platform/display/render/BitmapDraw.h"
#include "platform/raster/BitmapDraw.h"
#include "platform/raster/BoxBlur.h"
#include "platform/raster/PixelCopy.h"

#include <QDebug>

#include <algorithm>
#include <utility>

namespace app {
namespace {

constexpr std::uint32_t kTransparent = 0x00000000u;

// How far a box blur of `amount` reaches from a pixel, with a pixel to spare.
int blurReach(int amount) {
    return amount > 1 ? amount / 2 + 2 : 0;
}

} // namespace

platform::Status EditViewMask::reset(QSize size) {
    const int width = std::max(1, size.width());
    const int height = std::max(1, size.height());
    auto softened = platform::Bitmap::createShared(width, height, true, kTransparent);
    if (!softened) return platform::Status::failure(softened.error());
    auto mask = platform::Bitmap::createShared(width, height, true, kTransparent);
    if (!mask) return platform::Status::failure(mask.error());
    auto stroke = platform::Bitmap::createShared(width, height, true, kTransparent);
    if (!stroke) return platform::Status::failure(stroke.error());
    _softened = std::move(*softened);
    _maskData = std::move(*mask);
    _strokeData = std::move(*stroke);
    _strokeArea = QRect();
    soften();
    return {};
}

void EditViewMask::clear() {
    _maskData.reset();
    _softened.reset();
    _strokeData.reset();
}

void EditViewMask::setMaskData(platform::BitmapPtr mask) {
    _maskData = std::move(mask);
    if (_softened) platform::fillRect(*_softened, _softened->rect(), kTransparent);
    soften();
}

void EditViewMask::setHardness(int hardness) {
    _hardness = hardness;
    soften();
}

void EditViewMask::soften() {
    if (!_softened || !_maskData) return;
    const float amount = static_cast<float>(_hardness);
    const platform::Status blurred =
        platform::applyBoxBlur(*_maskData, _maskData->rect(), *_softened, QPoint(0, 0), amount, amount);
    if (!blurred) qWarning().noquote() << "[EditView] The mask could not be softened:" << blurred.error();
}

void EditViewMask::soften(QRect changed) {
    if (!_softened || !_maskData) return;
    const QRect mask = _maskData->rect();
    const int reach = blurReach(_hardness);
    // Where the softened copy changes, and the mask around it that the blur reads.
    const QRect output = changed.adjusted(-reach, -reach, reach, reach) & mask;
    const QRect input = output.adjusted(-reach, -reach, reach, reach) & mask;
    if (output.isEmpty()) return;
    if (input == mask) {
        soften();
        return;
    }
    auto part = platform::Bitmap::create(input.width(), input.height(), true, kTransparent);
    if (!part) {
        qWarning().noquote() << "[EditView] The mask could not be softened:" << part.error();
        return;
    }
    const float amount = static_cast<float>(_hardness);
    const platform::Status blurred =
        platform::applyBoxBlur(*_maskData, input, *part, QPoint(0, 0), amount, amount);
    if (!blurred) {
        qWarning().noquote() << "[EditView] The mask could not be softened:" << blurred.error();
        return;
    }
    // Within `reach` of the part's inner edges the blur saw too little; the
    // output lies further in than that.
    platform::copyPixels(*part, output.translated(-input.topLeft()), *_softened, output.topLeft());
}

platform::Status EditViewMask::stamp(platform::DisplayObject& artwork, const QTransform& transform) {
    if (!_strokeData) return {};
    platform::DrawOptions options;
    options.transform = transform;
    options.smoothing = true;
    const platform::Status drawn = platform::draw(artwork, *_strokeData, options);
    if (drawn) {
        // A pixel more on each side than the artwork's bounds, for anti-aliasing.
        const QRect area =
            transform.mapRect(artwork.getBounds(&artwork)).toAlignedRect().adjusted(-2, -2, 2, 2);
        _strokeArea |= area & _strokeData->rect();
    }
    return drawn;
}

QRect EditViewMask::commitStroke(bool erase) {
    const QRect area = std::exchange(_strokeArea, QRect());
    if (!_strokeData || area.isEmpty()) return {};
    if (_maskData) {
        platform::DrawOptions merge;
        merge.mode = erase ? platform::CompositeMode::Erase : platform::CompositeMode::Normal;
        merge.clip = area;
        platform::draw(*_strokeData, *_maskData, merge);
    }
    platform::fillRect(*_strokeData, area, kTransparent);
    return area;
}

} // namespace app
