/*
 * Covers how the injector hands out shared instances by type: a singleton is built on the first
 * request and then kept, a mapped value is returned as given, and an unmapped type gives null.
 */
#include "platform/framework/Injector.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

struct Model {
    // Static, so it also counts models made by other tests. A test that relies on it has to set it
    // to zero first.
    static inline int made = 0;
    Model() { ++made; }
};
struct Tracker {};

} // namespace

TEST(Injector, SingletonIsMadeOnFirstRequestAndSharedAfterwards) {
    Model::made = 0;
    Injector injector;
    injector.mapSingleton<Model>();
    EXPECT_EQ(Model::made, 0) << "nothing asked for it yet";
    const auto first = injector.getInstance<Model>();
    const auto second = injector.getInstance<Model>();
    EXPECT_EQ(Model::made, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
}

TEST(Injector, ValueIsTheGivenInstance) {
    Injector injector;
    auto tracker = std::make_shared<Tracker>();
    injector.mapValue(tracker);
    EXPECT_EQ(injector.getInstance<Tracker>(), tracker);
    EXPECT_TRUE(injector.hasMapping<Tracker>());
}

TEST(Injector, UnmappedTypeGivesNull) {
    Injector injector;
    injector.mapValue(std::make_shared<Tracker>());
    EXPECT_FALSE(injector.hasMapping<Model>());
    EXPECT_EQ(injector.getInstance<Model>(), nullptr);
}

TEST(Injector, FactoryThatAsksForItsOwnTypeGetsNullAndRunsOnce) {
    Injector injector;
    int runs = 0;
    // Starts out non-null on purpose, so the later check for null proves that the factory really
    // stored the result of its nested request.
    std::shared_ptr<Model> seenInside = std::make_shared<Model>();
    injector.mapSingleton<Model>([&] {
        ++runs;
        seenInside = injector.getInstance<Model>();
        // Adds a mapping while the injector is still busy with the outer request. The checks below
        // show that both the new model and this tracker survive that.
        injector.mapValue(std::make_shared<Tracker>());
        return std::make_shared<Model>();
    });
    const auto model = injector.getInstance<Model>();
    EXPECT_NE(model, nullptr);
    EXPECT_EQ(seenInside, nullptr);
    EXPECT_EQ(injector.getInstance<Model>(), model);
    EXPECT_EQ(runs, 1);
    EXPECT_NE(injector.getInstance<Tracker>(), nullptr);
}
