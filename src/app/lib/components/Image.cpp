/*
 * Keeps one picture scaled and placed inside a box. The setters for the box, the centring and the
 * clipping store their value and then run sizeImage(), which works out scale, position and clip
 * again from the stored fields, so they can be called before or after the pixels arrive. Smoothing
 * is kept as well, and handed to the inner bitmap once there is one.
 */
#include "app/lib/components/Image.h"

#include <algorithm>
#include <cmath>

namespace app {

const platform::BitmapPtr& Image::bitmapData() const {
    // The getter returns a reference, so the null it gives before the first pixels has to outlive
    // the call.
    static const platform::BitmapPtr none;
    return _bitmap ? _bitmap->bitmapData() : none;
}

void Image::setBitmapData(platform::BitmapPtr pixels) {
    if (!_bitmap) _bitmap = std::make_shared<platform::BitmapView>();
    if (!pixels) {
        _bitmap->setBitmapData(nullptr);
        return;
    }
    _bitmap->setBitmapData(std::move(pixels));
    _bitmap->setSmoothing(_smoothing);
    addChild(_bitmap);
    // A component without a box takes the first picture's own size as its box.
    if (_boxWidth <= 0) _boxWidth = _bitmap->width();
    if (_boxHeight <= 0) _boxHeight = _bitmap->height();
    sizeImage();
    // The picture gives the extent now.
    graphics().clear();
}

void Image::setSize(int width, int height) {
    _boxWidth = width;
    _boxHeight = height;
    sizeImage();
}

void Image::setWidth(double width) {
    _boxWidth = width;
    sizeImage();
}

void Image::setHeight(double height) {
    _boxHeight = height;
    sizeImage();
}

void Image::setCenterImage(bool center) {
    _centerImage = center;
    sizeImage();
}

void Image::setClipEdges(bool clip) {
    _clipEdges = clip;
    sizeImage();
}

void Image::setSmoothing(bool smoothing) {
    _smoothing = smoothing;
    if (_bitmap) _bitmap->setSmoothing(smoothing);
}

void Image::drawShim() {
    // A transparent fill that gives a clipping component its box's extent
    // while it shows no picture. A fitting component reports its picture's
    // size, so it has none.
    graphics().clear();
    // NaN compares false with everything, so the test for an empty box below would let it through.
    if (!_clipEdges || std::isnan(_boxWidth) || std::isnan(_boxHeight)) return;
    if (_boxWidth <= 0 || _boxHeight <= 0) return;
    graphics().beginFill(0x000000, 0);
    graphics().drawRect(0, 0, _boxWidth, _boxHeight);
    graphics().endFill();
}

void Image::sizeImage() {
    drawShim();
    if (!_bitmap) return;
    const auto& pixels = _bitmap->bitmapData();
    if (!pixels || pixels->width() <= 0 || pixels->height() <= 0) return;
    const double pixelWidth = pixels->width();
    const double pixelHeight = pixels->height();
    if (_boxWidth == -1) _boxWidth = pixelWidth;
    if (_boxHeight == -1) _boxHeight = pixelHeight;

    const double sx = _boxWidth / pixelWidth;
    const double sy = _boxHeight / pixelHeight;
    // Covering takes the larger ratio, fitting the smaller. A 400 × 200 picture in a 100 × 100 box
    // has the ratios 0.25 and 0.5: clipped it is drawn as 200 × 100, fitted as 100 × 50.
    const double scale = std::min(kMaxScale, _clipEdges ? std::max(sx, sy) : std::min(sx, sy));
    _bitmap->setScale(scale);

    // In the clipped case above x becomes -50, which cuts 50 off each side.
    if (_centerImage)
        _bitmap->setPosition(_boxWidth / 2 - pixelWidth * scale / 2,
                             _boxHeight / 2 - pixelHeight * scale / 2);
    else
        _bitmap->setPosition(0, 0);

    if (_clipEdges)
        setScrollRect(QRectF(0, 0, _boxWidth, _boxHeight));
    else
        setScrollRect(std::nullopt);
}

} // namespace app
