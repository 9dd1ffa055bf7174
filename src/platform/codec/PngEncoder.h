#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <QByteArray>

namespace platform {

// Encodes bitmaps as PNG, tuned for speed at a modest cost in size.
//
// Each row is filtered with SUB (the difference to the pixel on its left) and
// deflated at level 1 (FastDeflate). SUB looks only within a row, so bands of rows are
// filtered and deflated on separate threads and joined into one zlib stream
// (BandedDeflate). A bitmap whose pixels are all opaque is written as 8-bit
// RGB, any other as 8-bit RGBA (not premultiplied, as PNG wants and as Bitmap
// holds). The file is marked as sRGB.
class PngEncoder {
public:
    struct Options {
        int compressionLevel = 1; // 0..9, as BandedDeflate takes it
        int threads = 0;          // 0: one per core
    };

    [[nodiscard]] static Result<QByteArray> encode(const Bitmap& bitmap, Options options);
    [[nodiscard]] static Result<QByteArray> encode(const Bitmap& bitmap) { return encode(bitmap, Options{}); }
    // The same file from a bitmap that is no longer needed, which is left
    // empty: an opaque one whose pixels are its own lends their memory to the
    // filtered rows, so the encoder holds no copy of the picture.
    [[nodiscard]] static Result<QByteArray> encode(Bitmap&& bitmap, Options options);
    [[nodiscard]] static Result<QByteArray> encode(Bitmap&& bitmap) {
        return encode(std::move(bitmap), Options{});
    }
};

} // namespace platform
