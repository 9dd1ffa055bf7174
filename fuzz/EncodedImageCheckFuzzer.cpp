// The structural walks over encoded pictures from arbitrary bytes: the JPEG
// and PNG end checks and the EXIF orientation read. Each must stay inside the
// data (the sanitizers see any read past it) and answer within its range.
//
// A check that accepts the bytes must also accept them with more bytes after
// the end (trailing data is allowed), and no bytes are both kinds.
#include "platform/device/EncodedImageCheck.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using platform::EncodedImageCheck;
    // A copy of exactly `size` bytes, so that a read past the end is caught.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bool jpeg = EncodedImageCheck::isCompleteJpeg(bytes);
    const bool png = EncodedImageCheck::isCompletePng(bytes);
    const int orientation = EncodedImageCheck::jpegOrientation(bytes);
    if (orientation < 1 || orientation > 8) fault("an orientation outside 1..8");
    const QByteArray longer = bytes + QByteArray("\x00\xff\xd9", 3);
    if (jpeg && !EncodedImageCheck::isCompleteJpeg(longer))
        fault("a complete JPEG refused with data after it");
    if (png && !EncodedImageCheck::isCompletePng(longer)) fault("a complete PNG refused with data after it");
    if (jpeg && png) fault("bytes taken for a complete JPEG and a complete PNG at once");
    return 0;
}
