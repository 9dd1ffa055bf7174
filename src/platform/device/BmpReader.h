#pragma once

#include "platform/device/DecodedPicture.h"
#include "platform/device/EncodedSource.h"

#include <QByteArray>

namespace platform {

// Reads a Windows or OS/2 bitmap, strictly: 1, 4 and 8 bits a pixel through
// the palette (four bytes an entry, three in an OS/2 file), 16 and 32 bits
// through their channel masks (5-5-5 when none are given), 24 bits as they
// are, and the RLE4 and RLE8 runs. Each channel is scaled to 8 bits, so a
// full 5-bit channel is 255.
//
// Every row must be in the file: a short file is refused, never filled in.
// The pixels that RLE runs skip are transparent; every other pixel is written
// from the file. Compressions that hold another format (JPEG, PNG) are refused.
//
// Uncompressed rows go top to bottom, whichever way the file stores them,
// into a PictureBuilder (shrunk as they come when the options ask for less
// than the full size); from a file only the headers and a block of rows at a
// time are held. RLE runs, which fill the picture from the bottom and may
// skip pixels, are read whole into the whole picture.
class BmpReader {
public:
    static bool looksLikeBmp(const QByteArray& bytes);
    static PictureRead read(const QByteArray& bytes, const ReadOptions& options);
    static PictureRead read(const EncodedSource& source, const ReadOptions& options);
};

} // namespace platform
