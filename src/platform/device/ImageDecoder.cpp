#include "platform/device/ImageDecoder.h"

#include "platform/device/EncodedImageCheck.h"
#include "platform/device/GifReader.h"
#include "platform/device/JpegReader.h"
#include "platform/device/PngReader.h"
#include "platform/device/WebpReader.h"
#include "platform/raster/Resample.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <mutex>

namespace platform {
namespace {

const QString kBroken = QStringLiteral("Image data is broken or incomplete");
const QString kTooLargeText = QStringLiteral("Image is too large");

DecodeResult fail(int errorId, const QString& text, const QString& source, const QString& cause) {
    return DecodeResult::failure(
        {errorId, text, QStringLiteral("%1: %2 (%3)").arg(text, source, cause.isEmpty() ? text : cause)});
}

// The widest pixel Qt reads our formats into: 16-bit-a-channel PNGs come as
// 64-bit RGBA.
constexpr std::int64_t kWidestPixelBytes = 8;

// Qt refuses, by default, to allocate pictures above 256 MB. The pixel bound is
// checked here before any read, so Qt's own limit only has to let a bounded
// picture through in the widest format it reads into.
void raiseReaderAllocationLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto neededMb =
            static_cast<int>(DeviceServices::kMaxDecodePixels * kWidestPixelBytes / (1 << 20) + 1);
        if (QImageReader::allocationLimit() < neededMb) QImageReader::setAllocationLimit(neededMb);
    });
}

std::int64_t pixelCount(QSize size) {
    return std::int64_t{size.width()} * size.height();
}

QString sizeText(QSize size) {
    return QStringLiteral("%1 x %2 pixels").arg(size.width()).arg(size.height());
}

DecodeResult tooManyPixels(QSize size, std::int64_t maxPixels, const QString& source) {
    return fail(ImageDecoder::kTooLarge, kTooLargeText, source,
                QStringLiteral("%1, more than %2 pixels").arg(sizeText(size)).arg(maxPixels));
}

// The picture turned upright as an EXIF orientation (1 to 8) says.
QImage upright(QImage image, int orientation) {
    const QTransform quarter = QTransform().rotate(90);
    switch (orientation) {
    case 2:
        return std::move(image).mirrored(true, false);
    case 3:
        return std::move(image).mirrored(true, true);
    case 4:
        return std::move(image).mirrored(false, true);
    case 5:
        return std::move(image).mirrored(false, true).transformed(quarter);
    case 6:
        return image.transformed(quarter);
    case 7:
        return std::move(image).mirrored(true, false).transformed(quarter);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

// A picture whose longer side a bitmap cannot hold (a long panorama) is
// shrunk, in proportion, until it fits; anything else is left as it is.
Result<QImage> fittedToABitmap(QImage image, bool alpha) {
    const int longer = std::max(image.width(), image.height());
    if (longer <= Bitmap::kMaxSide) return image;
    const auto shrink = [&](int side) {
        return std::max(1, static_cast<int>(std::int64_t{side} * Bitmap::kMaxSide / longer));
    };
    const QImage from =
        image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image = QImage();
    QImage to(shrink(from.width()), shrink(from.height()), from.format());
    if (from.isNull() || to.isNull())
        return Result<QImage>::failure(QStringLiteral("no memory to fit the picture"));
    resample(ConstPixelRows{reinterpret_cast<const std::uint32_t*>(from.constBits()), from.width(),
                            from.height(), static_cast<int>(from.bytesPerLine() / 4)},
             PixelRows{reinterpret_cast<std::uint32_t*>(to.bits()), to.width(), to.height(),
                       static_cast<int>(to.bytesPerLine() / 4)});
    return to;
}

// `size`: the picture's own size, upright, which `image` may be scaled down from.
DecodeResult delivered(QImage image, QSize size, bool alpha, const QString& source) {
    Result<QImage> fitted = fittedToABitmap(std::move(image), alpha);
    if (!fitted)
        return fail(ImageDecoder::kOutOfMemory, QStringLiteral("Not enough memory for the image"), source,
                    fitted.error());
    Result<Bitmap> converted = Bitmap::fromImage(*fitted, alpha);
    if (!converted)
        return fail(ImageDecoder::kOutOfMemory, QStringLiteral("Not enough memory for the image"), source,
                    converted.error());
    return DecodeResult::success(std::make_shared<Bitmap>(std::move(converted).value()), size);
}

ReadOptions readOptions(const QString& source, const ImageDecoder::Request& request) {
    return {source, request.maxPixels, true, request.unwrittenFill};
}

// A reader's picture, turned upright, or its failure as the decoder reports it.
DecodeResult deliveredRead(PictureRead read, const QString& source) {
    if (!read.picture) {
        switch (read.error) {
        case ReadError::TooLarge:
            return fail(ImageDecoder::kTooLarge, kTooLargeText, source, read.cause);
        case ReadError::OutOfMemory:
            return fail(ImageDecoder::kOutOfMemory, QStringLiteral("Not enough memory for the image"), source,
                        read.cause);
        case ReadError::Corrupt:
            break;
        }
        return fail(ImageDecoder::kCorrupt, kBroken, source, read.cause);
    }
    DecodedPicture& picture = *read.picture;
    QImage image = upright(std::move(picture.image), picture.orientation);
    const QSize size = image.size();
    return delivered(std::move(image), size, picture.alpha, source);
}

DecodeResult decodePng(const QByteArray& bytes, const QString& source, const ImageDecoder::Request& request) {
    // The cheap walk over the chunks first: a file that declares more than it
    // holds is refused before the library sees it.
    if (!EncodedImageCheck::isCompletePng(bytes))
        return fail(ImageDecoder::kCorrupt, kBroken, source, QStringLiteral("the png data ends early"));
    return deliveredRead(PngReader::read(bytes, readOptions(source, request)), source);
}

DecodeResult decodeJpeg(const QByteArray& bytes, const QString& source,
                        const ImageDecoder::Request& request) {
    JpegReader jpeg(bytes);
    if (!jpeg.hasHeader()) return fail(ImageDecoder::kCorrupt, kBroken, source, jpeg.error());
    if (pixelCount(jpeg.size()) > request.maxPixels)
        return tooManyPixels(jpeg.size(), request.maxPixels, source);
    if (!EncodedImageCheck::isCompleteJpeg(bytes))
        return fail(ImageDecoder::kCorrupt, kBroken, source, QStringLiteral("the jpeg data ends early"));
    PictureRead read = jpeg.read(jpeg.denominatorFor(request.minShorterSide), readOptions(source, request));
    if (!read.picture) return deliveredRead(std::move(read), source);
    // Turned after the scaled decode, so the copy it takes is the small one.
    const int orientation = EncodedImageCheck::jpegOrientation(bytes);
    const QSize size = orientation >= 5 ? jpeg.size().transposed() : jpeg.size();
    return delivered(upright(std::move(read.picture->image), orientation), size, false, source);
}

// The kind of picture the bytes hold, from their first bytes, among those the
// decoder takes; empty for anything else. Qt's readers for other kinds (MNG,
// TIFF, TGA and the like, where installed) are never reached: they are not
// offered to the user, and each one is more code that hostile data can hit.
QByteArray pictureKind(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return "png";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return "gif";
    if (bytes.startsWith("BM")) return "bmp";
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return "webp";
    if (JpegReader::looksLikeJpeg(bytes)) return "jpeg";
    return {};
}

DecodeResult decodeWithQt(const QByteArray& bytes, const QString& source, std::int64_t maxPixels) {
    // The kind comes from the content, whatever the file is called.
    const QByteArray kind = pictureKind(bytes);
    if (kind.isEmpty())
        return fail(ImageDecoder::kUnknownFormat, QStringLiteral("Unknown image format"), source,
                    QStringLiteral("not a JPEG, PNG, GIF, BMP or WebP picture"));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return fail(ImageDecoder::kUnknownFormat, QStringLiteral("Unknown image format"), source,
                    reader.errorString());

    const QByteArray format = reader.format();
    const QSize declared = reader.size();
    if (declared.isValid()) {
        if (declared.isEmpty())
            return fail(ImageDecoder::kCorrupt, kBroken, source,
                        QStringLiteral("the picture declares %1").arg(sizeText(declared)));
        if (pixelCount(declared) > maxPixels) return tooManyPixels(declared, maxPixels, source);
        // What the reader will allocate, in the format it reads into.
        const QImage::Format readFormat = reader.imageFormat();
        const std::int64_t pixelBytes =
            readFormat == QImage::Format_Invalid ? 4 : QImage::toPixelFormat(readFormat).bitsPerPixel() / 8;
        const std::int64_t limit = std::int64_t{QImageReader::allocationLimit()} << 20;
        if (limit > 0 && pixelCount(declared) * pixelBytes > limit)
            return fail(ImageDecoder::kTooLarge, kTooLargeText, source,
                        QStringLiteral("%1 at %2 bytes a pixel, more than the reader's %3 MB")
                            .arg(sizeText(declared))
                            .arg(pixelBytes)
                            .arg(QImageReader::allocationLimit()));
    }
    const bool complete = format == "jpeg"  ? EncodedImageCheck::isCompleteJpeg(bytes)
                          : format == "png" ? EncodedImageCheck::isCompletePng(bytes)
                                            : true;
    if (!complete)
        return fail(ImageDecoder::kCorrupt, kBroken, source,
                    QStringLiteral("the %1 data ends early").arg(QString::fromLatin1(format)));

    QImage image = reader.read();
    if (image.isNull()) return fail(ImageDecoder::kCorrupt, kBroken, source, reader.errorString());
    if (pixelCount(image.size()) > maxPixels) return tooManyPixels(image.size(), maxPixels, source);
    const bool alpha = image.hasAlphaChannel();
    const QSize size = image.size();
    return delivered(std::move(image), size, alpha, source);
}

} // namespace

DecodeResult ImageDecoder::decode(const MediaPromise& picture, std::int64_t maxPixels, int minShorterSide) {
    if (!picture.data.isEmpty())
        return decodeBytes(picture.data,
                           picture.file.isEmpty() ? QStringLiteral("picture data") : picture.file, maxPixels,
                           minShorterSide);
    const QString source = picture.file;
    if (source.isEmpty())
        return fail(kUnreadable, QStringLiteral("File cannot be read"), source,
                    QStringLiteral("no file given"));
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return fail(kUnreadable, QStringLiteral("File cannot be read"), source, file.errorString());
    if (file.size() > kMaxFileBytes)
        return fail(kTooLarge, kTooLargeText, source,
                    QStringLiteral("the file holds %1 bytes").arg(file.size()));
    // One read, so that the file cannot change or vanish between the checks and the decode.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(kUnreadable, QStringLiteral("File cannot be read"), source, file.errorString());
    return decodeBytes(bytes, source, maxPixels, minShorterSide);
}

DecodeResult ImageDecoder::decodeBytes(const QByteArray& bytes, const QString& source, std::int64_t maxPixels,
                                       int minShorterSide) {
    return decodeBytes(bytes, source, Request{maxPixels, minShorterSide});
}

DecodeResult ImageDecoder::decodeBytes(const QByteArray& bytes, const QString& source,
                                       const Request& request) {
    raiseReaderAllocationLimit();
    if (PngReader::looksLikePng(bytes)) return decodePng(bytes, source, request);
    if (JpegReader::looksLikeJpeg(bytes)) return decodeJpeg(bytes, source, request);
    if (GifReader::looksLikeGif(bytes))
        return deliveredRead(GifReader::read(bytes, readOptions(source, request)), source);
    if (WebpReader::looksLikeWebp(bytes))
        return deliveredRead(WebpReader::read(bytes, readOptions(source, request)), source);
    return decodeWithQt(bytes, source, request.maxPixels);
}

QStringList ImageDecoder::readablePatterns() {
    struct Kind {
        const char* format;
        QStringList patterns;
    };
    const Kind kinds[] = {
        {"jpeg", {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}},
        {"png", {QStringLiteral("*.png")}},
        {"gif", {QStringLiteral("*.gif")}},
        {"bmp", {QStringLiteral("*.bmp")}},
        {"webp", {QStringLiteral("*.webp")}},
    };
    const QList<QByteArray> supported = QImageReader::supportedImageFormats();
    QStringList patterns;
    for (const Kind& kind : kinds)
        if (supported.contains(kind.format)) patterns += kind.patterns;
    return patterns;
}

} // namespace platform
