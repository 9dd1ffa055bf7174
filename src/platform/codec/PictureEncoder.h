#pragma once

#include "platform/core/Result.h"
#include "platform/raster/Bitmap.h"

#include <QByteArray>
#include <QString>

namespace platform {

enum class PictureFormat { Png, Jpeg, Webp };

// A finished picture encoded in the format a file's name asks for, with the
// photo's EXIF and sRGB declared: PNG (PngEncoder, the EXIF as an eXIf
// chunk), JPEG (JpegWriter, fed band by band, with the sRGB profile) or WebP
// (WebpWriter, with the sRGB profile).
class PictureEncoder {
public:
    struct Options {
        PictureFormat format = PictureFormat::Png;
        int quality = 92; // JPEG and WebP: 1..100, WebP lossless at 100
        QByteArray exif;  // a TIFF structure made fit for the picture (ExportExif); empty for none
    };

    PictureEncoder() = delete;

    // The format of a name's extension (.png, .jpg, .jpeg, .webp, any case);
    // PNG for anything else.
    static PictureFormat formatOf(const QString& path);
    // The path as it is when its extension names a format, else with ".png"
    // added.
    static QString withKnownExtension(const QString& path);

    [[nodiscard]] static Result<QByteArray> encode(const Bitmap& picture, const Options& options);
};

} // namespace platform
