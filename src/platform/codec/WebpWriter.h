#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Resample.h"

#include <QByteArray>

namespace platform {

// Encodes a picture as WebP with libwebp: lossy at the quality asked for,
// lossless at 100, with the EXIF and ICC profile as chunks of the extended
// format. The format takes a picture only whole, at most 16383 pixels a side.
// Pixels are 32-bit ARGB as Bitmap holds them; alpha is kept.
class WebpWriter {
public:
    struct Options {
        int quality = 92; // 1..99 lossy, 100 lossless
        QByteArray exif;  // a TIFF structure; empty for none
        QByteArray iccProfile;
    };
    static constexpr int kMaxSide = 16383;

    [[nodiscard]] static Result<QByteArray> encode(ConstPixelRows picture, const Options& options);
};

} // namespace platform
