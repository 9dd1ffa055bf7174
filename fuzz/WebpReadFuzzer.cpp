// The Webp reader from arbitrary bytes, with no check before it: libwebp's demuxer and decoder: the
// container, the first frame on its canvas, EXIF and ICCP.
#include "ReaderFuzzing.h"

#include "platform/device/WebpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzing::fuzzReader<platform::WebpReader>(data, size);
}
