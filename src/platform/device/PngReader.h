#pragma once

#include "platform/device/DecodedPicture.h"
#include "platform/device/EncodedSource.h"

#include <QByteArray>

namespace platform {

// Reads a PNG with libspng: every colour type, bit depth and interlace, the
// transparent colour or palette alphas of tRNS, 16-bit channels rounded to 8.
// The colour chunks (iCCP, sRGB, gAMA, cHRM) are applied as the rows are
// turned into ARGB32; the eXIf orientation comes back with the pixels.
// Rows come top to bottom into a PictureBuilder, shrunk as they come when
// the options ask for less than the full size; an interlaced picture, whose
// passes write each row several times, is decoded whole.
//
// The chunk sizes are bounded before the library allocates anything for them,
// and the declared size is checked against the pixel bound before the picture
// is allocated. A bad checksum of a critical chunk, a bad signature or header,
// or image data that stops early is a corrupt file.
class PngReader {
public:
    static bool looksLikePng(const QByteArray& bytes);
    static PictureRead read(const QByteArray& bytes, const ReadOptions& options);
    // From a file, read in order a buffer at a time, never whole.
    static PictureRead read(const EncodedSource& source, const ReadOptions& options);
};

} // namespace platform
