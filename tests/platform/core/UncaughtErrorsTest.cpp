/*
 * Checks how an exception that escapes a guarded call is turned into a class name and a message,
 * and where that description then goes. The guard runs a callable, catches what it throws and
 * passes the description to the installed handler, or logs one line when there is none. The
 * handler is shared by the whole process, so a test that installs one has to clear it before the
 * next test runs.
 */
#include "support/LogCapture.h"

#include "platform/core/UncaughtErrors.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace platform;

namespace {

// Derived from std::runtime_error so that the table can show the thrown class being named, not its
// base.
struct PhotoMissing : std::runtime_error {
    PhotoMissing()
        : std::runtime_error("no photo") {}
};

// Has no what(), so its message has to be made from the type name.
struct NotAnException {};

struct Hooked : ::testing::Test {
    std::vector<UncaughtError> reported;
    Hooked() {
        UncaughtErrors::setHandler([this](const UncaughtError& e) { reported.push_back(e); });
    }
    // The handler holds this fixture's address; left installed, it would push a later error into a
    // destroyed vector.
    ~Hooked() override { UncaughtErrors::setHandler({}); }
};

template <typename F>
std::exception_ptr thrownBy(F&& f) {
    try {
        f();
    } catch (...) {
        // The returned pointer keeps the exception object alive after the catch block ends.
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

TEST(UncaughtErrorDescription, NamesTheClassAndTheMessage) {
    struct Case {
        std::exception_ptr error;
        QString className;
        QString message;
    };
    const Case cases[] = {
        {thrownBy([] { throw std::runtime_error("disk full"); }), "std::runtime_error", "disk full"},
        {thrownBy([] { throw PhotoMissing(); }), "(anonymous namespace)::PhotoMissing", "no photo"},
        {thrownBy([] { throw 42; }), "int", "thrown value of type int"},
        {thrownBy([] { throw NotAnException(); }), "(anonymous namespace)::NotAnException",
         "thrown value of type (anonymous namespace)::NotAnException"},
    };
    for (const auto& c : cases) {
        const UncaughtError described = UncaughtErrors::describe(c.error);
        EXPECT_EQ(described.className, c.className);
        EXPECT_EQ(described.message, c.message);
    }
}

TEST_F(Hooked, GuardHandsWhatEscapesToTheHandlerAndReturns) {
    int after = 0;
    UncaughtErrors::guard([] { throw std::logic_error("bad state"); });
    ++after;
    // A callable that throws nothing must not reach the handler, so the count below stays at one.
    UncaughtErrors::guard([] {});
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].message, "bad state");
    EXPECT_EQ(reported[0].className, "std::logic_error");
    EXPECT_EQ(after, 1);
}

TEST(UncaughtErrorsDefault, WithoutAHandlerOneLineIsLogged) {
    support::LogCapture log;
    UncaughtErrors::guard([] { throw std::runtime_error("disk full"); });
    const QStringList lines = log.linesContaining(QStringLiteral("Uncaught error:"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("std::runtime_error")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("disk full")));
}

TEST(UncaughtErrorsDefault, AHandlerThatThrowsIsLoggedAndTheProgramGoesOn) {
    UncaughtErrors::setHandler([](const UncaughtError&) { throw std::runtime_error("handler broke"); });
    support::LogCapture log;
    UncaughtErrors::guard([] { throw std::runtime_error("first"); });
    // Cleared here because no fixture does it for this test.
    UncaughtErrors::setHandler({});
    EXPECT_EQ(log.linesContaining(QStringLiteral("handler itself threw")).size(), 1);
}

TEST_F(Hooked, AnEmptyHandlerRestoresTheDefault) {
    UncaughtErrors::setHandler({});
    support::LogCapture log;
    UncaughtErrors::guard([] { throw 7; });
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("Uncaught error:")).size(), 1);
}
