#include "platform/signal/FirstValue.h"

#include <gtest/gtest.h>

#include <vector>

namespace firstValueTests {

using namespace kestrovane;

namespace {

bool isTrue(const bool& value) { return value; }

}

TEST(FirstValue, AValueThatAlreadyPassesFiresAtOnceAndNeverAgain)
{
    Signal<> willChange;
    PublishedProperty<bool> playing(willChange, true);
    std::vector<bool> seen;
    const auto connection = connectFirstValue<bool>(playing, isTrue, [&](const bool& value) { seen.push_back(value); });
    EXPECT_EQ(seen, std::vector<bool> { true });
    EXPECT_FALSE(connection->isConnected());
    playing.set(false);
    playing.set(true);
    EXPECT_EQ(seen, std::vector<bool> { true });
}

TEST(FirstValue, OnlyTheFirstPassingAssignmentFires)
{
    Signal<> willChange;
    PublishedProperty<bool> playing(willChange, false);
    std::vector<bool> seen;
    const auto connection = connectFirstValue<bool>(playing, isTrue, [&](const bool& value) { seen.push_back(value); });
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(connection->isConnected());
    playing.set(false);
    EXPECT_TRUE(seen.empty());
    playing.set(true);
    playing.set(true);
    EXPECT_EQ(seen, std::vector<bool> { true });
    EXPECT_FALSE(connection->isConnected());
}

TEST(FirstValue, ReleasingTheAnswerDropsTheWait)
{
    Signal<> willChange;
    PublishedProperty<bool> playing(willChange, false);
    int calls = 0;
    auto connection = connectFirstValue<bool>(playing, isTrue, [&](const bool&) { ++calls; });
    connection.reset();
    playing.set(true);
    EXPECT_EQ(calls, 0);
}

}
