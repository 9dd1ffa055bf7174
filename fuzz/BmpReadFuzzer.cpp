// The Bmp reader from arbitrary bytes, with no check before it: our own BMP reader: every header version, the
// masks, the palettes, RLE runs.
#include "ReaderFuzzing.h"

#include "platform/device/BmpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzing::fuzzReader<platform::BmpReader>(data, size);
}
