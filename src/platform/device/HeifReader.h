#pragma once

#include "platform/device/DecodedPicture.h"

#include <QByteArray>

namespace platform {

// Reads the primary picture of a HEIF file, HEIC (HEVC) or AVIF (AV1), with
// libheif. Its transformations (rotation, mirroring, cropping) are applied by
// the library, so the picture comes out upright; an ICC profile, or the
// primaries of an nclx colour description, turn the colours into sRGB.
//
// The stored size is checked against the pixel bound before the library
// decodes anything, and the decoded size again after it: a grid's own output
// size, which libheif does not report before the decode, may be larger.
class HeifReader {
public:
    static bool looksLikeHeif(const QByteArray& bytes);
    static PictureRead read(const QByteArray& bytes, const ReadOptions& options);
};

} // namespace platform
