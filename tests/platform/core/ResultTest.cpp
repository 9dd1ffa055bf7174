/*
 * Checks that Result holds either a value or an error text, and that Status reports success or an
 * error without a value.
 */
#include "platform/core/Result.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

TEST(Result, CarriesAValueOrAReason) {
    const Result<int> made = 5;
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(static_cast<bool>(made));
    EXPECT_EQ(*made, 5);
    // A success carries a null error string, not just an empty one.
    EXPECT_TRUE(made.error().isNull());

    const auto failed = Result<int>::failure(QStringLiteral("no room"));
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(static_cast<bool>(failed));
    EXPECT_EQ(failed.error(), "no room");
}

TEST(Result, MovesItsValueOut) {
    Result<std::unique_ptr<int>> made = std::make_unique<int>(3);
    // A unique_ptr cannot be copied, so this compiles only if value() on an rvalue lets the
    // pointer be moved out.
    std::unique_ptr<int> taken = std::move(made).value();
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, 3);
}

TEST(Status, FailsOnlyWithAReason) {
    EXPECT_TRUE(Status().ok());
    const Status failed = Status::failure(QStringLiteral("disk full"));
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "disk full");
    // A failure is never mistaken for success, even without words.
    EXPECT_FALSE(Status::failure(QString()).ok());
    EXPECT_FALSE(Status::failure(QString()).error().isEmpty());
}
