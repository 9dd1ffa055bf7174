#include "app/view/EditViewMask.h"

#include "platform/raster/BitmapDraw.h"
#include "platform/raster/BoxBlur.h"
#include "platform/raster/PixelCopy.h"

#include <QDebug>

#include <algorithm>

namespace app {
namespace {

constexpr std::uint32_t kTransparent = 0x00000000u;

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

void EditViewMask::commitStroke(bool erase) {
    if (!_strokeData) return;
    if (_maskData) {
        platform::DrawOptions merge;
        merge.mode = erase ? platform::CompositeMode::Erase : platform::CompositeMode::Normal;
        platform::draw(*_strokeData, *_maskData, merge);
    }
    platform::fillRect(*_strokeData, _strokeData->rect(), kTransparent);
}

} // namespace app
