// The Png reader from arbitrary bytes, with no check before it: libspng with the chunk bounds, every colour
// type, the colour chunks and eXIf.
#include "ReaderFuzzing.h"

#include "platform/device/PngReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzing::fuzzReader<platform::PngReader>(data, size);
}
