#pragma once

#include "platform/device/DecodedPicture.h"

#include <QByteArray>

namespace platform {

// Reads the first frame of a GIF with giflib, on its logical screen
// (transparent where the frame does not reach, clipped where it reaches
// past). The frame's transparent colour is transparent; a file with no colour
// table at all shows black. The screen's rows are built from the top down
// as the frame's lines are read (PictureBuilder), so a picture asked for
// smaller is shrunk while it is read; an interlaced frame's indices are held
// whole first, a byte a pixel, since its lines come in four passes.
//
// The whole file must be there, to its trailer: the frames after the first
// are walked over without being decoded, and a file that stops anywhere is
// refused. The screen and the frame are checked against the pixel bound
// before anything is allocated.
class GifReader {
public:
    static bool looksLikeGif(const QByteArray& bytes);
    static PictureRead read(const QByteArray& bytes, const ReadOptions& options);
};

} // namespace platform
