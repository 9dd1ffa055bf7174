#pragma once

#include "platform/device/DecodedPicture.h"

#include <QByteArray>

namespace platform {

// Reads a WebP with libwebp and its demuxer: a still picture, or the first
// frame of an animation on its canvas (transparent where the frame does not
// reach). The EXIF orientation comes back with the pixels; an ICCP profile
// turns the colours into sRGB. An opaque picture asked for smaller is scaled
// down by libwebp as it is decoded, by the factor PictureBuilder would shrink
// it by (within a few levels of shrinking it after, libwebp averaging on its
// own grid); one with alpha is decoded whole.
//
// The container must be whole (the demuxer refuses a short one), the canvas
// within the pixel bound before anything is allocated, and the frame's data
// complete.
class WebpReader {
public:
    static bool looksLikeWebp(const QByteArray& bytes);
    static PictureRead read(const QByteArray& bytes, const ReadOptions& options);
};

} // namespace platform
