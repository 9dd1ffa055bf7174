// The Gif reader from arbitrary bytes, with no check before it: giflib's first frame: the screen, the
// palettes, interlace, the frame's place.
#include "ReaderFuzzing.h"

#include "platform/device/GifReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzing::fuzzReader<platform::GifReader>(data, size);
}
