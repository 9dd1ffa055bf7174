// The Heif reader from arbitrary bytes, with no check before it: libheif's container and the HEVC/AV1
// decoders, the transformations, the colour description.
#include "ReaderFuzzing.h"

#include "platform/device/HeifReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzing::fuzzReader<platform::HeifReader>(data, size);
}
