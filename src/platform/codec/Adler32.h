#pragma once

#include <cstdint>
#include <span>

namespace platform {

// The Adler-32 checksum of zlib streams (RFC 1950), continuing from `adler`
// (1 for a new stream). Gives zlib's adler32() value, in blocks that the
// compiler vectorises.
std::uint32_t adler32Of(std::span<const unsigned char> bytes, std::uint32_t adler = 1);

} // namespace platform
