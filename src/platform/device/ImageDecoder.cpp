#include "platform/device/ImageDecoder.h"

#include "platform/core/RegularFile.h"
#include "platform/device/BmpReader.h"
#include "platform/device/EncodedImageCheck.h"
#include "platform/device/EncodedSource.h"
#include "platform/device/GifReader.h"
#include "platform/device/HeifReader.h"
#include "platform/device/JpegReader.h"
#include "platform/device/PictureBuilder.h"
#include "platform/device/PngReader.h"
#include "platform/device/WebpReader.h"
#include "platform/raster/Resample.h"

#include <QTransform>

#include <algorithm>
#include <optional>

namespace platform {
namespace {

const QString kBroken = QStringLiteral("Image data is broken or incomplete");
const QString kTooLargeText = QStringLiteral("Image is too large");

DecodeResult fail(int errorId, const QString& text, const QString& source, const QString& cause) {
    return DecodeResult::failure(
        {errorId, text, QStringLiteral("%1: %2 (%3)").arg(text, source, cause.isEmpty() ? text : cause)});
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

// `image` averaged down to `size`, premultiplied while it is averaged so that
// transparent pixels lend it no colour.
Result<QImage> resampled(QImage image, QSize size, bool alpha) {
    const QImage from =
        image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image = QImage();
    QImage to(size, from.format());
    if (from.isNull() || to.isNull())
        return Result<QImage>::failure(QStringLiteral("no memory to shrink the picture"));
    resample(ConstPixelRows{reinterpret_cast<const std::uint32_t*>(from.constBits()), from.width(),
                            from.height(), static_cast<int>(from.bytesPerLine() / 4)},
             PixelRows{reinterpret_cast<std::uint32_t*>(to.bits()), to.width(), to.height(),
                       static_cast<int>(to.bytesPerLine() / 4)});
    return to;
}

// A picture whose longer side a bitmap cannot hold (a long panorama) is
// shrunk, in proportion, until it fits; anything else is left as it is.
Result<QImage> fittedToABitmap(QImage image, bool alpha) {
    const int longer = std::max(image.width(), image.height());
    if (longer <= Bitmap::kMaxSide) return image;
    const auto shrink = [&](int side) {
        return std::max(1, static_cast<int>(std::int64_t{side} * Bitmap::kMaxSide / longer));
    };
    const QSize size(shrink(image.width()), shrink(image.height()));
    return resampled(std::move(image), size, alpha);
}

// The picture shrunk by the largest of 8, 4 and 2 that keeps its shorter side
// at or above `minShorterSide`, as a JPEG is in the DCT domain, so that the
// turn and the caller's own scaling work on the smaller copy.
Result<QImage> shrunkFor(QImage image, int minShorterSide, bool alpha) {
    const int factor = PictureBuilder::shrinkFactor(image.size(), minShorterSide);
    if (factor == 1) return image;
    const QSize size((image.width() + factor - 1) / factor, (image.height() + factor - 1) / factor);
    return resampled(std::move(image), size, alpha);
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
    return {source, request.maxPixels, true, request.unwrittenFill, request.minShorterSide};
}

// A reader's picture, shrunk for the caller and turned upright, or its failure
// as the decoder reports it.
DecodeResult deliveredRead(PictureRead read, const QString& source, int minShorterSide = 0) {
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
    const QSize stored = picture.shrunkFrom.isEmpty() ? picture.image.size() : picture.shrunkFrom;
    const QSize size = picture.orientation >= 5 ? stored.transposed() : stored;
    // A reader that shrank its picture already did so by the same rule.
    Result<QImage> shrunk = picture.shrunkFrom.isEmpty()
                                ? shrunkFor(std::move(picture.image), minShorterSide, picture.alpha)
                                : Result<QImage>(std::move(picture.image));
    if (!shrunk)
        return fail(ImageDecoder::kOutOfMemory, QStringLiteral("Not enough memory for the image"), source,
                    shrunk.error());
    return delivered(upright(std::move(shrunk).value(), picture.orientation), size, picture.alpha, source);
}

DecodeResult decodePng(const EncodedSource& bytes, const QString& source,
                       const ImageDecoder::Request& request) {
    // The cheap walk over the chunks first: a file that declares more than it
    // holds is refused before the library sees it.
    if (!EncodedImageCheck::isCompletePng(bytes))
        return fail(ImageDecoder::kCorrupt, kBroken, source, QStringLiteral("the png data ends early"));
    return deliveredRead(PngReader::read(bytes, readOptions(source, request)), source,
                         request.minShorterSide);
}

// Why the file could not be had, as the decoder reports it.
DecodeResult fileFailure(RegularFile::Failure failure, const QString& source, const QString& reason) {
    if (failure == RegularFile::Failure::TooLarge)
        return fail(ImageDecoder::kTooLarge, kTooLargeText, source, reason);
    return fail(ImageDecoder::kUnreadable, QStringLiteral("File cannot be read"), source, reason);
}

// A PNG or a BMP straight from the opened file, which is read as the rows
// are; empty for the other kinds, whose readers take the whole file.
std::optional<DecodeResult> decodedInPieces(const RegularFile::OpenFile& file, const QString& source,
                                            const ImageDecoder::Request& request) {
    const EncodedSource encoded(file);
    QByteArray start(8, '\0');
    start.truncate(encoded.read(0, start.size(), start.data()) ? start.size() : 0);
    if (PngReader::looksLikePng(start)) return decodePng(encoded, source, request);
    if (BmpReader::looksLikeBmp(start))
        return deliveredRead(BmpReader::read(encoded, readOptions(source, request)), source,
                             request.minShorterSide);
    return std::nullopt;
}

DecodeResult decodeJpeg(const QByteArray& bytes, const QString& source,
                        const ImageDecoder::Request& request) {
    JpegReader jpeg(bytes);
    if (!jpeg.hasHeader()) return fail(ImageDecoder::kCorrupt, kBroken, source, jpeg.error());
    const ReadOptions options = readOptions(source, request);
    if (std::int64_t{jpeg.size().width()} * jpeg.size().height() > request.maxPixels)
        return deliveredRead(PictureRead::tooManyPixels(jpeg.size(), options), source);
    if (!EncodedImageCheck::isCompleteJpeg(bytes))
        return fail(ImageDecoder::kCorrupt, kBroken, source, QStringLiteral("the jpeg data ends early"));
    PictureRead read = jpeg.read(jpeg.denominatorFor(request.minShorterSide), options);
    if (!read.picture) return deliveredRead(std::move(read), source);
    // Turned after the scaled decode, so the copy it takes is the small one.
    const int orientation = EncodedImageCheck::jpegOrientation(bytes);
    const QSize size = orientation >= 5 ? jpeg.size().transposed() : jpeg.size();
    return delivered(upright(std::move(read.picture->image), orientation), size, false, source);
}

} // namespace

DecodeResult ImageDecoder::decode(const MediaPromise& picture, std::int64_t maxPixels, int minShorterSide) {
    if (!picture.data.isEmpty())
        return decodeBytes(picture.data,
                           picture.file.isEmpty() ? QStringLiteral("picture data") : picture.file, maxPixels,
                           minShorterSide);
    const QString source = picture.file;
    // Only a regular file, and never more of it than the limit: a device or a
    // FIFO would otherwise be read forever, or block this worker for good.
    const RegularFile::OpenOutcome opened = RegularFile::open(source, kMaxFileBytes);
    if (!opened.ok()) return fileFailure(opened.failure, source, opened.reason);
    if (std::optional<DecodeResult> decoded =
            decodedInPieces(*opened.file, source, Request{maxPixels, minShorterSide}))
        return std::move(*decoded);
    // The other kinds' readers take the whole file, read from the one opened
    // and checked above rather than from its name again.
    const Result<QByteArray> whole = EncodedSource(*opened.file).whole();
    if (!whole) return fail(kUnreadable, QStringLiteral("File cannot be read"), source, whole.error());
    return decodeBytes(*whole, source, maxPixels, minShorterSide);
}

DecodeResult ImageDecoder::decodeBytes(const QByteArray& bytes, const QString& source, std::int64_t maxPixels,
                                       int minShorterSide) {
    return decodeBytes(bytes, source, Request{maxPixels, minShorterSide});
}

DecodeResult ImageDecoder::decodeBytes(const QByteArray& bytes, const QString& source,
                                       const Request& request) {
    if (PngReader::looksLikePng(bytes)) return decodePng(EncodedSource(bytes), source, request);
    if (JpegReader::looksLikeJpeg(bytes)) return decodeJpeg(bytes, source, request);
    // The kinds whose readers need no checks of their own first.
    struct Reader {
        bool (*looksLike)(const QByteArray&);
        PictureRead (*read)(const QByteArray&, const ReadOptions&);
    };
    static constexpr Reader kReaders[] = {{BmpReader::looksLikeBmp, BmpReader::read},
                                          {GifReader::looksLikeGif, GifReader::read},
                                          {HeifReader::looksLikeHeif, HeifReader::read},
                                          {WebpReader::looksLikeWebp, WebpReader::read}};
    for (const Reader& reader : kReaders)
        if (reader.looksLike(bytes))
            return deliveredRead(reader.read(bytes, readOptions(source, request)), source,
                                 request.minShorterSide);
    // Kinds that Qt's plugins may read (MNG, TIFF, TGA and the like) are never
    // handed to them: they are not offered to the user, and each one is more
    // code that hostile data can hit.
    return fail(kUnknownFormat, QStringLiteral("Unknown image format"), source,
                QStringLiteral("not a JPEG, PNG, GIF, BMP, WebP, HEIC or AVIF picture"));
}

QStringList ImageDecoder::readablePatterns() {
    return {QStringLiteral("*.jpg"),  QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
            QStringLiteral("*.gif"),  QStringLiteral("*.bmp"),  QStringLiteral("*.webp"),
            QStringLiteral("*.heic"), QStringLiteral("*.heif"), QStringLiteral("*.avif")};
}

} // namespace platform
