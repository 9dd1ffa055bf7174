#include "platform/codec/BandedDeflate.h"

#include "InflateAll.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace platform;
using codectest::inflateAll;
using codectest::onePieceStream;

namespace {

// Long runs (as a mask has) broken by seeded noise, so that each band holds
// matches, literals and, at the band seams, runs cut in two.
QByteArray content(qsizetype size, std::uint32_t seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    std::uint32_t state = seed;
    for (qsizetype i = 0; i < size; ++i) {
        // Unsigned overflow wraps by definition, so a given seed yields the same bytes on each
        // run.
        state = state * 1664525u + 1013904223u;
        // Blocks of 4096 bytes take turns, one of noise and then two of runs 97 bytes long: i =
        // 4096 gives 4096 / 97 = 42, and the value changes at 43 * 97 = 4171.
        bytes[i] = (i / 4096) % 3 == 0 ? static_cast<char>(state >> 24) : static_cast<char>((i / 97) & 0xFF);
    }
    return bytes;
}

struct Case {
    qsizetype size;
    int threads;
    int minBandBytes;
    int level;
};

class BandedDeflateRoundTrip : public testing::TestWithParam<Case> {};

TEST_P(BandedDeflateRoundTrip, PlainInflateGivesTheBytesBack) {
    const Case c = GetParam();
    const QByteArray data = content(c.size, static_cast<std::uint32_t>(c.size + c.threads));
    BandedDeflate::Options options;
    options.level = c.level;
    options.threads = c.threads;
    options.minBandBytes = c.minBandBytes;
    const auto stream = BandedDeflate::compress(data, options);
    ASSERT_TRUE(stream.ok()) << stream.error().toStdString();
    EXPECT_LE(static_cast<std::uint64_t>(stream->size()),
              BandedDeflate::bound(static_cast<std::uint64_t>(c.size)));
    EXPECT_EQ(inflateAll(*stream, c.size), data);
}

// The empty and one-byte inputs have fewer bytes than threads, 1000 does not divide evenly by 7,
// and level 0 stores without compressing.
INSTANTIATE_TEST_SUITE_P(Table, BandedDeflateRoundTrip,
                         testing::Values(Case{0, 4, 1, 1}, Case{1, 4, 1, 1}, Case{1000, 1, 1, 1},
                                         Case{1000, 7, 1, 1}, Case{300001, 3, 1024, 1},
                                         Case{300001, 16, 1024, 6}, Case{1 << 20, 0, 4096, 1},
                                         Case{12345, 5, 1, 0}, Case{12345, 5, 1, 9}));

// One band is exactly the stream that a one-piece deflate at that level makes
// (no flush, nothing joined): a small settings file keeps its bytes.
TEST(BandedDeflate, SmallInputIsOneStreamLikeOnePieceDeflate) {
    const QByteArray data = content(50000, 3);
    for (const int level : {1, 6}) {
        BandedDeflate::Options options;
        options.level = level;
        const auto stream = BandedDeflate::compress(data, options);
        ASSERT_TRUE(stream.ok());
        EXPECT_EQ(*stream, onePieceStream(data, level)) << level;
        EXPECT_EQ(inflateAll(*stream, data.size()), data) << level;
    }
}

// At level 1 the filtered strategy (what a PNG's rows ask for) keeps to
// greedy matching; any other takes the lazy step, which packs this content
// otherwise.
TEST(BandedDeflate, FilteredStrategyAtLevelOneMatchesGreedily) {
    const QByteArray data = content(50000, 3);
    ASSERT_NE(onePieceStream(data, 1, FastDeflate::Parse::Greedy),
              onePieceStream(data, 1, FastDeflate::Parse::Lazy));
    for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED}) {
        BandedDeflate::Options options;
        options.strategy = strategy;
        const auto stream = BandedDeflate::compress(data, options);
        ASSERT_TRUE(stream.ok());
        EXPECT_EQ(*stream, onePieceStream(data, 1,
                                          strategy == Z_FILTERED ? FastDeflate::Parse::Greedy
                                                                 : FastDeflate::Parse::Lazy))
            << strategy;
    }
}

// Incompressible input: the stored blocks of every band stay within the bound.
TEST(BandedDeflate, IncompressibleInputStaysWithinTheBound) {
    QByteArray data(1 << 20, Qt::Uninitialized);
    std::uint32_t state = 11;
    for (auto& byte : data) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    for (int level : {0, 1, 9}) {
        BandedDeflate::Options options;
        options.level = level;
        // 64 threads and a one-byte minimum allow many small bands, each adding overhead of its
        // own to data that cannot shrink.
        options.threads = 64;
        options.minBandBytes = 1;
        const auto stream = BandedDeflate::compress(data, options);
        ASSERT_TRUE(stream.ok());
        EXPECT_LE(static_cast<std::uint64_t>(stream->size()), BandedDeflate::bound(1 << 20)) << level;
        EXPECT_EQ(inflateAll(*stream, data.size()), data) << level;
    }
}

} // namespace
