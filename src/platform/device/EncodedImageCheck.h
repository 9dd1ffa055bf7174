#pragma once

#include <QByteArray>

namespace platform {

// Structural checks of encoded pictures, walked from the first byte to the
// end marker without decoding any pixels.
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
};

} // namespace platform
