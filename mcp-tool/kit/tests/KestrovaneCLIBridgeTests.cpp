#include "mcp-tool/kit/KestrovaneCLIBridge.h"
#include "mcp-tool/kit/KestrovaneJSON.h"
#include "mcp-tool/kit/KestrovaneSocketTransportError.h"
#include "mcp-tool/kit/tests/KitTestFailure.h"
#include "mcp-tool/kit/tests/KitTestSocketServer.h"
#include "platform/error/CancellationError.h"
#include "tests/support/TemporaryDirectory.h"

#include <cerrno>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace kestrovane::mcp::kestrovaneCLIBridgeTests {
namespace {

namespace fs = std::filesystem;
using test::KitTestSocketServer;
using Code = KestrovaneBridgeError::Code;
using Object = AutomationJSONValue::Object;
using TransportError = KestrovaneSocketTransportError;

struct AcceptingAuthenticator final : KestrovaneServerPeerAuthenticating {
    bool authenticate(int) const override { return true; }
};

KestrovaneCLIBridge bridgeTo(const fs::path& socket)
{
    return KestrovaneCLIBridge(std::make_shared<KestrovaneDirectSocketTransport>(
        KestrovaneDirectSocketTransport(socket.string(), std::make_shared<AcceptingAuthenticator>())));
}

std::optional<KestrovaneBridgeError> failureOf(const std::function<void()>& send)
{
    return test::failureOf<KestrovaneBridgeError>(send);
}

const AutomationJSONValue ping(Object { { "cmd", "ping" }, { "path", "/a/b" } });

const std::string unavailableDetails = "Launch this Kestrovane build, explicitly turn on Allow local automation in Settings, and run Set up "
                                       "for coding agents. POSIX error: ";

TEST(KestrovaneCLIBridge, RepliesAreCheckedAndEveryBadOneIsAnUnknownOutcome)
{
    const std::size_t limit = KestrovaneJSON::maximumResponseBytes;
    std::string atLimit = R"({"ok":true,"pad":")";
    atLimit += std::string(limit - atLimit.size() - 2, 'x') + "\"}";
    ASSERT_EQ(atLimit.size(), limit);
    const std::string invalidJSON = "invalid_response: Kestrovane returned invalid or incomplete JSON.";
    const std::string noOk = "invalid_response: Kestrovane returned JSON without a top-level Boolean ok field.";
    struct Case {
        const char* name;
        std::string reply;
        std::optional<Object> expected;
        std::optional<KestrovaneBridgeError> error;
    };
    const auto invalid = [](const std::string& details) {
        return KestrovaneBridgeError(Code::outcomeUnknown, KestrovaneCLIBridge::invalidResponseMessage, details);
    };
    const std::vector<Case> cases {
        { "ok true", "{\"ok\":true,\"status\":\"idle\"}\n", Object { { "ok", true }, { "status", "idle" } }, std::nullopt },
        { "ok false", "{\"ok\":false,\"error\":\"no\"}\n", Object { { "ok", false }, { "error", "no" } }, std::nullopt },
        { "the refusal of a tool that no agent program started",
            "{\"ok\":false,\"code\":\"agent_program_not_recognized\",\"error\":\"refused\"}\n", std::nullopt,
            KestrovaneBridgeError(Code::automationUnavailable,
                "Kestrovane refused the connection: the program that started kestrovane-mcp is not a recognised coding-agent program.",
                "No command was dispatched. The recognised agent programs are listed in share/doc/kestrovane/automation.md, in the folder Kestrovane is installed in. Do not retry: Kestrovane refuses "
                "every connection from this program the same way; start kestrovane-mcp from a recognised agent instead.") },
        { "the refusal of a tool in another login session",
            "{\"ok\":false,\"code\":\"agent_login_session_mismatch\",\"error\":\"refused\"}\n", std::nullopt,
            KestrovaneBridgeError(Code::agentLoginSessionMismatch,
                "Kestrovane refused the connection: kestrovane-mcp runs in another login session than the Kestrovane desktop.",
                "No command was dispatched. Kestrovane takes agents only from the login session its desktop runs in: run the agent in "
                "that desktop's session (from one of its terminals), not over SSH or from another login. Do not retry from this "
                "session: Kestrovane refuses every connection from it the same way.") },
        { "that code on a success", "{\"ok\":true,\"code\":\"agent_program_not_recognized\"}\n",
            Object { { "ok", true }, { "code", "agent_program_not_recognized" } }, std::nullopt },
        { "a reply at the size bound", atLimit + "\n", Object { { "ok", true }, { "pad", std::string(limit - 20, 'x') } }, std::nullopt },
        { "ok as text", "{\"ok\":\"false\"}\n", std::nullopt, invalid(noOk) },
        { "no ok", "{\"status\":\"idle\"}\n", std::nullopt, invalid(noOk) },
        { "an array", "[true]\n", std::nullopt, invalid(noOk) },
        { "not JSON", "hello\n", std::nullopt, invalid(invalidJSON) },
        { "an empty line", "\n", std::nullopt, invalid(invalidJSON) },
        { "too deep", "{\"ok\":true,\"a\":" + std::string(600, '[') + std::string(600, ']') + "}\n", std::nullopt, invalid(invalidJSON) },
        { "one byte over the size bound", "{" + atLimit + "\n", std::nullopt,
            KestrovaneBridgeError(Code::outcomeUnknown, KestrovaneCLIBridge::notTrustworthyMessage, "responseTooLarge") },
        { "a lost reply", "{\"ok\":true}", std::nullopt,
            KestrovaneBridgeError(Code::outcomeUnknown, KestrovaneCLIBridge::notTrustworthyMessage, "incompleteResponse") },
        { "trailing bytes", "{\"ok\":true}\n{}", std::nullopt,
            KestrovaneBridgeError(Code::outcomeUnknown, KestrovaneCLIBridge::notTrustworthyMessage, "invalidResponseFraming") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kestrovane::test::TemporaryDirectory folder;
        KitTestSocketServer server(folder / "automation.sock", KitTestSocketServer::readLineThenWrite(c.reply));
        const KestrovaneCLIBridge bridge = bridgeTo(folder / "automation.sock");
        if (c.expected)
            EXPECT_EQ(bridge.send(ping, 30), *c.expected);
        else
            EXPECT_EQ(failureOf([&] { bridge.send(ping, 30); }), *c.error);
        server.waitForConnections(1);
        EXPECT_EQ(server.received(), "{\"cmd\":\"ping\",\"path\":\"/a/b\"}\n");
    }
}

TEST(KestrovaneCLIBridge, FailuresBeforeSendingKeepTheirOwnCodes)
{
    kestrovane::test::TemporaryDirectory folder;
    KitTestSocketServer server(folder / "automation.sock", KitTestSocketServer::readLineThenWrite("{\"ok\":true}\n"));
    const KestrovaneCLIBridge bridge = bridgeTo(folder / "automation.sock");
    for (int timeout : { 0, -3 })
        EXPECT_EQ(failureOf([&] { bridge.send(ping, timeout); }),
            KestrovaneBridgeError(Code::invalidArguments, "The command timeout must be positive."));
    EXPECT_EQ(failureOf([&] { bridge.send(Object { { "pad", std::string(5000, 'x') } }, 5); }),
        KestrovaneBridgeError(Code::invalidArguments, "The Kestrovane request is empty, oversized, or contains invalid framing."));
    EXPECT_THROW(bridge.send(Object { { "n", std::nan("") } }, 5), CodingError);

    const auto missing = failureOf([&] { bridgeTo(folder / "missing.sock").send(ping, 5); });
    EXPECT_EQ(missing, KestrovaneBridgeError(Code::automationUnavailable, "Kestrovane Automation is unavailable.", unavailableDetails + "2."));
    ASSERT_TRUE(missing && missing->details());
    EXPECT_TRUE(missing->details()->ends_with("POSIX error: 2."));
    EXPECT_EQ(server.connections(), 0u);
}

TEST(KestrovaneCLIBridge, TransportFailuresMapByWhetherTheRequestMayHaveArrived)
{
    const auto notTrustworthy = [](const std::string& details) {
        return KestrovaneBridgeError(Code::outcomeUnknown, KestrovaneCLIBridge::notTrustworthyMessage, details);
    };
    struct Case {
        TransportError transport;
        KestrovaneBridgeError bridge;
    };
    const std::vector<Case> cases {
        { TransportError::unavailable(EACCES), KestrovaneBridgeError(Code::automationUnavailable, "Kestrovane Automation is unavailable.",
                                                   unavailableDetails + "13.") },
        { TransportError::invalidRequest(),
            KestrovaneBridgeError(Code::invalidArguments, "The Kestrovane request is empty, oversized, or contains invalid framing.") },
        { TransportError::timedOut(false), notTrustworthy("timedOut(requestMayHaveBeenSent: false)") },
        { TransportError::failed(EPIPE, true), notTrustworthy("failed(errorNumber: 32, requestMayHaveBeenSent: true)") },
        { TransportError::responseTooLarge(), notTrustworthy("responseTooLarge") },
        { TransportError::incompleteResponse(), notTrustworthy("incompleteResponse") },
        { TransportError::invalidResponseFraming(), notTrustworthy("invalidResponseFraming") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(KestrovaneCLIBridge::mapped(c.transport), c.bridge) << c.transport.description();
}

TEST(KestrovaneCLIBridge, ALostReplyAfterSendingIsAnUnknownOutcome)
{
    kestrovane::test::TemporaryDirectory folder;
    KitTestSocketServer server(folder / "automation.sock", KitTestSocketServer::readLineThenStaySilent());
    EXPECT_EQ(failureOf([&] { bridgeTo(folder / "automation.sock").send(ping, 1); }),
        KestrovaneBridgeError(Code::outcomeUnknown, KestrovaneCLIBridge::notTrustworthyMessage, "timedOut(requestMayHaveBeenSent: true)"));
}

// A transport that ends as the given failure, for the failures a socket cannot be made to produce.
struct FailingTransport final : KestrovaneSocketTransporting {
    std::function<void()> failure;
    std::string exchange(std::string_view, int, std::stop_token) const override
    {
        failure();
        return {};
    }
};

TEST(KestrovaneCLIBridge, CancellationStaysACancellationAndOtherFailuresAreUnknownOutcomes)
{
    auto transport = std::make_shared<FailingTransport>();
    const KestrovaneCLIBridge bridge(transport);
    transport->failure = [] { throw CancellationError(); };
    EXPECT_THROW(bridge.send(ping, 5), CancellationError);
    transport->failure = [] { throw std::runtime_error("worker lost"); };
    EXPECT_EQ(failureOf([&] { bridge.send(ping, 5); }),
        KestrovaneBridgeError(Code::outcomeUnknown, KestrovaneCLIBridge::notTrustworthyMessage, "worker lost"));

    kestrovane::test::TemporaryDirectory folder;
    KitTestSocketServer server(folder / "automation.sock", KitTestSocketServer::readLineThenStaySilent());
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(bridgeTo(folder / "automation.sock").send(ping, 5, stop.get_token()), CancellationError);
    EXPECT_EQ(server.connections(), 0u);
}

}
}
