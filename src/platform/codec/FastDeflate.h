#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// A raw deflate encoder (RFC 1951) built for speed rather than the last byte.
//
// Matches are found greedily through a hash table of one position per hash
// of four bytes, with no chains; the literals and matches of each block of
// input get a Huffman code of their own, and a block is written in whichever
// of the dynamic, fixed or stored forms is smallest.
//
// A piece of a stream refers to nothing before its own start, so pieces made
// apart (on separate threads) join into one stream: every piece but the last
// ends with an empty stored block (a sync flush), which leaves it on a byte
// boundary; the last ends with the final block.
class FastDeflate {
public:
    // Deflates `raw` as one piece of a stream; `last` ends the stream.
    static std::vector<unsigned char> deflate(std::span<const unsigned char> raw, bool last);

    // The most bytes deflate() makes for `size` bytes of input.
    static std::uint64_t bound(std::uint64_t size);
};

} // namespace platform
