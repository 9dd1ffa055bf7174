#include "platform/device/ImageDecoder.h"

#include "platform/device/EncodedImageCheck.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <mutex>

namespace platform {
namespace {

DecodeResult fail(int errorId, const QString& text, const QString& source, const QString& cause) {
    return DecodeResult::failure(
        {errorId, text, QStringLiteral("%1: %2 (%3)").arg(text, source, cause.isEmpty() ? text : cause)});
}

// Qt refuses, by default, to allocate pictures above 256 MB; the pixel bound
// here is checked separately, so the reader's own limit only needs to let a
// bounded picture through (with room for the turned copy of an oriented one).
void raiseReaderAllocationLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto neededMb = static_cast<int>(DeviceServices::kMaxDecodePixels * 4 / (1 << 20) + 64);
        if (QImageReader::allocationLimit() < neededMb) QImageReader::setAllocationLimit(neededMb);
    });
}

bool withinBounds(QSize size, std::int64_t maxPixels) {
    return size.width() <= Bitmap::kMaxSide && size.height() <= Bitmap::kMaxSide &&
           std::int64_t{size.width()} * size.height() <= maxPixels;
}

QString sizeText(QSize size) {
    return QStringLiteral("%1 x %2 pixels").arg(size.width()).arg(size.height());
}

} // namespace

DecodeResult ImageDecoder::decode(const MediaPromise& picture, std::int64_t maxPixels) {
    if (!picture.data.isEmpty())
        return decodeBytes(picture.data,
                           picture.file.isEmpty() ? QStringLiteral("picture data") : picture.file, maxPixels);
    const QString source = picture.file;
    if (source.isEmpty())
        return fail(kUnreadable, QStringLiteral("File cannot be read"), source,
                    QStringLiteral("no file given"));
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return fail(kUnreadable, QStringLiteral("File cannot be read"), source, file.errorString());
    if (file.size() > kMaxFileBytes)
        return fail(kTooLarge, QStringLiteral("Image is too large"), source,
                    QStringLiteral("the file holds %1 bytes").arg(file.size()));
    // One read, so that the file cannot change or vanish between the checks and the decode.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(kUnreadable, QStringLiteral("File cannot be read"), source, file.errorString());
    return decodeBytes(bytes, source, maxPixels);
}

DecodeResult ImageDecoder::decodeBytes(const QByteArray& bytes, const QString& source,
                                       std::int64_t maxPixels) {
    raiseReaderAllocationLimit();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // No format hint: the kind comes from the content, whatever the file is called.
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return fail(kUnknownFormat, QStringLiteral("Unknown image format"), source, reader.errorString());

    const QByteArray format = reader.format();
    const QSize declared = reader.size();
    if (declared.isValid()) {
        if (declared.isEmpty())
            return fail(kCorrupt, QStringLiteral("Image data is broken or incomplete"), source,
                        QStringLiteral("the picture declares %1").arg(sizeText(declared)));
        if (!withinBounds(declared, maxPixels))
            return fail(kTooLarge, QStringLiteral("Image is too large"), source,
                        QStringLiteral("%1, more than %2 pixels or a side above %3")
                            .arg(sizeText(declared))
                            .arg(maxPixels)
                            .arg(Bitmap::kMaxSide));
    }
    const bool complete = format == "jpeg"  ? EncodedImageCheck::isCompleteJpeg(bytes)
                          : format == "png" ? EncodedImageCheck::isCompletePng(bytes)
                                            : true;
    if (!complete)
        return fail(kCorrupt, QStringLiteral("Image data is broken or incomplete"), source,
                    QStringLiteral("the %1 data ends early").arg(QString::fromLatin1(format)));

    const QImage image = reader.read();
    if (image.isNull())
        return fail(kCorrupt, QStringLiteral("Image data is broken or incomplete"), source,
                    reader.errorString());
    if (!withinBounds(image.size(), maxPixels))
        return fail(kTooLarge, QStringLiteral("Image is too large"), source, sizeText(image.size()));

    Result<Bitmap> converted = Bitmap::fromImage(image, image.hasAlphaChannel());
    if (!converted)
        return fail(kOutOfMemory, QStringLiteral("Not enough memory for the image"), source,
                    converted.error());
    return DecodeResult::success(std::make_shared<Bitmap>(std::move(converted).value()));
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
