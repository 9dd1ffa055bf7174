#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// A raw deflate encoder (RFC 1951) built for speed rather than the last byte.
//
// Matches are found through a hash table of the last two positions per hash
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
    // How a match is chosen. Greedy takes the match found at a position;
    // Lazy lets a short one give way to a longer one a byte on. Lazy packs
    // data rich in matches (masks, records) far tighter, at a cost in time
    // that grows with the matches found: on filtered photo rows, full of
    // short chance matches, it is slower for little gain.
    enum class Parse { Greedy, Lazy };

    // Deflates `raw` as one piece of a stream; `last` ends the stream.
    static std::vector<unsigned char> deflate(std::span<const unsigned char> raw, bool last,
                                              Parse parse = Parse::Lazy);

    // The most bytes deflate() makes for `size` bytes of input.
    static std::uint64_t bound(std::uint64_t size);
};

} // namespace platform
