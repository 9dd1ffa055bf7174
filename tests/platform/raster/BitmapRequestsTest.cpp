/*
 * Checks which bitmap sizes are accepted and what callers get when one is not. Refused sizes must
 * yield an error naming the dimensions, the same from create and createShared, without the
 * process's peak memory growing noticeably. Sizes at the edges of the limits must produce a
 * usable, filled bitmap, and pictures converted from QImage obey the side limit too. A disposed
 * bitmap must behave as an empty one.
 */
#include "platform/raster/Bitmap.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <climits>
#include <string>

using namespace platform;

// Requests for bitmaps of no size or of enormous size are refused with a
// reason the caller can show or log, before any memory is asked for.

namespace {

// Linux reports ru_maxrss in KiB, hence the division. It is a high-water mark that never falls, so
// even memory used briefly and released shows up in a difference.
long peakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

struct SizeCase {
    const char* name;
    int width;
    int height;
    const char* reason; // a word of the reason given
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedSize : public ::testing::TestWithParam<SizeCase> {};

} // namespace

// The peak is read before the first request and compared after the last, with 64 MiB of slack for
// unrelated growth.
TEST_P(RefusedSize, IsRefusedWithAReasonAndNoMemory) {
    const auto& c = GetParam();
    const long before = peakMemoryMiB();
    for (const bool transparent : {true, false}) {
        const auto made = Bitmap::create(c.width, c.height, transparent);
        // Stops the test here on success, since the next line reads the error.
        ASSERT_FALSE(made.ok());
        const std::string reason = made.error().toStdString();
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // The reason names the size asked for.
        EXPECT_NE(reason.find(std::to_string(c.width) + " x " + std::to_string(c.height)), std::string::npos)
            << reason;

        const auto shared = Bitmap::createShared(c.width, c.height, transparent);
        ASSERT_FALSE(shared.ok());
        EXPECT_EQ(shared.error(), made.error());
    }
    EXPECT_LT(peakMemoryMiB() - before, 64);
}

// Zero and negative sides are "invalid", too large ones hit a "limit". INT_MIN has no positive
// counterpart in int, and INT_MAX squared does not fit in 32 bits, so these rows also exercise the
// size arithmetic at its extremes.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RefusedSize,
    ::testing::Values(SizeCase{"ZeroWidth", 0, 10, "invalid"}, SizeCase{"ZeroHeight", 10, 0, "invalid"},
                      SizeCase{"ZeroByZero", 0, 0, "invalid"}, SizeCase{"NegativeWidth", -1, 5, "invalid"},
                      SizeCase{"MostNegative", INT_MIN, INT_MIN, "invalid"},
                      SizeCase{"WiderThanTheSideLimit", Bitmap::kMaxSide + 1, 1, "limit"},
                      SizeCase{"TallerThanTheSideLimit", 1, Bitmap::kMaxSide + 1, "limit"},
                      // Each side allowed, the area not.
                      SizeCase{"BothSidesAtTheLimit", Bitmap::kMaxSide, Bitmap::kMaxSide, "limit"},
                      SizeCase{"Largest", INT_MAX, INT_MAX, "limit"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AllowedSize, AtTheEdgesOfTheLimitsIsMadeAndFilled) {
    struct Case {
        int width;
        int height;
    };
    // kMaxPixels / kMaxSide is the greatest height the area limit leaves at full width; the
    // further division by 64 keeps the allocation small.
    for (const Case c :
         {Case{1, 1}, Case{Bitmap::kMaxSide, 1}, Case{1, Bitmap::kMaxSide},
          Case{Bitmap::kMaxSide, static_cast<int>(Bitmap::kMaxPixels / Bitmap::kMaxSide / 64)}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto made = Bitmap::create(c.width, c.height, true, 0x80112233u);
        ASSERT_TRUE(made.ok()) << made.error().toStdString();
        EXPECT_EQ(made->width(), c.width);
        EXPECT_EQ(made->height(), c.height);
        // The last pixel shows that the fill reached the end and that the translucent colour reads
        // back unchanged.
        EXPECT_EQ(made->getPixel32(c.width - 1, c.height - 1), 0x80112233u);
    }
}

TEST(FromImage, RefusesANullOrOversizedPictureAndTakesOneAtTheLimit) {
    EXPECT_FALSE(Bitmap::fromImage(QImage()).ok());
    EXPECT_FALSE(Bitmap::fromImage(QImage()).error().isEmpty());

    const QImage tooWide(Bitmap::kMaxSide + 1, 1, QImage::Format_ARGB32);
    // Makes sure Qt did create the picture, so the refusal below comes from its width and not from
    // a null image.
    ASSERT_FALSE(tooWide.isNull());
    const auto refused = Bitmap::fromImage(tooWide);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QStringLiteral("limit"))) << refused.error().toStdString();

    QImage widest(Bitmap::kMaxSide, 1, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it needs a known colour before the comparison.
    widest.fill(0xFF00FF00u);
    const auto taken = Bitmap::fromImage(widest);
    ASSERT_TRUE(taken.ok());
    EXPECT_EQ(taken->getPixel32(Bitmap::kMaxSide - 1, 0), 0xFF00FF00u);
}

TEST(DisposedBitmap, IsEmptyAndReadsAndWritesNothing) {
    auto made = Bitmap::create(4, 4, true, 0xFFFFFFFFu);
    ASSERT_TRUE(made.ok());
    // The value is moved out, so made must not be used after this.
    Bitmap bitmap = std::move(made).value();
    const auto versionBefore = bitmap.version();
    bitmap.dispose();
    EXPECT_TRUE(bitmap.isEmpty());
    EXPECT_EQ(bitmap.width(), 0);
    EXPECT_EQ(bitmap.height(), 0);
    // Disposal counts as a change, so code comparing versions can notice it.
    EXPECT_NE(bitmap.version(), versionBefore);
    // The bitmap was filled with white, so 0 shows that the old pixels are no longer readable.
    EXPECT_EQ(bitmap.getPixel32(0, 0), 0u);
    bitmap.setPixel32(0, 0, 0xFF000000u); // ignored, not a crash
    EXPECT_TRUE(bitmap.isEmpty());
    EXPECT_TRUE(bitmap.clone().isEmpty());
}
