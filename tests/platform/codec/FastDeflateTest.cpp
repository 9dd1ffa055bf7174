#include "platform/codec/FastDeflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

using Bytes = std::vector<unsigned char>;

struct Inflated {
    Bytes bytes;
    bool ended = false; // the final block was read
    uInt left = 0;      // input bytes after the stream's end
};

// Plain raw inflate (no zlib wrapper), as zlib reads the middle of a stream.
Inflated inflateRaw(const Bytes& stream, std::size_t expected) {
    Inflated result;
    result.bytes.resize(expected + 1);
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = result.bytes.data();
    z.avail_out = static_cast<uInt>(result.bytes.size());
    const int status = inflate(&z, Z_SYNC_FLUSH);
    EXPECT_TRUE(status == Z_STREAM_END || status == Z_OK || status == Z_BUF_ERROR) << status << " " << z.msg;
    result.ended = status == Z_STREAM_END;
    result.left = z.avail_in;
    result.bytes.resize(z.total_out);
    inflateEnd(&z);
    return result;
}

// `stream` is a whole stream of `data`: its final block ends at its last byte.
void expectWholeStreamOf(const Bytes& stream, const Bytes& data) {
    const Inflated inflated = inflateRaw(stream, data.size());
    EXPECT_TRUE(inflated.ended);
    EXPECT_EQ(inflated.left, 0u);
    EXPECT_TRUE(inflated.bytes == data);
}

std::uint32_t nextRandom(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 24;
}

Bytes noise(std::size_t size, std::uint32_t seed) {
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<unsigned char>(nextRandom(seed));
    return bytes;
}

// A mask's pixels as the settings file holds them: alpha then three zero
// bytes, the alpha in soft-edged strokes over a clear ground.
Bytes maskLike(std::size_t pixels) {
    Bytes bytes(pixels * 4, 0);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::size_t x = i % 640, y = i / 640;
        const int d = static_cast<int>((x * 3 + y * 5) % 400) - 200;
        bytes[i * 4] = static_cast<unsigned char>(d > -40 && d < 40 ? 255 - std::abs(d) * 6 : 0);
    }
    return bytes;
}

// Rows of a smooth picture after the SUB filter: small differences with noise.
Bytes filteredLike(std::size_t size, std::uint32_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(static_cast<int>(nextRandom(seed) % 7) - 3 + ((i / 4096) % 2));
    return bytes;
}

// A four-byte match at a position, and a sixteen-byte one a byte on: the
// lazy step gives way to the second. The ground is noise of sixteen values,
// which a code packs but which holds few matches of its own.
Bytes longerMatchAByteOn() {
    Bytes bytes = noise(4000, 29);
    for (auto& byte : bytes)
        byte &= 15;
    const Bytes shortOne{'Q', 'R', 'S', 'T'};
    const Bytes longOne{'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f', 'g'};
    std::copy(shortOne.begin(), shortOne.end(), bytes.begin() + 1000);
    std::copy(longOne.begin(), longOne.end(), bytes.begin() + 2000);
    bytes[3000] = 'Q';
    std::copy(longOne.begin(), longOne.end(), bytes.begin() + 3001);
    // The same again closing the input, the long match reaching its last byte.
    bytes[bytes.size() - 17] = 'Q';
    std::copy(longOne.begin(), longOne.end(), bytes.end() - 16);
    return bytes;
}

// Filtered rows with runs that start before a block's edge and end after it.
Bytes runsAcrossBlockEdges() {
    Bytes bytes = filteredLike(3 << 18, 31);
    for (const std::size_t edge : {std::size_t{1} << 18, std::size_t{2} << 18})
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(edge - 300),
                  bytes.begin() + static_cast<std::ptrdiff_t>(edge + 700),
                  static_cast<unsigned char>(edge >> 18));
    return bytes;
}

struct Content {
    std::string name;
    std::function<Bytes()> make;
};

constexpr FastDeflate::Parse kParses[] = {FastDeflate::Parse::Greedy, FastDeflate::Parse::Lazy};

const char* nameOf(FastDeflate::Parse parse) {
    return parse == FastDeflate::Parse::Greedy ? "greedy" : "lazy";
}

std::vector<Content> contents() {
    return {
        {"empty", [] { return Bytes{}; }},
        {"one byte", [] { return Bytes{42}; }},
        {"shorter than a match",
         [] {
             return Bytes{7, 7, 7};
         }},
        {"a run", [] { return Bytes(1 << 20, 0); }},
        {"a run to the very end", [] { return Bytes(258 * 3 + 5, 9); }},
        {"period four", [] { return maskLike(300000); }},
        {"filtered rows", [] { return filteredLike(700001, 5); }},
        {"incompressible", [] { return noise(1 << 20, 11); }},
        {"a longer match a byte on", longerMatchAByteOn},
        {"runs across block edges", runsAcrossBlockEdges},
        {"all equal, five bytes", [] { return Bytes(5, 3); }},
        {"a repeat closing the input", [] { return Bytes{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}; }},
        {"incompressible, more than one stored block", [] { return noise(70000, 3); }},
        // A repeat exactly one window back, and one a byte beyond it.
        {"the window's edge",
         [] {
             Bytes bytes = noise(32768 + 32769 + 64, 17);
             std::copy_n(bytes.begin(), 32, bytes.begin() + 32768);
             std::copy_n(bytes.begin() + 100, 32, bytes.begin() + 100 + 32769);
             return bytes;
         }},
        // Blocks end every 256 KiB: inputs at, under and over a block's worth.
        {"a block less one", [] { return filteredLike((1 << 18) - 1, 2); }},
        {"a block", [] { return filteredLike(1 << 18, 2); }},
        {"a block and one", [] { return filteredLike((1 << 18) + 1, 2); }},
        // Frequencies that grow like Fibonacci numbers ask for codes longer
        // than deflate's 15 bits, which must be cut to fit.
        {"skewed literals",
         [] {
             Bytes bytes;
             std::uint32_t a = 1, b = 1;
             for (int symbol = 0; symbol < 26; ++symbol, b = a + b, a = b - a)
                 bytes.insert(bytes.end(), a, static_cast<unsigned char>(symbol * 9));
             std::uint32_t state = 5;
             for (std::size_t i = bytes.size() - 1; i > 0; --i)
                 std::swap(bytes[i], bytes[(state = state * 1664525u + 1013904223u) % (i + 1)]);
             return bytes;
         }},
    };
}

} // namespace

// Each content deflates to one stream that plain inflate reads back exactly,
// ending with the final block at the last byte, within the bound.
TEST(FastDeflate, ZlibInflatesEveryStreamToItsBytes) {
    for (const FastDeflate::Parse parse : kParses)
        for (const Content& content : contents()) {
            SCOPED_TRACE(content.name + ", " + nameOf(parse));
            const Bytes data = content.make();
            const Bytes stream = FastDeflate::deflate(data, true, parse);
            EXPECT_LE(stream.size(), FastDeflate::bound(data.size()));
            expectWholeStreamOf(stream, data);
        }
}

// Pieces deflated apart, cut anywhere (through runs and matches), join into
// one stream; a piece that is not the last ends on a byte boundary with an
// empty stored block and needs nothing from the pieces before it.
TEST(FastDeflate, PiecesJoinIntoOneStream) {
    for (const FastDeflate::Parse parse : kParses)
        for (const Content& content : contents()) {
            SCOPED_TRACE(content.name + ", " + nameOf(parse));
            const Bytes data = content.make();
            const std::size_t cuts[] = {0, data.size() / 3, data.size() / 3 + 1, data.size() * 2 / 3 + 7,
                                        data.size()};
            Bytes joined;
            for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
                const std::size_t first = std::min(cuts[i], data.size()),
                                  last = std::min(cuts[i + 1], data.size());
                const bool final = i + 2 == std::size(cuts);
                const Bytes piece = FastDeflate::deflate({data.data() + first, last - first}, final, parse);
                if (!final) {
                    ASSERT_GE(piece.size(), 5u);
                    EXPECT_EQ(Bytes(piece.end() - 4, piece.end()), (Bytes{0, 0, 0xFF, 0xFF}));
                    const Inflated alone = inflateRaw(piece, last - first);
                    EXPECT_FALSE(alone.ended);
                    EXPECT_EQ(alone.left, 0u);
                    EXPECT_EQ(alone.bytes, Bytes(data.begin() + static_cast<std::ptrdiff_t>(first),
                                                 data.begin() + static_cast<std::ptrdiff_t>(last)));
                }
                joined.insert(joined.end(), piece.begin(), piece.end());
            }
            expectWholeStreamOf(joined, data);
        }
}

// Matches are found and coded: redundant data packs at least as tight as
// zlib's fastest level packs it, a run to almost nothing, and noise costs no
// more than its stored form.
TEST(FastDeflate, PacksAtLeastAsTightAsZlibsFastestLevel) {
    for (const FastDeflate::Parse parse : kParses)
        for (const Content& content : contents()) {
            SCOPED_TRACE(content.name + ", " + nameOf(parse));
            const Bytes data = content.make();
            if (data.size() < 1000) continue;
            const Bytes stream = FastDeflate::deflate(data, true, parse);
            Bytes zlib(compressBound(static_cast<uLong>(data.size())));
            uLongf length = static_cast<uLongf>(zlib.size());
            ASSERT_EQ(compress2(zlib.data(), &length, data.data(), static_cast<uLong>(data.size()), 1), Z_OK);
            // zlib's stream has a 2-byte header and a 4-byte checksum around its deflate data.
            EXPECT_LE(stream.size(), length - 6) << "zlib: " << length;
        }
    EXPECT_LT(FastDeflate::deflate(Bytes(1 << 20, 0), true).size(), 2500u);
    // Stored, it takes 5 bytes per 64 KiB and per block besides its own.
    const Bytes random = noise(1 << 20, 23);
    EXPECT_LE(FastDeflate::deflate(random, true).size(), random.size() + random.size() / 8192);
}

// The lazy step pays on data rich in matches: a mask packs tighter than
// greedily, and a longer match a byte on is taken (saving most of its
// twelve literals' worth).
TEST(FastDeflate, LazyPackingBeatsGreedyOnMatchRichData) {
    const Bytes mask = maskLike(300000);
    EXPECT_LT(FastDeflate::deflate(mask, true, FastDeflate::Parse::Lazy).size(),
              FastDeflate::deflate(mask, true, FastDeflate::Parse::Greedy).size());
    const Bytes repeats = longerMatchAByteOn();
    EXPECT_LT(FastDeflate::deflate(repeats, true, FastDeflate::Parse::Lazy).size(),
              FastDeflate::deflate(repeats, true, FastDeflate::Parse::Greedy).size());
}

// The largest piece BandedDeflate hands over is 1 GiB, whose positions
// still fit the table's 32 bits; a 64 MiB piece (over 2^24 positions and
// hundreds of blocks) stands for it.
TEST(FastDeflate, LargePieceRoundTrips) {
    Bytes data = filteredLike(std::size_t{64} << 20, 9);
    std::copy_n(data.begin(), 1 << 20, data.end() - (1 << 20)); // a far repeat, beyond any window
    expectWholeStreamOf(FastDeflate::deflate(data, true), data);
}
