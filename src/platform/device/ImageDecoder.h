#pragma once

#include "platform/device/DeviceServices.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>

namespace platform {

// Turns an encoded picture into a bitmap, on whatever thread calls it (it
// touches nothing shared), each kind with the library made for it: JPEG
// (JpegReader), PNG (PngReader), WebP (WebpReader), GIF (GifReader), BMP
// (BmpReader), HEIC and AVIF (HeifReader); Qt's image plugins are never used. The orientation tag of any
// container is applied, so the picture comes out upright, and embedded colour
// profiles are turned into sRGB.
//
// `minShorterSide` is the smallest shorter side the caller needs: a JPEG is
// decoded at the smallest DCT scale (1/2, 1/4, 1/8) that keeps its shorter side
// at or above it, and turned after that, so a large photo never exists at full
// size. A PNG (unless interlaced) and an uncompressed BMP are averaged down by
// the same factors as their rows are decoded, so they never exist at full size
// either, and their files are read in pieces as the rows need them, never
// whole; the other kinds are decoded whole, then averaged down alike. Every
// kind is turned after the shrink. 0 delivers the full size. A picture whose
// longer side a Bitmap cannot hold (a long panorama) is shrunk in proportion
// until it fits.
//
// Refused, as failures with a number and a text: a file that cannot be read
// or is not a regular file (a folder, a device, a FIFO: see RegularFile),
// data of no known image kind, a picture whose header claims more than the
// pixel bound (checked before any pixels are allocated; "too large"), and
// data that is truncated or corrupt, including a JPEG scan that ends early or
// holds bad data. A colour profile that cannot be used is no reason: it is
// ignored with a log line.
class ImageDecoder {
public:
    enum ErrorId : int {
        kUnreadable = 1,
        kUnknownFormat = 2,
        kCorrupt = 3,
        kTooLarge = 4,
        kOutOfMemory = 5,
    };
    // Encoded files beyond this are not read into memory at all.
    static constexpr std::int64_t kMaxFileBytes = std::int64_t{512} << 20;

    static DecodeResult decode(const MediaPromise& picture,
                               std::int64_t maxPixels = DeviceServices::kMaxDecodePixels,
                               int minShorterSide = 0);
    static DecodeResult decodeBytes(const QByteArray& bytes, const QString& source,
                                    std::int64_t maxPixels = DeviceServices::kMaxDecodePixels,
                                    int minShorterSide = 0);

    struct Request {
        std::int64_t maxPixels = DeviceServices::kMaxDecodePixels;
        int minShorterSide = 0;
        // What the readers' buffers hold before they write into them; the
        // tests decode with two fills to show that no pixel is left unwritten.
        std::uint32_t unwrittenFill = 0;
    };
    static DecodeResult decodeBytes(const QByteArray& bytes, const QString& source, const Request& request);

    // The file name patterns of the picture kinds the readers take.
    static QStringList readablePatterns();
};

} // namespace platform
