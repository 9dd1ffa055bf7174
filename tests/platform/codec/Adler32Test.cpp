#include "platform/codec/Adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

using namespace platform;

namespace {

std::uint32_t zlibAdler(const std::vector<unsigned char>& bytes, std::size_t first, std::size_t last,
                        std::uint32_t adler) {
    return static_cast<std::uint32_t>(adler32(adler, bytes.data() + first, static_cast<uInt>(last - first)));
}

// zlib's value at every length around the block and the chunk sizes, for
// noise and for all-0xFF bytes (the largest sums, which must not overflow
// before they are reduced), in one call and continued from a first part.
TEST(Adler32, IsZlibsChecksum) {
    std::vector<unsigned char> noise(1 << 20), ones(1 << 20, 0xFF);
    std::uint32_t state = 3;
    for (auto& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    for (const auto* bytes : {&noise, &ones})
        for (const std::size_t size :
             {std::size_t{0}, std::size_t{1}, std::size_t{31}, std::size_t{32}, std::size_t{33},
              std::size_t{5535}, std::size_t{5536}, std::size_t{5552}, std::size_t{5553}, std::size_t{100003},
              bytes->size()}) {
            EXPECT_EQ(adler32Of({bytes->data(), size}), zlibAdler(*bytes, 0, size, 1)) << size;
            const std::size_t half = size / 2;
            const std::uint32_t first = adler32Of({bytes->data(), half});
            EXPECT_EQ(adler32Of({bytes->data() + half, size - half}, first),
                      zlibAdler(*bytes, half, size, first))
                << size;
        }
}

} // namespace
