#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/KestrovaneCLIBridge.h"
#include "mcp-tool/kit/KestrovaneDirectSocketTransport.h"
#include "mcp-tool/kit/KestrovaneJSON.h"
#include "mcp-tool/kit/KestrovanePrivateRPCChannel.h"
#include "mcp-tool/kit/KestrovanePrivateRPCServer.h"
#include "mcp-tool/kit/tests/KitTestSocketServer.h"
#include "mcp-tool/kit/tests/PrivateRPCTestPeer.h"
#include "platform/error/CancellationError.h"
#include "tests/support/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <condition_variable>
#include <deque>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace kestrovane::mcp::kestrovanePrivateRPCServerTests {
namespace {

using KestrovanePrivateRPC::ProtocolError;
using Value = AutomationJSONValue;
using Object = Value::Object;
using Code = KestrovaneBridgeError::Code;

constexpr auto generous = std::chrono::seconds(20);
constexpr const char* P = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

const Object busyReply { { "ok", false }, { "code", "automation_busy" }, { "error", "Busy." } };

// The application's end of every exchange, held by the test: each request waits until the test answers
// it or fails it, or until its call is cancelled, unless the test said the exchange ignores cancelling.
class HeldSender final : public KestrovaneAutomationSending {
public:
    struct Exchange {
        Value request;
        std::optional<Object> reply;
        std::exception_ptr failure;
        bool ignoresCancel = false;
        bool sawCancel = false;
        bool ended = false;
    };

    Object send(const Value& request, int, std::stop_token stop) const override
    {
        std::unique_lock lock(m_lock);
        auto exchange = std::make_shared<Exchange>();
        exchange->request = request;
        m_exchanges.push_back(exchange);
        m_changed.notify_all();
        m_changed.wait(lock, stop, [&] { return exchange->reply || exchange->failure || exchange->ignoresCancel; });
        if (exchange->ignoresCancel)
            m_changed.wait(lock, [&] { return exchange->reply || exchange->failure; });
        exchange->sawCancel = stop.stop_requested();
        exchange->ended = true;
        m_changed.notify_all();
        if (exchange->reply)
            return *exchange->reply;
        if (exchange->failure)
            std::rethrow_exception(exchange->failure);
        throw CancellationError();
    }

    // The exchange with that arrival number (from 0), once it has arrived.
    std::shared_ptr<Exchange> arrived(std::size_t index) const
    {
        std::unique_lock lock(m_lock);
        if (!m_changed.wait_for(lock, generous, [&] { return m_exchanges.size() > index; }))
            throw std::runtime_error("no such exchange arrived");
        return m_exchanges[index];
    }

    std::size_t arrivals() const
    {
        std::lock_guard lock(m_lock);
        return m_exchanges.size();
    }

    void answer(std::size_t index, Object reply) const
    {
        const auto exchange = arrived(index);
        std::lock_guard lock(m_lock);
        exchange->reply = std::move(reply);
        m_changed.notify_all();
    }

    void fail(std::size_t index, std::exception_ptr failure) const
    {
        const auto exchange = arrived(index);
        std::lock_guard lock(m_lock);
        exchange->failure = std::move(failure);
        m_changed.notify_all();
    }

    void ignoreCancel(std::size_t index) const
    {
        const auto exchange = arrived(index);
        std::lock_guard lock(m_lock);
        exchange->ignoresCancel = true;
        m_changed.notify_all();
    }

    bool sawCancel(std::size_t index) const
    {
        const auto exchange = arrived(index);
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, generous, [&] { return exchange->ended; });
        return exchange->sawCancel;
    }

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable_any m_changed;
    mutable std::vector<std::shared_ptr<Exchange>> m_exchanges;
};

Value contractSnapshot()
{
    return Object { { "tools", Value::Array { Object { { "name", "status" } } } }, { "version", "test" } };
}

Value contract(const std::string& id)
{
    return Object { { "id", id }, { "operation", "contract" } };
}

Value call(const std::string& id, const std::string& tool, Object arguments = {})
{
    return Object { { "id", id }, { "operation", "call" }, { "tool", tool }, { "arguments", std::move(arguments) } };
}

Value cancel(const std::string& id, const std::string& target)
{
    return Object { { "id", id }, { "operation", "cancel" }, { "targetId", target } };
}

Value success(const std::string& id, Value payload)
{
    return KestrovanePrivateRPC::success(id, std::move(payload));
}

Value callAnswer(const std::string& id, Value response, bool isError)
{
    return success(id, Object { { "response", std::move(response) }, { "isError", isError } });
}

Value failure(const std::string& id, const std::string& code, const std::string& message,
    const std::optional<std::string>& details = std::nullopt, const std::map<std::string, std::string>& identity = {})
{
    return KestrovanePrivateRPC::failure(id, code, message, details, identity);
}

const Value acknowledgement(const std::string& id)
{
    return success(id, Object {});
}

Value cancelledAnswer(const std::string& id)
{
    return failure(id, "cancelled", "The Kestrovane tool call was cancelled.");
}

Object editArguments()
{
    return Object { { "action", "zoom_add" }, { "projectId", P }, { "at", 1 } };
}

// A server over a real socket pair, run on a thread of its own; the test plays the MCP server child.
struct ServedBridge {
    explicit ServedBridge(std::shared_ptr<const KestrovaneAutomationSending> sender = std::make_shared<HeldSender>(), WorkerPool* callWorkers = nullptr)
    {
        auto pair = test::PrivateRPCSocketPair::make();
        channel = std::make_shared<KestrovanePrivateRPCChannel>(pair.parentEnd.release(), 1);
        peer = std::make_unique<test::PrivateRPCTestPeer>(std::move(pair.childEnd));
        held = std::dynamic_pointer_cast<const HeldSender>(sender);
        server = std::make_unique<KestrovanePrivateRPCServer>(channel,
            KestrovaneToolExecutor(std::move(sender), KestrovaneToolRequestMapper("/home/ada/work", "/home/ada")), contractSnapshot(),
            KestrovanePrivateRPCServer::freshReadQueueLabel(), callWorkers);
        running = std::async(std::launch::async, [this]() -> std::exception_ptr {
            try {
                server->run(stop.get_token());
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        });
    }
    ~ServedBridge()
    {
        peer->close();
        if (running.valid())
            running.wait();
    }

    // How run() ended: nothing when it returned normally.
    std::exception_ptr ended()
    {
        if (running.wait_for(generous) != std::future_status::ready)
            throw std::runtime_error("the server kept running");
        return running.get();
    }

    std::shared_ptr<KestrovanePrivateRPCChannel> channel;
    std::unique_ptr<test::PrivateRPCTestPeer> peer;
    std::shared_ptr<const HeldSender> held;
    std::unique_ptr<KestrovanePrivateRPCServer> server;
    std::stop_source stop;
    std::future<std::exception_ptr> running;
};

std::optional<ProtocolError> protocolErrorOf(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ProtocolError& protocolError) {
        return protocolError;
    } catch (...) {
    }
    return std::nullopt;
}

bool isCancellation(std::exception_ptr error)
{
    return CancellationError::isCancellation(error);
}

TEST(KestrovanePrivateRPCServer, AnswersContractCancelAndRefusedRequestsThenEndsWithTheStream)
{
    ServedBridge bridge;
    struct Case {
        const char* name;
        std::string frame;
        Value expected;
    };
    const std::vector<Case> cases {
        { "contract", KestrovaneJSON::compactData(contract("1")), success("1", contractSnapshot()) },
        { "a tool outside the contract", KestrovaneJSON::compactData(call("2", "delete_everything")),
            failure("2", "tool_not_found", "Unknown Kestrovane tool: delete_everything") },
        { "a tool name in other letter case", KestrovaneJSON::compactData(call("3", "Status")),
            failure("3", "tool_not_found", "Unknown Kestrovane tool: Status") },
        { "a cancel of an id never used", KestrovaneJSON::compactData(cancel("4", "404")), acknowledgement("4") },
        { "a cancel of a contract request", KestrovaneJSON::compactData(cancel("5", "1")), acknowledgement("5") },
        { "a cancel of a refused call", KestrovaneJSON::compactData(cancel("6", "2")), acknowledgement("6") },
        { "an unknown operation", R"({"id":"7","operation":"launch"})",
            failure("7", "invalid_private_request", "The private bridge request was rejected.") },
        { "a call without arguments", R"({"id":"8","operation":"call","tool":"status"})",
            failure("8", "invalid_private_request", "The private bridge request was rejected.") },
        { "arguments the executor refuses", KestrovaneJSON::compactData(call("9", "status", Object { { "bogus", 1 } })), Value() },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        bridge.peer->writeFrame(testCase.frame);
        const auto answer = bridge.peer->readResponse();
        if (testCase.expected.isNull()) {
            const Value* error = answer.member("error");
            ASSERT_TRUE(error);
            EXPECT_EQ(*error->member("code"), Value("invalid_arguments"));
        } else {
            EXPECT_EQ(answer, testCase.expected);
        }
    }
    bridge.peer->shutdownWriting();
    EXPECT_EQ(bridge.ended(), nullptr);
    EXPECT_TRUE(bridge.peer->readsEndOfStream());
    EXPECT_EQ(bridge.held->arrivals(), 0u);
}

TEST(KestrovanePrivateRPCServer, ARepeatedIdEndsTheBridgeWithoutAnAnswer)
{
    struct Case {
        const char* name;
        std::string first;
        std::string repeated;
    };
    const std::vector<Case> cases {
        { "two contracts", KestrovaneJSON::compactData(contract("1")), KestrovaneJSON::compactData(contract("1")) },
        { "after a refused call", KestrovaneJSON::compactData(call("1", "nothing")), KestrovaneJSON::compactData(cancel("1", "1")) },
        { "after a rejected request", R"({"id":"1","operation":"x"})", KestrovaneJSON::compactData(contract("1")) },
        { "a rejected request repeating an id", KestrovaneJSON::compactData(cancel("1", "2")), R"({"id":"1","operation":"x"})" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ServedBridge bridge;
        bridge.peer->writeFrame(testCase.first);
        EXPECT_EQ(*bridge.peer->readResponse().member("id"), Value("1"));
        bridge.peer->writeFrame(testCase.repeated);
        EXPECT_EQ(protocolErrorOf(bridge.ended()), ProtocolError::invalidEnvelope("duplicate request id"));
        EXPECT_TRUE(bridge.peer->readsEndOfStream());
    }
}

TEST(KestrovanePrivateRPCServer, AFrameWithoutAUsableIdOrABadFrameEndsTheBridgeWithoutAnAnswer)
{
    struct Case {
        const char* name;
        std::string bytes;
        ProtocolError expected;
    };
    const auto framed = [](const std::string& payload) { return test::frameHeader(static_cast<std::uint32_t>(payload.size())) + payload; };
    const std::vector<Case> cases {
        { "not JSON", framed("{\"id\""), ProtocolError::malformedJSON() },
        { "deep JSON", framed(std::string(10000, '[') + std::string(10000, ']')), ProtocolError::malformedJSON() },
        { "an id that is a number", framed(R"({"id":1,"operation":"contract"})"), ProtocolError::invalidEnvelope("id must be a bounded ASCII identifier") },
        { "an array", framed("[]"), ProtocolError::invalidEnvelope("request must be a JSON object") },
        { "a zero length", test::frameHeader(0), ProtocolError::invalidFrameLength() },
        { "an oversized length", test::frameHeader(KestrovanePrivateRPC::maximumRequestFrameBytes + 1) + "{}", ProtocolError::oversizedFrame() },
        { "a stream ending inside a frame", test::frameHeader(9) + "{}", ProtocolError::truncatedFrame() },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ServedBridge bridge;
        bridge.peer->writeBytes(testCase.bytes);
        bridge.peer->shutdownWriting();
        EXPECT_EQ(protocolErrorOf(bridge.ended()), testCase.expected);
        EXPECT_TRUE(bridge.peer->readsEndOfStream());
    }
}

TEST(KestrovanePrivateRPCServer, RefusesANinthConcurrentCallAndAdmitsTheNextOnceOneFinishes)
{
    ServedBridge bridge;
    for (int index = 0; index < 8; ++index) {
        bridge.peer->writeRequest(call(std::to_string(index + 1), "status"));
        bridge.held->arrived(index);
    }
    bridge.peer->writeRequest(call("9", "status"));
    EXPECT_EQ(bridge.peer->readResponse(), failure("9", "too_many_calls", "Kestrovane allows at most eight concurrent MCP calls."));

    bridge.held->answer(2, busyReply);
    EXPECT_EQ(bridge.peer->readResponse(), callAnswer("3", busyReply, true));
    // The answer leaves just before the call gives its slot back: a refusal means try again. A contract
    // request behind each attempt tells an admitted call, which has no answer yet, from a refused one.
    for (int attempt = 10;; ++attempt) {
        const std::string id = std::to_string(attempt);
        const std::string fence = "fence-" + id;
        bridge.peer->writeRequest(call(id, "status"));
        bridge.peer->writeRequest(contract(fence));
        const auto answer = bridge.peer->readResponse();
        if (answer == success(fence, contractSnapshot()))
            break;
        ASSERT_EQ(answer, failure(id, "too_many_calls", "Kestrovane allows at most eight concurrent MCP calls."));
        EXPECT_EQ(bridge.peer->readResponse(), success(fence, contractSnapshot()));
    }
    bridge.held->arrived(8);
    for (std::size_t index = 0; index < 9; ++index) {
        if (index != 2)
            bridge.held->answer(index, busyReply);
    }
    std::set<std::string> answered;
    for (int answer = 0; answer < 8; ++answer)
        answered.insert(*bridge.peer->readResponse().member("id")->string());
    EXPECT_EQ(answered.size(), 8u);
    EXPECT_FALSE(answered.contains("9"));
    // The refused call consumed its id.
    bridge.peer->writeRequest(contract("9"));
    EXPECT_EQ(protocolErrorOf(bridge.ended()), ProtocolError::invalidEnvelope("duplicate request id"));
}

TEST(KestrovanePrivateRPCServer, ServesTheLastAllowedIdAndRefusesTheNextThenEnds)
{
    ServedBridge bridge;
    constexpr std::size_t allowed = KestrovanePrivateRPCExecutionStore::maximumRequestIDs;
    std::thread writer([&] {
        std::string frames;
        for (std::size_t id = 1; id <= allowed + 1; ++id) {
            // Written by hand: 65537 encodings through the JSON value would cost the test most of its time.
            const std::string payload = R"({"id":")" + std::to_string(id) + R"(","operation":"cancel","targetId":"0"})";
            frames += test::frameHeader(static_cast<std::uint32_t>(payload.size())) + payload;
            if (frames.size() > 65536 || id == allowed + 1) {
                bridge.peer->writeBytes(frames);
                frames.clear();
            }
        }
    });
    ASSERT_EQ(KestrovaneJSON::compactData(acknowledgement("1")), R"({"id":"1","ok":true,"payload":{}})");
    std::string acknowledgements;
    for (std::size_t id = 1; id <= allowed; ++id) {
        const std::string payload = R"({"id":")" + std::to_string(id) + R"(","ok":true,"payload":{}})";
        acknowledgements += test::frameHeader(static_cast<std::uint32_t>(payload.size())) + payload;
    }
    EXPECT_TRUE(bridge.peer->readBytes(acknowledgements.size()) == acknowledgements);
    EXPECT_EQ(bridge.peer->readResponse(), failure(std::to_string(allowed + 1), "bridge_request_ids_exhausted",
        "This Kestrovane MCP bridge cannot accept another request. Reconnect and retry.",
        "This Kestrovane MCP bridge has used all 65536 of its lifetime request ids, so no further request can be answered on it. "
        "Reconnect to start a new helper process; no Kestrovane state was changed by this request."));
    writer.join();
    EXPECT_EQ(protocolErrorOf(bridge.ended()), ProtocolError::requestIDsExhausted());
    EXPECT_TRUE(bridge.peer->readsEndOfStream());
}

TEST(KestrovanePrivateRPCServer, ACancelOfAWorkingCallAnswersCancelledOrTheAnswerThatWon)
{
    ServedBridge bridge;
    bridge.peer->writeRequest(call("1", "status"));
    bridge.held->arrived(0);
    bridge.peer->writeRequest(cancel("2", "1"));
    std::vector<Value> answers { bridge.peer->readResponse(), bridge.peer->readResponse() };
    EXPECT_TRUE(std::ranges::count(answers, acknowledgement("2")) == 1);
    EXPECT_TRUE(std::ranges::count(answers, cancelledAnswer("1")) == 1);
    EXPECT_TRUE(bridge.held->sawCancel(0));

    // A mutation's cancellation keeps the identity under which its outcome can be looked up.
    bridge.peer->writeRequest(call("3", "edit_timeline", editArguments()));
    bridge.held->arrived(1);
    bridge.peer->writeRequest(cancel("4", "3"));
    answers = { bridge.peer->readResponse(), bridge.peer->readResponse() };
    EXPECT_TRUE(std::ranges::count(answers, acknowledgement("4")) == 1);
    const auto mutation = std::ranges::find_if(answers, [](const Value& answer) { return *answer.member("id") == Value("3"); });
    ASSERT_NE(mutation, answers.end());
    const Value& error = *mutation->member("error");
    EXPECT_EQ(*error.member("code"), Value("cancelled"));
    EXPECT_EQ(*error.member("identity")->member("projectId"), Value(P));
    EXPECT_TRUE(error.member("identity")->member("operationId"));

    bridge.peer->writeRequest(call("5", "status"));
    bridge.held->ignoreCancel(2);
    bridge.peer->writeRequest(cancel("6", "5"));
    EXPECT_EQ(bridge.peer->readResponse(), acknowledgement("6"));
    bridge.held->answer(2, busyReply);
    EXPECT_EQ(bridge.peer->readResponse(), callAnswer("5", busyReply, true));
    EXPECT_TRUE(bridge.held->sawCancel(2));

    // A cancel of the finished call changes nothing.
    bridge.peer->writeRequest(cancel("7", "5"));
    EXPECT_EQ(bridge.peer->readResponse(), acknowledgement("7"));
    bridge.peer->shutdownWriting();
    EXPECT_EQ(bridge.ended(), nullptr);
}

TEST(KestrovanePrivateRPCServer, AnswersExecutorFailuresByTheirKind)
{
    const KestrovaneBridgeError unavailable(Code::automationUnavailable, "Kestrovane is not running.", "Start it.");
    const KestrovaneBridgeError lost(Code::outcomeUnknown, "Lost.", "Do not retry.", { { "operationId", "op-1" } });
    struct Case {
        const char* name;
        Value request;
        std::function<void(const HeldSender&)> resolve;
        Value expected;
    };
    const std::vector<Case> cases {
        { "a bridge error of a read", call("1", "status"), [&](const HeldSender& sender) { sender.fail(0, std::make_exception_ptr(unavailable)); },
            failure("1", "automation_unavailable", "Kestrovane is not running.", "Start it.") },
        { "a bridge error with its own identity", call("1", "edit_timeline", editArguments()),
            [&](const HeldSender& sender) { sender.fail(0, std::make_exception_ptr(lost)); },
            failure("1", "outcome_unknown", "Lost.", "Do not retry.", { { "operationId", "op-1" } }) },
        { "a bridge error naming a path the bridge does not carry", call("1", "edit_timeline", editArguments()),
            [&](const HeldSender& sender) {
                sender.fail(0, std::make_exception_ptr(KestrovaneBridgeError(Code::outcomeUnknown, "Lost.", "Inspect.",
                    { { "operationId", "op-2" }, { "path", "/home/ada/a.srt" } })));
            },
            failure("1", "outcome_unknown", "Lost.", "Inspect.", { { "operationId", "op-2" } }) },
        { "a success too large to cross", call("1", "status"),
            [](const HeldSender& sender) {
                sender.answer(0, Object { { "ok", false }, { "code", "automation_busy" },
                    { "error", std::string(KestrovanePrivateRPC::maximumResponseFrameBytes, 'e') } });
            },
            failure("1", "outcome_unknown", "The Kestrovane result could not cross the private bridge. Inspect state before retrying.",
                "Do not retry a mutation until Kestrovane state has been inspected. The result could not be delivered: oversizedFrame") },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ServedBridge bridge;
        bridge.peer->writeRequest(testCase.request);
        testCase.resolve(*bridge.held);
        EXPECT_EQ(bridge.peer->readResponse(), testCase.expected);
        bridge.peer->shutdownWriting();
        EXPECT_EQ(bridge.ended(), nullptr);
        EXPECT_TRUE(bridge.peer->readsEndOfStream());
    }
}

TEST(KestrovanePrivateRPCServer, AFailureAnswerThatCannotBeWrittenClosesTheBridge)
{
    ServedBridge bridge;
    bridge.peer->writeRequest(call("1", "status"));
    // Text that is not UTF-8 cannot be encoded, so neither the failure answer nor anything after it leaves.
    bridge.held->fail(0, std::make_exception_ptr(KestrovaneBridgeError(Code::automationUnavailable, "Not \xff UTF-8.")));
    EXPECT_EQ(bridge.ended(), nullptr);
    EXPECT_TRUE(bridge.peer->readsEndOfStream());
}

TEST(KestrovanePrivateRPCServer, TheEndOfTheStreamCancelsRunningCallsAndStillDeliversTheirAnswers)
{
    ServedBridge bridge;
    bridge.peer->writeRequest(call("1", "status"));
    bridge.peer->writeRequest(call("2", "status"));
    bridge.held->arrived(1);
    bridge.peer->shutdownWriting();
    std::set<std::string> answered;
    for (int answer = 0; answer < 2; ++answer) {
        const auto response = bridge.peer->readResponse();
        EXPECT_EQ(*response.member("error")->member("code"), Value("cancelled"));
        answered.insert(*response.member("id")->string());
    }
    EXPECT_EQ(answered, (std::set<std::string> { "1", "2" }));
    EXPECT_EQ(bridge.ended(), nullptr);
    EXPECT_TRUE(bridge.peer->readsEndOfStream());
    EXPECT_TRUE(bridge.held->sawCancel(0));
    EXPECT_TRUE(bridge.held->sawCancel(1));
}

TEST(KestrovanePrivateRPCServer, StopDropsTheAnswersOfRunningCallsAndReturnsOnceTheyEnded)
{
    ServedBridge bridge;
    bridge.peer->writeRequest(call("1", "status"));
    bridge.peer->writeRequest(call("2", "edit_timeline", editArguments()));
    bridge.held->arrived(1);
    bridge.server->stop();
    EXPECT_TRUE(bridge.held->sawCancel(0));
    EXPECT_TRUE(bridge.held->sawCancel(1));
    EXPECT_EQ(bridge.ended(), nullptr);
    EXPECT_TRUE(bridge.peer->readsEndOfStream());
}

TEST(KestrovanePrivateRPCServer, AStopRequestOnRunEndsItWithACancellation)
{
    struct Case {
        const char* name;
        bool withACall;
    };
    for (const Case& testCase : { Case { "waiting for a frame", false }, Case { "with a call running", true } }) {
        SCOPED_TRACE(testCase.name);
        ServedBridge bridge;
        if (testCase.withACall) {
            bridge.peer->writeRequest(call("1", "status"));
            bridge.held->arrived(0);
        } else {
            bridge.peer->writeRequest(contract("1"));
            bridge.peer->readResponse();
        }
        bridge.stop.request_stop();
        EXPECT_TRUE(isCancellation(bridge.ended()));
        if (testCase.withACall) {
            EXPECT_TRUE(bridge.held->sawCancel(0));
        }
        EXPECT_TRUE(bridge.peer->readsEndOfStream());
    }
}

struct AcceptingAuthenticator final : KestrovaneServerPeerAuthenticating {
    bool authenticate(int) const override { return true; }
};

std::shared_ptr<const KestrovaneAutomationSending> realBridgeTo(const std::filesystem::path& socket)
{
    return std::make_shared<KestrovaneCLIBridge>(std::make_shared<KestrovaneDirectSocketTransport>(
        KestrovaneDirectSocketTransport(socket.string(), std::make_shared<AcceptingAuthenticator>())));
}

// The calls on workers of the server's own, which hand each exchange to the exchange queue, and on the
// exchange queue itself, as the tool runs them, where a call makes its exchange at once.
struct CallWorkersCase {
    const char* name;
    WorkerPool* workers;
};

std::vector<CallWorkersCase> callWorkersCases()
{
    return { { "the server's own workers", nullptr }, { "the exchange queue", &KestrovaneDirectSocketTransport::exchangeQueue() } };
}

TEST(KestrovanePrivateRPCServer, ACallRunsThroughTheRealBridgeToAListeningApplication)
{
    for (const auto& workers : callWorkersCases()) {
        SCOPED_TRACE(workers.name);
        kestrovane::test::TemporaryDirectory folder;
        const auto socket = folder / "automation.sock";
        test::KitTestSocketServer application(socket,
            test::KitTestSocketServer::readLineThenWrite(R"({"ok":false,"code":"automation_busy","error":"Busy."})" "\n"));
        ServedBridge bridge(realBridgeTo(socket), workers.workers);
        bridge.peer->writeRequest(call("1", "status"));
        EXPECT_EQ(bridge.peer->readResponse(), callAnswer("1", busyReply, true));
        application.waitForConnections(1);
        EXPECT_EQ(application.received(), "{\"cmd\":\"status\"}\n");
        bridge.peer->shutdownWriting();
        EXPECT_EQ(bridge.ended(), nullptr);
    }
}

TEST(KestrovanePrivateRPCServer, ACancelEndsACallWaitingOnTheRealBridgeForASilentApplication)
{
    for (const auto& workers : callWorkersCases()) {
        SCOPED_TRACE(workers.name);
        kestrovane::test::TemporaryDirectory folder;
        const auto socket = folder / "automation.sock";
        test::KitTestSocketServer application(socket, test::KitTestSocketServer::readLineThenStaySilent());
        ServedBridge bridge(realBridgeTo(socket), workers.workers);
        bridge.peer->writeRequest(call("1", "status"));
        // The request is out: the exchange waits for a reply that never comes.
        application.waitForReceived(std::string_view("{\"cmd\":\"status\"}\n").size());
        bridge.peer->writeRequest(cancel("2", "1"));
        std::vector<Value> answers { bridge.peer->readResponse(), bridge.peer->readResponse() };
        EXPECT_EQ(std::ranges::count(answers, acknowledgement("2")), 1);
        EXPECT_EQ(std::ranges::count(answers, cancelledAnswer("1")), 1);
        bridge.peer->shutdownWriting();
        EXPECT_EQ(bridge.ended(), nullptr);
    }
}

}
}
