// The conversion to sRGB from an arbitrary embedded ICC profile: Little CMS's
// parser and transforms, and the matrix-shaper fast path, in each row layout
// the readers hand over, a CMYK JPEG's inks among them. The alpha of the 8-bit
// layouts must come through as it was, and inks must come out opaque.
#include "ReaderFuzzing.h"

#include "platform/device/SrgbConverter.h"

#include <array>
#include <cstring>

namespace {

using platform::SrgbConverter;

// Every level of each channel, and alphas from opaque to clear.
constexpr int kPixels = 256;

std::array<std::uint8_t, kPixels * 4> eightBitRow() {
    std::array<std::uint8_t, kPixels * 4> row{};
    for (int i = 0; i < kPixels; ++i) {
        row[i * 4] = static_cast<std::uint8_t>(i);
        row[i * 4 + 1] = static_cast<std::uint8_t>(255 - i);
        row[i * 4 + 2] = static_cast<std::uint8_t>(i * 7);
        row[i * 4 + 3] = static_cast<std::uint8_t>(255 - i / 2);
    }
    return row;
}

void convertEightBit(const platform::ColourDescription& colour, SrgbConverter::Layout layout) {
    using fuzzing::fault;
    const SrgbConverter converter(colour, layout, fuzzing::readOptions());
    const std::array<std::uint8_t, kPixels* 4> from = eightBitRow();
    std::array<std::uint32_t, kPixels> to{};
    converter.convert(from.data(), to.data(), kPixels);
    for (int i = 0; i < kPixels; ++i)
        if (to[i] >> 24 != from[i * 4 + 3]) fault("an alpha changed by the colour conversion");
    // In place too, as the JPEG and BMP readers convert.
    std::array<std::uint32_t, kPixels> row{};
    std::memcpy(row.data(), from.data(), sizeof row);
    converter.convert(row.data(), row.data(), kPixels);
    if (row != to) fault("a row converted in place unlike its copy");
}

void convertSixteenBit(const platform::ColourDescription& colour) {
    const SrgbConverter converter(colour, SrgbConverter::Layout::Rgba16, fuzzing::readOptions());
    std::array<std::uint16_t, kPixels * 4> from{};
    for (int i = 0; i < kPixels * 4; ++i)
        from[i] = static_cast<std::uint16_t>(i * 257 * 13);
    std::array<std::uint32_t, kPixels> to{};
    converter.convert(from.data(), to.data(), kPixels);
}

void convertInks(const platform::ColourDescription& colour) {
    const SrgbConverter converter(colour, SrgbConverter::Layout::InvertedCmyk8, fuzzing::readOptions());
    const std::array<std::uint8_t, kPixels* 4> from = eightBitRow();
    std::array<std::uint32_t, kPixels> to{};
    converter.convert(from.data(), to.data(), kPixels);
    for (const std::uint32_t pixel : to)
        if (pixel >> 24 != 0xFF) fuzzing::fault("inks converted to a pixel that is not opaque");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::ColourDescription colour;
    colour.iccProfile = fuzzing::bytesOf(data, size);
    convertEightBit(colour, SrgbConverter::Layout::Rgba8);
    convertEightBit(colour, SrgbConverter::Layout::Bgra8);
    convertSixteenBit(colour);
    convertInks(colour);
    return 0;
}
