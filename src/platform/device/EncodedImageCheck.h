#pragma once

#include "platform/device/EncodedSource.h"

#include <QByteArray>

namespace platform {

// Structural checks and reads of encoded pictures, walked from the first byte
// without decoding any pixels. Every read is checked against the end of the data.
//
// Qt's JPEG reader fills a picture whose data stops early with grey and calls
// it a success; these checks let the decoder refuse such a file instead of
// delivering half a picture.
class EncodedImageCheck {
public:
    // The segments from the start-of-image marker run, through every scan's
    // entropy-coded data, to an end-of-image marker.
    static bool isCompleteJpeg(const QByteArray& bytes);
    // The chunks from the signature run, each whole, to the IEND chunk.
    static bool isCompletePng(const QByteArray& bytes);
    // The same of a file read in pieces: only the chunks' headers are read.
    static bool isCompletePng(const EncodedSource& source);
    // The EXIF orientation of a JPEG file (1 to 8, as the tag numbers them):
    // the tag of the first EXIF segment's first directory, or 1 (upright) when
    // there is none or it cannot be read.
    static int jpegOrientation(const QByteArray& bytes);
    // The orientation of an EXIF block as other containers hold it (a PNG
    // eXIf chunk, a WebP EXIF chunk): a TIFF structure, with or without the
    // "Exif" prefix of a JPEG segment; 1 when there is none or it cannot be read.
    static int exifOrientation(const QByteArray& exif);
};

} // namespace platform
