/*
 * Wraps one libjpeg-turbo decompressor. The constructor parses the header and leaves either a
 * valid size or an error text, which decides whether read() will decode at all. denominatorFor()
 * picks a reduction from that size, and read() then decodes the same bytes into an image measured
 * by scaledSize().
 */
#include "platform/device/JpegReader.h"

#include <turbojpeg.h>

#include <algorithm>

namespace platform {
namespace {

QString libraryError(tjhandle handle) {
    return QString::fromLocal8Bit(tjGetErrorStr2(handle));
}

const unsigned char* data(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

} // namespace

JpegReader::JpegReader(const QByteArray& bytes)
    : _bytes(bytes)
    , _handle(tjInitDecompress()) {
    if (!_handle) {
        _error = QStringLiteral("the JPEG library could not start");
        return;
    }
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(_handle, data(bytes), static_cast<unsigned long>(bytes.size()), &width, &height,
                            &subsampling, &colorspace) != 0) {
        _error = libraryError(_handle);
        return;
    }
    if (width < 1 || height < 1) {
        _error = QStringLiteral("the JPEG header declares %1 x %2 pixels").arg(width).arg(height);
        return;
    }
    // Set only once every check has passed: after an early return the size stays invalid, so
    // hasHeader() is false and read() returns _error.
    _size = QSize(width, height);
    _fourChannel = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
}

JpegReader::~JpegReader() {
    if (_handle) tjDestroy(_handle);
}

bool JpegReader::looksLikeJpeg(const QByteArray& bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

int JpegReader::denominatorFor(int minShorterSide) const {
    if (minShorterSide <= 0 || !hasHeader()) return 1;
    // Strongest reduction first, so the first match is the cheapest. For 1000 x 750 and a minimum
    // of 180, 1/8 gives 125 x 94, too small, and 1/4 gives 250 x 188, so the answer is 4.
    for (const int denominator : {8, 4, 2}) {
        const QSize scaled = scaledSize(denominator);
        if (std::min(scaled.width(), scaled.height()) >= minShorterSide) return denominator;
    }
    return 1;
}

QSize JpegReader::scaledSize(int denominator) const {
    const tjscalingfactor factor{1, denominator};
    return {TJSCALED(_size.width(), factor), TJSCALED(_size.height(), factor)};
}

Result<QImage> JpegReader::read(int denominator) {
    if (!hasHeader()) return Result<QImage>::failure(_error);
    const QSize size = scaledSize(denominator);
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return Result<QImage>::failure(
            QStringLiteral("no memory for %1 x %2 pixels").arg(size.width()).arg(size.height()));
    // BGRA in memory is 0xAARRGGBB in a little-endian word, with alpha 0xFF:
    // exactly what Format_RGB32 holds.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the pixel layout below assumes little-endian words");
    // The library is not told the denominator: it takes the largest scale that fits the width and
    // height given. They must therefore be the rounded-up figures of scaledSize(), as one pixel
    // less would select a smaller scale.
    if (tjDecompress2(_handle, data(_bytes), static_cast<unsigned long>(_bytes.size()), image.bits(),
                      size.width(), static_cast<int>(image.bytesPerLine()), size.height(), TJPF_BGRA,
                      TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0)
        return Result<QImage>::failure(libraryError(_handle));
    return image;
}

} // namespace platform
