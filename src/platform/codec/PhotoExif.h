#pragma once

#include <QByteArrayView>

namespace platform {

// Finds the EXIF a photo file carries, without decoding it: the TIFF
// structure of a JPEG's first EXIF segment (APP1 "Exif\0\0"), a PNG's eXIf
// chunk or a WebP's EXIF chunk. Every read is checked against the end of the
// data; a file of another kind, or without EXIF, gives an empty view.
class PhotoExif {
public:
    PhotoExif() = delete;
    static QByteArrayView tiffIn(QByteArrayView file);
};

} // namespace platform
