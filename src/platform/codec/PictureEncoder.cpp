/*
 * Chooses a picture format from a path's extension and turns a bitmap into the bytes of a complete
 * file. encode refuses an empty bitmap, then takes one of three routes: JPEG rows go to a writer
 * in bands, WebP gets the whole picture in one call, and a PNG is encoded first and has its EXIF
 * spliced in afterwards. A failure in any of the writers goes back to the caller as that writer
 * reported it.
 */
#include "platform/codec/PictureEncoder.h"

#include "platform/codec/JpegWriter.h"
#include "platform/codec/PngEncoder.h"
#include "platform/codec/SrgbProfile.h"
#include "platform/codec/WebpWriter.h"

#include <QDebug>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace platform {
namespace {

// Rows handed to the JPEG writer at a time.
constexpr int kJpegBandRows = 256;
// The signature and the header chunk, which every PNG opens with.
constexpr qsizetype kPngHeaderEnd = 8 + 4 + 4 + 13 + 4;

// Describes rows in the bitmap's own memory without copying them, so the picture must outlive the
// result. The last value is the stride in pixels, not bytes; the caller keeps first + count within
// the height.
ConstPixelRows rowsOf(const Bitmap& picture, int first, int count) {
    return {picture.scanLine(first), picture.width(), count, picture.pixelsPerLine()};
}

// The PNG with an eXIf chunk right after its header, where readers look.
Result<QByteArray> withExifChunk(QByteArray png, const QByteArray& exif) {
    if (exif.isEmpty()) return png;
    // The chunk goes in at byte 33, and on a shorter array insert would fill the gap instead of
    // failing.
    if (png.size() < kPngHeaderEnd) return Result<QByteArray>::failure(QStringLiteral("no PNG header"));
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(exif.size()), chunk.data());
    chunk += "eXIf";
    chunk += exif;
    // The CRC covers the type and the data but not the length, hence the 4 bytes skipped; it must
    // be taken before its own bytes are appended.
    const auto crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(chunk.constData() + 4),
                           static_cast<uInt>(chunk.size() - 4));
    QByteArray crcBytes(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(crc), crcBytes.data());
    chunk += crcBytes;
    png.insert(kPngHeaderEnd, chunk);
    return png;
}

Result<QByteArray> encodeJpeg(const Bitmap& picture, const PictureEncoder::Options& options) {
    JpegWriter::Options jpeg;
    jpeg.quality = options.quality;
    // An EXIF of 65527 bytes still fits; one byte more and the picture is written without it
    // rather than failing.
    if (options.exif.size() <= JpegWriter::kMaxExifBytes)
        jpeg.exif = options.exif;
    else
        qWarning().noquote() << "[PictureEncoder] The EXIF is too large for a JPEG segment; left out";
    jpeg.iccProfile = SrgbProfile::bytes();
    auto begun = JpegWriter::begin(QSize(picture.width(), picture.height()), jpeg);
    if (!begun) return Result<QByteArray>::failure(begun.error());
    // The writer stays inside `begun`, which therefore has to live until finish.
    JpegWriter& writer = begun.value();
    // The last band takes what is left: 600 rows go as 256, 256 and 88.
    for (int top = 0; top < picture.height(); top += kJpegBandRows) {
        const int rows = std::min(kJpegBandRows, picture.height() - top);
        if (const Status written = writer.writeRows(rowsOf(picture, top, rows)); !written)
            return Result<QByteArray>::failure(written.error());
    }
    return writer.finish();
}

} // namespace

PictureFormat PictureEncoder::formatOf(const QString& path) {
    // Only what follows the last dot counts, so "trip.jpg.bak" is a PNG here.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"jpg" || suffix == u"jpeg") return PictureFormat::Jpeg;
    if (suffix == u"webp") return PictureFormat::Webp;
    return PictureFormat::Png;
}

QString PictureEncoder::withKnownExtension(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Keep this list in step with formatOf: an extension known only there would get ".png" added
    // and then be taken for PNG. "trip.v2" becomes "trip.v2.png".
    for (const char* known : {"png", "jpg", "jpeg", "webp"})
        if (suffix == QLatin1StringView(known)) return path;
    return path + QStringLiteral(".png");
}

Result<QByteArray> PictureEncoder::encode(const Bitmap& picture, const Options& options) {
    if (picture.isEmpty()) return Result<QByteArray>::failure(QStringLiteral("no picture to encode"));
    switch (options.format) {
    case PictureFormat::Jpeg:
        return encodeJpeg(picture, options);
    case PictureFormat::Webp: {
        WebpWriter::Options webp;
        webp.quality = options.quality;
        webp.exif = options.exif;
        webp.iccProfile = SrgbProfile::bytes();
        return WebpWriter::encode(rowsOf(picture, 0, picture.height()), webp);
    }
    case PictureFormat::Png:
        break;
    }
    // The const picture selects the PngEncoder overload that leaves the pixels untouched. The
    // quality plays no part in this route.
    auto png = PngEncoder::encode(picture);
    if (!png) return png;
    return withExifChunk(std::move(png).value(), options.exif);
}

} // namespace platform
