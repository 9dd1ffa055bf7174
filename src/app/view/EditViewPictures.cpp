#include "app/view/EditViewPictures.h"

#include "app/data/FilterTypes.h"
#include "app/lib/utils/ChannelMatrix.h"
#include "app/lib/utils/ImageProcessing.h"
#include "platform/raster/BoxBlur.h"
#include "platform/raster/PixelCopy.h"

#include <QDebug>

namespace app {
namespace {

// A bitmap of `like`'s size for derived pixels, with transparency or not:
// `reuse` when it is of that kind already (and is not `like` itself), else a
// new one. Null when no memory.
platform::BitmapPtr pictureLike(const platform::Bitmap& like, bool transparent,
                                const platform::BitmapPtr& reuse) {
    if (reuse && reuse.get() != &like && reuse->width() == like.width() && reuse->height() == like.height() &&
        reuse->transparent() == transparent)
        return reuse;
    auto made = platform::Bitmap::createShared(like.width(), like.height(), transparent, 0);
    if (!made) {
        qWarning().noquote() << "[EditView] No picture for the canvas:" << made.error();
        return nullptr;
    }
    return std::move(*made);
}

} // namespace

void EditViewPictures::setSource(platform::BitmapPtr source) {
    _source = std::move(source);
    // What was derived from the previous photo goes, whatever comes next.
    _filteredSource.reset();
    _greyData.reset();
    _blurCache.reset();
    _colorData.reset();
    if (!_source || _source->isEmpty()) {
        _source.reset();
        return;
    }
    _colorData = _source;
    // A photo without translucent pixels gives pictures without transparency:
    // the same values, drawn without a premultiplied copy first.
    _derivedTransparent = !platform::isOpaque(*_source);
    rebuildFilteredSource();
    if (_filteredSource) _greyData = _filteredSource->cloneShared();
}

void EditViewPictures::setFilter(const QString& filter) {
    _filter = filter;
    if (!_source) return;
    rebuildFilteredSource();
    recomputeGrey();
}

void EditViewPictures::setBlurAmount(double amount) {
    _blurAmount = amount;
    if (!_source) return;
    _blurSet = true;
    recomputeGrey();
}

void EditViewPictures::setContrast(double contrast) {
    _contrast = contrast;
    if (_source) recomputeGrey();
}

void EditViewPictures::setColor(double color) {
    _color = color;
    recomputeColor();
}

void EditViewPictures::setTint(double tint) {
    _tint = tint;
    recomputeColor();
}

void EditViewPictures::rebuildFilteredSource() {
    // The working copy as received, not the colour layer: the background
    // never carries the colour adjustments.
    _filteredSource = pictureLike(*_source, _derivedTransparent, _filteredSource);
    if (!_filteredSource) return;
    platform::copyPixels(*_source, _source->rect(), *_filteredSource, QPoint(0, 0));
    FilterTypes::applyFilter(_filter, *_filteredSource);
}

void EditViewPictures::recomputeGrey() {
    if (!_colorData || !_greyData || !_filteredSource) return;
    const platform::Bitmap* contrastInput = _filteredSource.get();
    // 1. Once a blur has been set, every recompute blurs the filtered source afresh.
    if (_blurSet) {
        _blurCache = pictureLike(*_filteredSource, _derivedTransparent, _blurCache);
        if (!_blurCache) return;
        const auto amount = static_cast<float>(_blurAmount);
        const platform::Status blurred = platform::applyBoxBlur(*_filteredSource, _filteredSource->rect(),
                                                                *_blurCache, QPoint(0, 0), amount, amount);
        if (!blurred) {
            qWarning().noquote() << "[EditView] The background could not be blurred:" << blurred.error();
            return;
        }
        contrastInput = _blurCache.get();
    }
    // 2. Every channel x becomes 128 + 2c·(x − 128).
    ImageProcessing::adjustContrast(*_greyData, *contrastInput, -1 + 2 * _contrast);
}

void EditViewPictures::recomputeColor() {
    if (!_source) return;
    // A picture of our own: the working copy itself is never drawn into.
    _colorData = pictureLike(*_source, _derivedTransparent, _colorData);
    if (!_colorData) return;
    ChannelMatrix::colorLayer(_color, _tint).apply(*_source, *_colorData);
}

} // namespace app
