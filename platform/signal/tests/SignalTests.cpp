#include "platform/signal/Signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace signalTests {

using namespace kestrovane;

namespace {

using Log = std::vector<std::string>;

std::function<void(int)> logging(Log& log, std::string name)
{
    return [&log, name](int value) { log.push_back(name + ":" + std::to_string(value)); };
}

}

TEST(Signal, CallsSlotsInConnectionOrderWithTheArguments)
{
    Signal<int> signal;
    Log log;
    const auto first = signal.connect(logging(log, "first"));
    const auto second = signal.connect(logging(log, "second"));
    const auto third = signal.connect(logging(log, "third"));

    signal.emit(1);
    signal.emit(2);

    EXPECT_EQ(log, (Log { "first:1", "second:1", "third:1", "first:2", "second:2", "third:2" }));
}

TEST(Signal, PassesSeveralArgumentsAndReferences)
{
    Signal<const std::string&, double> signal;
    const std::string text = "zoom";
    const std::string* seen = nullptr;
    double seenNumber = 0;
    const auto connection = signal.connect([&](const std::string& value, double number) {
        seen = &value;
        seenNumber = number;
    });

    signal.emit(text, 2.5);

    EXPECT_EQ(seen, &text);
    EXPECT_EQ(seenNumber, 2.5);
}

TEST(Signal, ConnectionEndsTheSubscription)
{
    struct Case {
        const char* name;
        std::function<void(Connection&)> end;
    };
    const Case cases[] = {
        { "disconnect", [](Connection& connection) { connection.disconnect(); } },
        { "destroyed", [](Connection& connection) { Connection dropped = std::move(connection); } },
        { "assigned over", [](Connection& connection) { connection = Connection(); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Signal<int> signal;
        Log log;
        auto ended = signal.connect(logging(log, "ended"));
        const auto kept = signal.connect(logging(log, "kept"));
        EXPECT_TRUE(ended.isConnected());

        testCase.end(ended);
        signal.emit(1);

        EXPECT_EQ(log, Log { "kept:1" });
        EXPECT_FALSE(ended.isConnected());
        EXPECT_TRUE(kept.isConnected());
    }
}

// Many observers letting go in any order, as the views of a long list do when it closes: those left are
// called in the order they connected, and each one gone stays gone.
TEST(Signal, SlotsLeftAfterManyDisconnectsAreCalledInConnectionOrder)
{
    Signal<int> signal;
    Log log;
    std::vector<Connection> connections;
    for (int index = 0; index < 64; ++index)
        connections.push_back(signal.connect(logging(log, std::to_string(index))));
    // Every third from the end first, then every odd one: some entries go, others wait to be swept.
    for (int index = 63; index >= 0; index -= 3)
        connections[index].disconnect();
    for (int index = 1; index < 64; index += 2)
        connections[index].disconnect();
    Log expected;
    for (int index = 0; index < 64; ++index) {
        const bool gone = (63 - index) % 3 == 0 || index % 2 == 1;
        EXPECT_EQ(connections[index].isConnected(), !gone) << index;
        if (!gone)
            expected.push_back(std::to_string(index) + ":7");
    }
    signal.emit(7);
    EXPECT_EQ(log, expected);
    // A connection made after the sweep is called last.
    const auto late = signal.connect(logging(log, "late"));
    log.clear();
    signal.emit(8);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "late:8");
    EXPECT_EQ(log.size(), expected.size() + 1);
}

TEST(Signal, MovedConnectionKeepsTheSubscription)
{
    Signal<int> signal;
    Log log;
    auto original = signal.connect(logging(log, "slot"));
    std::vector<Connection> connections;
    connections.push_back(std::move(original));
    original.disconnect();

    signal.emit(1);
    EXPECT_EQ(log, Log { "slot:1" });
    EXPECT_TRUE(connections.front().isConnected());

    connections.clear();
    signal.emit(2);
    EXPECT_EQ(log, Log { "slot:1" });
}

TEST(Signal, DefaultConnectionIsEmpty)
{
    Connection connection;
    EXPECT_FALSE(connection.isConnected());
    connection.disconnect();
    EXPECT_FALSE(connection.isConnected());
}

TEST(Signal, SlotsDisconnectedDuringEmitAreNotCalledAfterwards)
{
    struct Case {
        const char* name;
        // Which of the three slots the first one disconnects.
        std::size_t disconnected;
        Log expected;
    };
    const Case cases[] = {
        { "itself", 0, { "first:1", "second:1", "third:1", "second:2", "third:2" } },
        { "a later slot", 2, { "first:1", "second:1", "first:2", "second:2" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Signal<int> signal;
        Log log;
        std::vector<Connection> connections(3);
        connections[0] = signal.connect([&](int value) {
            log.push_back("first:" + std::to_string(value));
            connections[testCase.disconnected].disconnect();
        });
        connections[1] = signal.connect(logging(log, "second"));
        connections[2] = signal.connect(logging(log, "third"));

        signal.emit(1);
        signal.emit(2);

        EXPECT_EQ(log, testCase.expected);
    }
}

TEST(Signal, SlotThatDestroysItsOwnConnectionKeepsRunningSafely)
{
    Signal<int> signal;
    Log log;
    auto connection = std::make_unique<Connection>();
    const auto captured = std::make_shared<std::string>("still alive");
    *connection = signal.connect([&, captured](int) {
        connection.reset();
        // The lambda's own captures must survive its disconnection until it returns.
        log.push_back(*captured);
    });

    signal.emit(1);
    signal.emit(2);

    EXPECT_EQ(log, Log { "still alive" });
    EXPECT_EQ(captured.use_count(), 1);
}

TEST(Signal, SlotsConnectedDuringEmitRunFromTheNextEmit)
{
    Signal<int> signal;
    Log log;
    std::vector<Connection> added;
    const auto adder = signal.connect([&](int value) {
        log.push_back("adder:" + std::to_string(value));
        if (added.empty())
            added.push_back(signal.connect(logging(log, "added")));
    });
    const auto after = signal.connect(logging(log, "after"));

    signal.emit(1);
    signal.emit(2);

    EXPECT_EQ(log, (Log { "adder:1", "after:1", "adder:2", "after:2", "added:2" }));
}

TEST(Signal, NestedEmitSeesTheCurrentSlots)
{
    Signal<int> signal;
    Log log;
    Connection added;
    const auto first = signal.connect([&](int value) {
        log.push_back("first:" + std::to_string(value));
        if (value == 1) {
            added = signal.connect(logging(log, "added"));
            signal.emit(2);
        }
    });
    const auto second = signal.connect(logging(log, "second"));

    signal.emit(1);

    EXPECT_EQ(log, (Log { "first:1", "first:2", "second:2", "added:2", "second:1" }));
}

TEST(Signal, ConnectionOutlivingItsSignalIsHarmless)
{
    auto signal = std::make_unique<Signal<int>>();
    Log log;
    auto connection = signal->connect(logging(log, "slot"));
    auto moved = signal->connect(logging(log, "moved"));

    signal.reset();

    EXPECT_FALSE(connection.isConnected());
    connection.disconnect();
    Connection later(std::move(moved));
    later = Connection();
    EXPECT_TRUE(log.empty());
}

TEST(Signal, SlotThatDestroysTheSignalEndsTheEmit)
{
    auto signal = std::make_unique<Signal<int>>();
    Log log;
    const auto destroyer = signal->connect([&](int value) {
        log.push_back("destroyer:" + std::to_string(value));
        signal.reset();
    });
    const auto after = signal->connect(logging(log, "after"));

    signal->emit(1);

    EXPECT_EQ(signal, nullptr);
    EXPECT_EQ(log, Log { "destroyer:1" });
    EXPECT_FALSE(after.isConnected());
}

}
