#pragma once

#include "platform/device/DecodedPicture.h"

#include <QByteArray>

namespace platform {

// Reads the primary picture of a HEIF file, HEIC (HEVC) or AVIF (AV1), with
// libheif. Its transformations (rotation, mirroring, cropping) are applied by
// the library, so the picture comes out upright; an ICC profile, or the
// primaries of an nclx colour description, turn the colours into sRGB.
//
// The stored size, and a grid's or an overlay's own output size (which the
// library does not report before it has allocated and decoded the picture),
// are read from the boxes and checked against the pixel bound before the
// library decodes anything; the decoded size is checked again after it.
class HeifReader {
public:
    static bool looksLikeHeif(const QByteArray& bytes);
    static PictureRead read(const QByteArray& bytes, const ReadOptions& options);
};

} // namespace platform
