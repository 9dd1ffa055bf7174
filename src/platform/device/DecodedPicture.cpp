/*
 * Words the refusals that name a picture's size and allocates the buffers readers write into,
 * handing back a lack of memory as a failure with a text.
 */
#include "platform/device/DecodedPicture.h"

namespace platform {
namespace {

QString sizeText(QSize size) {
    return QStringLiteral("%1 x %2 pixels").arg(size.width()).arg(size.height());
}

} // namespace

PictureRead PictureRead::tooManyPixels(QSize size, const ReadOptions& options) {
    return failed(ReadError::TooLarge,
                  QStringLiteral("%1, more than %2 pixels").arg(sizeText(size)).arg(options.maxPixels));
}

PictureRead PictureRead::noMemory(QSize size) {
    return failed(ReadError::OutOfMemory, QStringLiteral("no memory for %1").arg(sizeText(size)));
}

Result<QImage> newPictureBuffer(QSize size, bool alpha, const ReadOptions& options) {
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // QImage does not throw when it gets no memory; a null image is the only sign, and it must be
    // caught before fill().
    if (image.isNull())
        return Result<QImage>::failure(QStringLiteral("no memory for %1").arg(sizeText(size)));
    image.fill(options.unwrittenFill);
    return image;
}

} // namespace platform
