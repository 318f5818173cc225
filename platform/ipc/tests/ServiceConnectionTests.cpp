#include "platform/ipc/ServiceConnection.h"

#include "platform/ipc/ServiceFrame.h"
#include "platform/ipc/tests/LinkEvents.h"
#include "platform/ipc/tests/LinkTestService.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sys/socket.h>

namespace kestrovane::serviceConnectionTests {

using namespace kestrovane::test;

std::pair<FileDescriptor, FileDescriptor> socketPair()
{
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    return { FileDescriptor(ends[0]), FileDescriptor(ends[1]) };
}

// Records each handler of a connection as it runs.
void recordEnds(ServiceConnection& connection, LinkEvents& events, const std::string& side)
{
    connection.setInterruptionHandler([&events, side] { events.add(side + " interrupted"); });
    connection.setInvalidationHandler([&events, side] { events.add(side + " invalidated"); });
}

ServiceConnection::ReplyHandler recordReply(LinkEvents& events, const std::string& call)
{
    return [&events, call](const nlohmann::json* arguments) {
        events.add(call + (arguments ? " -> " + arguments->at(0).get<std::string>() : " failed"));
    };
}

// Keeps the replies of "wait:thenEcho:withReply:" until the test sends them.
class HoldingExport final : public ServiceExport {
public:
    std::mutex lock;
    std::vector<ServiceReply> held;
    LinkEvents arrivals;

    void perform(const ServiceCall& call) override
    {
        {
            std::lock_guard guard(lock);
            held.push_back(call.reply);
        }
        arrivals.add(call.arguments.at(1).get<std::string>());
    }
};

struct LinkedPair {
    std::unique_ptr<ServiceConnection> client;
    std::unique_ptr<ServiceConnection> service;

    explicit LinkedPair(std::shared_ptr<ServiceExport> exported)
    {
        auto [clientEnd, serviceEnd] = socketPair();
        client = std::make_unique<ServiceConnection>(std::move(clientEnd));
        service = std::make_unique<ServiceConnection>(std::move(serviceEnd));
        client->setRemoteInterface(linkTestInterface());
        service->setExportedObject(linkTestInterface(), std::move(exported));
    }
};

TEST(ServiceConnectionTests, RepliesInAnyOrderReachTheirOwnCallersOnce)
{
    LinkEvents events;
    auto holding = std::make_shared<HoldingExport>();
    LinkedPair pair(holding);
    pair.service->resume();
    pair.client->resume();
    for (const char* text : { "a", "b", "c" })
        pair.client->call("wait:thenEcho:withReply:", nlohmann::json::array({ 0, text }), recordReply(events, text));
    ASSERT_TRUE(holding->arrivals.waitForCount(3));
    EXPECT_EQ(holding->arrivals.events(), (std::vector<std::string> { "a", "b", "c" }));
    ASSERT_TRUE(events.events().empty());
    {
        std::lock_guard guard(holding->lock);
        ASSERT_EQ(holding->held.size(), 3u);
        // The last first, each under another text, and the first twice: a second reply goes nowhere.
        holding->held[2].send(nlohmann::json::array({ "C" }));
        holding->held[0].send(nlohmann::json::array({ "A" }));
        holding->held[0].send(nlohmann::json::array({ "again" }));
        holding->held[1].send(nlohmann::json::array({ "B" }));
    }
    ASSERT_TRUE(events.waitForCount(3));
    pair.client->invalidate();
    EXPECT_EQ(events.events(), (std::vector<std::string> { "c -> C", "a -> A", "b -> B" }));
}

TEST(ServiceConnectionTests, ARefusedMessageEndsItsConnectionWithoutRunningAnything)
{
    struct Case {
        const char* name;
        nlohmann::json message;
    };
    const Case cases[] = {
        { "an operation not exported", { { "id", 1 }, { "op", "format:" }, { "args", { "disk" } } } },
        { "an argument of a class its position does not admit",
            { { "id", 1 }, { "op", "echo:withReply:" }, { "args", { { { "$class", "KestrovaneTranscriptionJobRequest" } } } } } },
        { "a number where a string goes", { { "id", 1 }, { "op", "echo:withReply:" }, { "args", { 5 } } } },
        { "a receiver that is no proxy", { { "id", 1 }, { "op", "tick:count:withReply:" }, { "args", { "receiver", 2 } } } },
        { "arguments that are no list", { { "id", 1 }, { "op", "echo:withReply:" }, { "args", "a" } } },
        { "a callback to a proxy never passed", { { "proxy", 4 }, { "op", "tick:" }, { "args", { 1 } } } },
        { "no shape at all", { { "args", { 1 } } } },
        { "not an object", nlohmann::json::array({ 1, 2 }) },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        LinkEvents events;
        auto exported = std::make_shared<LinkTestExport>();
        auto [raw, serviceEnd] = socketPair();
        ServiceConnection service(std::move(serviceEnd));
        service.setExportedObject(linkTestInterface(), exported);
        recordEnds(service, events, "service");
        service.resume();
        ServiceFrame::write(raw.get(), entry.message);
        EXPECT_EQ(ServiceFrame::read(raw.get()), std::nullopt);
        ASSERT_TRUE(events.waitForCount(2));
        EXPECT_EQ(events.events(), (std::vector<std::string> { "service interrupted", "service invalidated" }));
        EXPECT_EQ(exported->performed, 0);
        EXPECT_TRUE(service.hasEnded());
    }
}

TEST(ServiceConnectionTests, AReplyToNoOutstandingCallIsIgnored)
{
    LinkEvents events;
    auto [clientEnd, raw] = socketPair();
    ServiceConnection client(std::move(clientEnd));
    client.setRemoteInterface(linkTestInterface());
    recordEnds(client, events, "client");
    client.resume();
    client.call("echo:withReply:", nlohmann::json::array({ "x" }), recordReply(events, "x"));
    auto call = ServiceFrame::read(raw.get());
    ASSERT_TRUE(call);
    EXPECT_EQ(call->at("op"), "echo:withReply:");
    ServiceFrame::write(raw.get(), { { "id", call->at("id").get<std::uint64_t>() + 100 }, { "args", { "stray" } } });
    ServiceFrame::write(raw.get(), { { "id", call->at("id") }, { "args", { "y" } } });
    ASSERT_TRUE(events.waitFor("x -> y"));
    EXPECT_FALSE(client.hasEnded());
    EXPECT_EQ(events.events(), std::vector<std::string> { "x -> y" });
}

TEST(ServiceConnectionTests, InvalidatingFailsOutstandingCallsAndRunsOnlyTheInvalidationHandler)
{
    LinkEvents events;
    auto holding = std::make_shared<HoldingExport>();
    LinkedPair pair(holding);
    recordEnds(*pair.client, events, "client");
    recordEnds(*pair.service, events, "service");
    pair.service->resume();
    pair.client->resume();
    pair.client->call("wait:thenEcho:withReply:", nlohmann::json::array({ 0, "never" }), recordReply(events, "never"));
    pair.client->invalidate();
    pair.client->invalidate();
    ASSERT_TRUE(events.waitForCount(4));
    std::vector<std::string> clientSide;
    for (const auto& event : events.events()) {
        if (!event.starts_with("service"))
            clientSide.push_back(event);
    }
    // The client's own end fails the call, then runs its invalidation handler; the service sees its
    // peer go.
    EXPECT_EQ(clientSide, (std::vector<std::string> { "never failed", "client invalidated" }));
    EXPECT_EQ(events.count("service interrupted"), 1u);
    EXPECT_EQ(events.count("service invalidated"), 1u);
    EXPECT_EQ(events.count("client interrupted"), 0u);
    pair.client->call("echo:withReply:", nlohmann::json::array({ "late" }), recordReply(events, "late"));
    EXPECT_EQ(events.events().back(), "late failed");
    EXPECT_EQ(events.events().size(), 5u);
}

TEST(ServiceConnectionTests, CallbacksThroughAProxyReachItsReceiverAlsoAfterTheReply)
{
    LinkEvents events;
    LinkedPair pair(std::make_shared<LinkTestExport>());
    pair.service->resume();
    pair.client->resume();
    const auto receiver = pair.client->exportReceiver(*linkTestInterface().interface({ "tick:count:withReply:", 0, false }),
        [&events](const std::string& selector, const nlohmann::json& arguments) { events.add(selector + std::to_string(arguments.at(0).get<int>())); });
    pair.client->call("tick:count:withReply:", nlohmann::json::array({ receiver, 2 }), recordReply(events, "ticks"));
    ASSERT_TRUE(events.waitForCount(4));
    EXPECT_EQ(events.events(), (std::vector<std::string> { "tick:1", "tick:2", "ticks -> done", "tick:0" }));
}

}
