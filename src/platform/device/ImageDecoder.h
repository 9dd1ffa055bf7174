#pragma once

#include "platform/device/DeviceServices.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>

namespace platform {

// Turns an encoded picture into a bitmap with Qt's image readers, on whatever
// thread calls it (it touches nothing shared). The orientation tag is applied,
// so the picture comes out upright. Refused, as failures with a number and a
// text: a file that cannot be read, data of no known image kind, a picture
// whose header claims more than the pixel bound or a side beyond what a
// Bitmap holds (checked before any pixels are allocated), and data that is
// truncated or corrupt.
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
                               std::int64_t maxPixels = DeviceServices::kMaxDecodePixels);
    static DecodeResult decodeBytes(const QByteArray& bytes, const QString& source,
                                    std::int64_t maxPixels = DeviceServices::kMaxDecodePixels);

    // The file name patterns of the picture kinds that the readers of this Qt
    // build take, among JPEG, PNG, GIF, BMP and WebP.
    static QStringList readablePatterns();
};

} // namespace platform
