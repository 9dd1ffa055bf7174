#include "platform/codec/Adler32.h"

#include "platform/core/SimdClones.h"

#include <algorithm>
#include <cstddef>

namespace platform {
namespace {

constexpr std::uint32_t kModulus = 65521;
// The most bytes after which neither sum can have passed 2^32 (zlib's NMAX),
// cut to whole blocks.
constexpr std::size_t kBlock = 32;
constexpr std::size_t kChunk = 5552 / kBlock * kBlock;

} // namespace

HUVELA_VECTOR_CLONES std::uint32_t adler32Of(std::span<const unsigned char> bytes, std::uint32_t adler) {
    std::uint32_t a = adler & 0xFFFF, b = adler >> 16;
    const unsigned char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        std::size_t chunk = std::min(left, kChunk);
        left -= chunk;
        // A block of n bytes adds their sum to a, and to b n times the old a
        // plus each byte weighed by how many of the block's steps it is in.
        for (; chunk >= kBlock; chunk -= kBlock, p += kBlock) {
            std::uint32_t sum = 0, weighed = 0;
            for (std::size_t i = 0; i < kBlock; ++i) {
                sum += p[i];
                weighed += static_cast<std::uint32_t>(kBlock - i) * p[i];
            }
            b += static_cast<std::uint32_t>(kBlock) * a + weighed;
            a += sum;
        }
        for (; chunk > 0; --chunk) {
            a += *p++;
            b += a;
        }
        a %= kModulus;
        b %= kModulus;
    }
    return b << 16 | a;
}

} // namespace platform
