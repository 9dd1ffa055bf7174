/*
 * Takes a picture's rows in order and puts them either into the final image or through a streaming
 * shrink, a choice start() makes once. For each row the reader calls row(), writes the pixels,
 * then calls rowWritten(); finished() comes last and moves the image out.
 */
#include "platform/device/PictureBuilder.h"

#include <algorithm>

namespace platform {

int PictureBuilder::shrinkFactor(QSize size, int minShorterSide) {
    const int shorter = std::min(size.width(), size.height());
    // For 4000 x 3000 and a minimum of 700, 8 gives 375, too small, and 4 gives 750, so 4 is
    // returned.
    for (const int factor : {8, 4, 2})
        if (minShorterSide > 0 && (shorter + factor - 1) / factor >= minShorterSide) return factor;
    return 1;
}

Result<PictureBuilder> PictureBuilder::start(QSize size, bool alpha, const ReadOptions& options) {
    const int factor = shrinkFactor(size, options.minShorterSide);
    if (factor == 1) {
        Result<QImage> whole = newPictureBuffer(size, alpha, options);
        if (!whole) return Result<PictureBuilder>::failure(whole.error());
        return PictureBuilder(std::move(whole).value(), size, alpha, options.unwrittenFill, false);
    }
    // Averaged premultiplied, so that transparent pixels lend it no colour;
    // every pixel of it is written by the shrink.
    const QSize shrunk((size.width() + factor - 1) / factor, (size.height() + factor - 1) / factor);
    QImage image(shrunk, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return Result<PictureBuilder>::failure(
            QStringLiteral("no memory for %1 x %2 pixels").arg(shrunk.width()).arg(shrunk.height()));
    return PictureBuilder(std::move(image), size, alpha, options.unwrittenFill, true);
}

PictureBuilder::PictureBuilder(QImage image, QSize size, bool alpha, std::uint32_t fill, bool shrinking)
    : _image(std::move(image))
    , _size(size)
    , _alpha(alpha)
    , _fill(fill) {
    if (!shrinking) return;
    // The shrink gets a pointer to the image's pixels, which stay where they are when the QImage
    // is moved. Its stride counts pixels, hence the division by 4.
    _shrink.emplace(size, PixelRows{reinterpret_cast<std::uint32_t*>(_image.bits()), _image.width(),
                                    _image.height(), static_cast<int>(_image.bytesPerLine() / 4)});
    std::fill_n(_shrink->nextRow(), size.width(), _fill);
}

std::uint32_t* PictureBuilder::row() {
    return _shrink ? _shrink->nextRow() : reinterpret_cast<std::uint32_t*>(_image.scanLine(_rowsWritten));
}

void PictureBuilder::rowWritten() {
    ++_rowsWritten;
    if (!_shrink) return;
    if (_alpha) {
        // Premultiplies in place, so this must run once per row, after its last pixel is written.
        std::uint32_t* pixels = _shrink->nextRow();
        for (int x = 0; x < _size.width(); ++x)
            pixels[x] = qPremultiply(pixels[x]);
    }
    _shrink->rowWritten();
    // After the last row there is no next one to prepare.
    if (_rowsWritten < _size.height()) std::fill_n(_shrink->nextRow(), _size.width(), _fill);
}

DecodedPicture PictureBuilder::finished(int orientation) && {
    return {std::move(_image), _alpha, orientation, _shrink ? _size : QSize()};
}

} // namespace platform
