#include "platform/codec/IncrementalDeflate.h"

#include "InflateAll.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

using namespace platform;
using codectest::inflateAll;

namespace {

// Long runs (as a mask has) broken by seeded noise.
QByteArray content(qsizetype size, std::mt19937& random) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = (i / 1500) % 3 == 0 ? static_cast<char>(random()) : static_cast<char>((i / 97) & 0xFF);
    return bytes;
}

// A seeded sweep of saves: data of odd sizes (empty, under a band, at and
// around whole bands), then changed in one place, grown, shrunk, or left as
// it was. Every stream inflates to its data and is byte for byte the stream a
// deflater that keeps nothing makes; only the changed bands are deflated again.
TEST(IncrementalDeflate, EveryStreamIsTheFreshOneAndOnlyChangedBandsAreDeflatedAgain) {
    constexpr std::int64_t kBand = 4096;
    std::mt19937 random(20261225);
    for (const int level : {1, 6}) {
        IncrementalDeflate kept(level, kBand);
        QByteArray data;
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE(testing::Message() << "level " << level << ", round " << round);
            const int change = round == 0 ? 0 : static_cast<int>(random() % 5);
            int expectedFresh = -1;
            if (change == 0) {
                const qsizetype sizes[] = {0, 1, 4095, 4096, 4097, 3 * 4096, 3 * 4096 + 17, 40000};
                data = content(sizes[random() % 8], random);
            } else if (change == 1 && !data.isEmpty()) {
                // One byte inside a band that is not the last: that band alone.
                const qsizetype at =
                    static_cast<qsizetype>(random() % static_cast<std::uint32_t>(data.size()));
                data[at] = static_cast<char>(data[at] + 1);
                if (at / kBand != (data.size() - 1) / kBand) expectedFresh = 1;
            } else if (change == 2) {
                data.append(content(static_cast<qsizetype>(random() % 9000), random));
            } else if (change == 3) {
                data.truncate(data.size() / 2);
            } else {
                expectedFresh = 0; // the same data again
            }
            const auto stream = kept.compress(data);
            ASSERT_TRUE(stream.ok());
            if (expectedFresh >= 0) {
                EXPECT_EQ(kept.bandsDeflated(), expectedFresh);
            }
            IncrementalDeflate fresh(level, kBand);
            const auto expected = fresh.compress(data);
            ASSERT_TRUE(expected.ok());
            ASSERT_EQ(*stream, *expected) << data.size() << " bytes";
            ASSERT_EQ(inflateAll(*stream, data.size()), data) << data.size() << " bytes";
        }
    }
}

// Under one band the stream is what a one-piece deflate at that level makes.
TEST(IncrementalDeflate, OneBandIsTheStreamOfAOnePieceDeflate) {
    std::mt19937 random(7);
    const QByteArray data = content(3000, random);
    for (const int level : {1, 6}) {
        IncrementalDeflate deflate(level);
        const auto stream = deflate.compress(data);
        ASSERT_TRUE(stream.ok());
        EXPECT_EQ(*stream, codectest::onePieceStream(data, level)) << level;
        EXPECT_EQ(inflateAll(*stream, data.size()), data) << level;
    }
}

} // namespace
