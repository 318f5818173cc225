#include "platform/ipc/ServiceLauncher.h"

#include "platform/ipc/ServiceFrame.h"
#include "platform/ipc/tests/LinkEvents.h"
#include "platform/ipc/tests/LinkTestService.h"
#include "tests/support/EnvironmentPath.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <nlohmann/json.hpp>
#include <sys/socket.h>

namespace kestrovane::serviceLauncherTests {

using namespace kestrovane::test;

std::string describe(const ServiceExit& exit)
{
    if (exit.signal)
        return "killed by " + std::to_string(*exit.signal);
    return "exited with " + std::to_string(exit.exitStatus.value_or(-1));
}

struct LauncherFixture : ::testing::Test {
    LinkEvents exits;
    // Outlive the launcher and the connections, whose handlers write to them.
    LinkEvents events;
    LinkEvents laterEvents;
    std::unique_ptr<ServiceLauncher> launcher =
        std::make_unique<ServiceLauncher>(environmentPath("KV_LINK_TEST_SERVICE"), std::vector<std::string> {}, [this](const ServiceExit& exit) { exits.add(describe(exit)); });

    std::unique_ptr<ServiceConnection> connect(LinkEvents& events, const std::string& name)
    {
        auto connection = launcher->connect();
        connection->setRemoteInterface(linkTestInterface());
        connection->setInterruptionHandler([&events, name] { events.add(name + " interrupted"); });
        connection->setInvalidationHandler([&events, name] { events.add(name + " invalidated"); });
        connection->resume();
        return connection;
    }

    static void echo(ServiceConnection& connection, LinkEvents& events, const std::string& text)
    {
        connection.call("echo:withReply:", nlohmann::json::array({ text }),
            [&events](const nlohmann::json* arguments) { events.add(arguments ? arguments->at(0).get<std::string>() : "failed"); });
    }
};

TEST_F(LauncherFixture, StartsTheServiceOnTheFirstConnectionAndGivesEachConnectionItsOwnSocket)
{
    EXPECT_EQ(launcher->servicePid(), std::nullopt);
    auto first = connect(events, "first");
    auto second = connect(events, "second");
    const auto pid = launcher->servicePid();
    ASSERT_TRUE(pid);
    echo(*first, events, "one");
    ASSERT_TRUE(events.waitFor("one"));
    echo(*second, events, "two");
    ASSERT_TRUE(events.waitFor("two"));
    const auto receiver = second->exportReceiver(*linkTestInterface().interface({ "tick:count:withReply:", 0, false }),
        [this](const std::string&, const nlohmann::json& arguments) { events.add("tick " + std::to_string(arguments.at(0).get<int>())); });
    second->call("tick:count:withReply:", nlohmann::json::array({ receiver, 1 }), [this](const nlohmann::json*) { events.add("ticked"); });
    ASSERT_TRUE(events.waitFor("tick 0"));
    EXPECT_EQ(events.events(), (std::vector<std::string> { "one", "two", "tick 1", "ticked", "tick 0" }));
    EXPECT_EQ(launcher->servicePid(), pid);
}

TEST_F(LauncherFixture, KillingTheServiceInterruptsItsConnectionsOnceAndTheNextConnectionStartsAnother)
{
    auto connection = connect(events, "first");
    connection->call("wait:thenEcho:withReply:", nlohmann::json::array({ 60'000, "late" }),
        [this](const nlohmann::json* arguments) { events.add(arguments ? "answered" : "call failed"); });
    echo(*connection, events, "up");
    ASSERT_TRUE(events.waitFor("up"));
    const auto pid = launcher->servicePid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(*pid, SIGKILL), 0);
    ASSERT_TRUE(events.waitForCount(4));
    EXPECT_EQ(events.events(), (std::vector<std::string> { "up", "call failed", "first interrupted", "first invalidated" }));
    ASSERT_TRUE(exits.waitForCount(1));
    EXPECT_EQ(exits.events(), std::vector<std::string> { "killed by 9" });

    LinkEvents& later = laterEvents;
    auto next = connect(later, "next");
    echo(*next, later, "again");
    ASSERT_TRUE(later.waitFor("again"));
    ASSERT_TRUE(launcher->servicePid());
    EXPECT_NE(launcher->servicePid(), pid);
    // The service's own end of the program comes with its status.
    next->send("exit:", nlohmann::json::array({ 3 }));
    ASSERT_TRUE(exits.waitForCount(2));
    EXPECT_EQ(exits.events().back(), "exited with 3");
    EXPECT_EQ(events.events().size(), 4u);
}

TEST_F(LauncherFixture, ARefusedMessageClosesOnlyItsConnectionAndTheServiceLivesOn)
{
    auto healthy = connect(events, "healthy");
    echo(*healthy, events, "before");
    ASSERT_TRUE(events.waitFor("before"));
    const auto pid = launcher->servicePid();
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        { "over the limit", std::string("\x04\x00\x00\x01", 4) },
        { "broken JSON", std::string("\x00\x00\x00\x03{[}", 7) },
        { "a wrong class", [] {
             const std::string text = R"({"id":1,"op":"echo:withReply:","args":[{"$class":"KestrovaneTranscriptionJobReply"}]})";
             return std::string { '\0', '\0', '\0', static_cast<char>(text.size()) } + text;
         }() },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto raw = launcher->connectSocket();
        ASSERT_EQ(::send(raw.get(), entry.bytes.data(), entry.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(entry.bytes.size()));
        EXPECT_EQ(ServiceFrame::read(raw.get()), std::nullopt);
    }
    echo(*healthy, events, "after");
    ASSERT_TRUE(events.waitFor("after"));
    EXPECT_EQ(launcher->servicePid(), pid);
    EXPECT_EQ(exits.events().size(), 0u);
}

TEST_F(LauncherFixture, ClosingTheApplicationSideEndsTheServiceWhichIsReaped)
{
    auto connection = connect(events, "only");
    echo(*connection, events, "up");
    ASSERT_TRUE(events.waitFor("up"));
    const auto pid = launcher->servicePid();
    ASSERT_TRUE(pid);
    launcher.reset();
    EXPECT_EQ(exits.events(), std::vector<std::string> { "exited with 0" });
    // Reaped, not a zombie: the number names no process any more.
    EXPECT_EQ(::kill(*pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    ASSERT_TRUE(events.waitFor("only invalidated"));
    EXPECT_EQ(events.count("only interrupted"), 1u);
}

}
