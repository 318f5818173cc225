#include "app/automation/consent/AutomationAgentSessionConsentPrompter.h"
#include "app/automation/consent/tests/ConsentTestSessions.h"
#include "app/automation/peer/identity/AutomationPeerAuthorizationResult.h"
#include "app/automation/server/AutomationRequestHandling.h"
#include "app/automation/server/AutomationServer.h"
#include "app/automation/server/transport/tests/AutomationEndpointTestSupport.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <condition_variable>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace automationServerTests {

using namespace kestrovane;
using State = AutomationServerRuntimeState;
using Kind = State::Kind;

namespace {

// The router's entry as the tests see it: a preflight that refuses "bad", a consent reply carrying
// the consent code, and a handle that answers with the command once the test lets it.
class TestRequests final : public AutomationRequestHandling {
public:
    explicit TestRequests(MainExecutor& main)
        : m_main(main)
    {
    }

    ConsentPreflightResult consentPreflight(const std::string& line) override
    {
        ++preflights;
        if (line == "bad")
            return std::string(R"({"ok":false,"error":"bad request"})");
        return ConsentPreflight { AutomationWireCommand::ping, std::make_shared<nlohmann::json>(nlohmann::json::parse(line)) };
    }

    std::string sessionConsentFailureResponse(const ConsentPreflight&, AutomationAgentSessionConsentResult result) override
    {
        return nlohmann::json { { "ok", false }, { "code", *AutomationAgentSessionConsentResults::code(result) } }.dump();
    }

    void handle(std::string line, SharedRecoveryProcessLease&, AutomationOperationLedger::Scope scope, AuthorizationCheck check,
        Completion completion) override
    {
        handled.push_back(line);
        scopes.push_back(scope);
        checks.push_back(check);
        auto reply = replyOverride ? *replyOverride : R"({"ok":true,"handled":)" + line + "}";
        if (holdReplies)
            held.push_back([completion, reply] { completion(reply); });
        else
            m_main.post([completion, reply] { completion(reply); });
    }

    bool holdReplies = false;
    std::optional<std::string> replyOverride;
    int preflights = 0;
    std::vector<std::string> handled;
    std::vector<AutomationOperationLedger::Scope> scopes;
    std::vector<AuthorizationCheck> checks;
    std::vector<std::function<void()>> held;

private:
    MainExecutor& m_main;
};

struct ServerFixture : test::RecoveryStorageFixture {
    test::TemporaryDirectory temporary;
    std::filesystem::path folder = temporary / "Kestrovane";
    ManualClock clock;
    MainExecutor main { clock };
    WorkerPool pool { 2 };
    SharedRecoveryProcessLease lease { storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    TestRequests requests { main };
    std::vector<AutomationAgentSessionConsentPrompter::Completion> prompts;
    int dismissedPrompts = 0;
    AutomationAgentSessionConsentPrompter prompter { 60'000'000'000, 1,
        [this](const AutomationAgentSessionConsentPrompter::Prompt&, AutomationAgentSessionConsentPrompter::Completion completion) {
            prompts.push_back(std::move(completion));
            return AutomationAgentSessionConsentPrompter::Presentation { [this](bool) { ++dismissedPrompts; } };
        },
        { main } };
    std::function<AutomationPeerAuthorizationResult(int)> authorize = [](int) {
        return AutomationPeerAuthorizationResult::authenticated(300, test::agentSession());
    };
    std::vector<State> states;
    AutomationServer::Config config;
    FileSystem& fileSystem;
    std::shared_ptr<AutomationServer> server = makeServer();
    Connection watching = server->status().state().changes().connect([this](const State& state) { states.push_back(state); });

    static constexpr AutomationServer::Config quickConfig { .requestReadTimeout = 5, .responseWriteTimeout = 5, .probePause = 0 };

    explicit ServerFixture(bool startLease = true, AutomationServer::Config config = quickConfig, FileSystem& fileSystem = FileSystem::real())
        : config(config)
        , fileSystem(fileSystem)
    {
        if (startLease)
            lease.start([] {}).wait();
    }

    ~ServerFixture()
    {
        watching.disconnect();
        if (!server) {
            main.runUntilIdle();
            return;
        }
        server->stopForTermination();
        // A connection's thread keeps the server while it reads, and posts what it read to the main
        // executor: the executor must outlive the last of them.
        std::weak_ptr<AutomationServer> released = server;
        server.reset();
        // The request checks and held replies a test kept hold the server too.
        requests.checks.clear();
        requests.held.clear();
        EXPECT_TRUE(eventually([&] { return released.expired(); }));
    }

    std::shared_ptr<AutomationServer> makeServer()
    {
        auto path = folder;
        return AutomationServer::create({ .mainExecutor = main,
            .workerPool = pool,
            .recoveryLease = lease,
            .requests = requests,
            .consentPrompter = prompter,
            .authorizePeer = [this](int fd) { return authorize(fd); },
            .location = { .supportDirectory = [path] { return path; }, .endpointName = "automation.sock" },
            .config = config,
            .fileSystem = fileSystem });
    }

    std::filesystem::path endpoint() const { return folder / "automation.sock"; }

    bool reach(const AutomationServer& which, Kind kind)
    {
        return main.runUntil([&] { return which.status().state().get().kind == kind; }, 20);
    }

    // For work of the server's own threads, which posts nothing the main executor could wake for.
    bool eventually(const std::function<bool()>& condition)
    {
        for (int turn = 0; turn < 2000; ++turn) {
            if (main.runUntil(condition, 0.01))
                return true;
        }
        return false;
    }

    // The fixture's server listening, and a second one on the same folder waiting for the endpoint.
    std::shared_ptr<AutomationServer> secondServerWaiting()
    {
        server->setEnabled(true);
        if (!reach(*server, Kind::listening))
            return nullptr;
        auto second = makeServer();
        second->setEnabled(true);
        if (!reach(*second, Kind::waitingForEndpoint))
            return nullptr;
        return second;
    }

    // Lets the pending endpoint retry fall due and waits until the one after it is scheduled.
    bool retryEndpoint()
    {
        clock.advance(config.endpointRetryDelay);
        main.runUntilIdle();
        return eventually([&] { return main.nextDeadline().has_value(); });
    }

    void allowConsent()
    {
        EXPECT_EQ(prompter.requestConsent(test::agentSession(), server->sessionConsentGate()), AutomationAgentSessionConsentResult::required);
        prompts.front()(AutomationAgentSessionConsentPrompt::allowResponse);
        main.runUntilIdle();
    }
};

// A client of the endpoint: connects, sends its bytes, and reads until the server closes.
struct Client {
    FileDescriptor socket;

    explicit Client(const std::filesystem::path& endpoint)
        : socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        AutomationSocketIO::withUnixSocketAddress(endpoint, [&](const sockaddr* address, socklen_t length) {
            return ::connect(socket.get(), address, length);
        });
        timeval timeout { 20, 0 };
        ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }

    void send(std::string_view bytes) const { ::send(socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    // Whether the server ended the stream, rather than resetting it, is told when asked.
    std::string reply(bool* endedCleanly = nullptr) const
    {
        std::string text;
        char buffer[512];
        ssize_t count;
        while ((count = ::read(socket.get(), buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(count));
        if (endedCleanly)
            *endedCleanly = count == 0;
        return text;
    }
};

// Runs the main executor while a client waits for its reply on another thread.
std::string roundTrip(ServerFixture& fixture, std::string_view request, bool shutDownWriting = false)
{
    Client client(fixture.endpoint());
    client.send(request);
    if (shutDownWriting)
        ::shutdown(client.socket.get(), SHUT_WR);
    std::atomic<bool> done = false;
    std::string reply;
    std::thread reader([&] {
        reply = client.reply();
        done = true;
        // Wakes the executor's loop, which looks at the condition only after a task.
        fixture.main.post([] {});
    });
    fixture.main.runUntil([&] { return done.load(); }, 30);
    reader.join();
    return reply;
}

std::unique_ptr<ScopedLogCapture> captureLinesEndingWith(std::string ending, std::vector<std::string>& lines)
{
    return std::make_unique<ScopedLogCapture>([ending, &lines](const LogRecord& record) {
        if (record.renderedText().ends_with(ending))
            lines.push_back(record.renderedText());
    });
}

std::vector<Kind> kinds(const std::vector<State>& states)
{
    std::vector<Kind> found;
    for (const auto& state : states)
        found.push_back(state.kind);
    return found;
}

}

TEST(AutomationServer, TurningOnTwicePublishesOnceAndTurningOffRemovesTheEndpoint)
{
    ServerFixture fixture;
    test::AutomationErrorLines errors;
    std::vector<std::string> infoLines;
    ScopedLogCapture capture([&](const LogRecord& record) {
        if (record.category == "AutomationServer" && record.level == LogLevel::info)
            infoLines.push_back(record.renderedText());
    });
    fixture.server->setEnabled(true);
    fixture.server->setEnabled(true);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::listening));
    EXPECT_EQ(kinds(fixture.states), (std::vector<Kind> { Kind::starting, Kind::waitingForRecovery, Kind::starting, Kind::listening }));
    EXPECT_TRUE(test::canConnect(fixture.endpoint()));

    fixture.server->setEnabled(false);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::disabled));
    EXPECT_FALSE(test::entryStatus(fixture.endpoint()));
    EXPECT_EQ(infoLines.back(), "[auto] stopped listening; removed owned endpoint=true");
    EXPECT_EQ(infoLines.front(), "[auto] listening | app pid=" + std::to_string(::getpid()));
    EXPECT_TRUE(errors.lines().empty());
}

TEST(AutomationServer, OffWhenAlreadyOffRevokesNothingAndOffWhileOnDismissesPrompts)
{
    ServerFixture fixture;
    auto gate = fixture.server->sessionConsentGate();
    EXPECT_EQ(fixture.prompter.requestConsent(test::agentSession(1), gate), AutomationAgentSessionConsentResult::required);
    fixture.server->setEnabled(false);
    fixture.main.runUntilIdle();
    EXPECT_EQ(fixture.dismissedPrompts, 0);
    EXPECT_TRUE(fixture.states.empty());

    fixture.server->setEnabled(true);
    fixture.server->setEnabled(false);
    ASSERT_TRUE(fixture.main.runUntil([&] { return fixture.dismissedPrompts == 1; }, 20));
}

TEST(AutomationServer, ARecoveryStartupStillPendingHoldsTheSetupAndAnOffMeanwhileRunsNone)
{
    ServerFixture fixture(false);
    std::promise<void> release;
    auto startup = fixture.lease.start([future = release.get_future().share()] { future.wait(); });
    fixture.server->setEnabled(true);
    fixture.main.runUntilIdle();
    EXPECT_EQ(fixture.server->status().state().get().kind, Kind::waitingForRecovery);
    fixture.server->setEnabled(false);
    release.set_value();
    startup.wait();
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::disabled));
    fixture.pool.submit([] {});
    fixture.main.runUntil([] { return false; }, 0.2);
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "automation.sock.lock"));
    EXPECT_EQ(kinds(fixture.states), (std::vector<Kind> { Kind::starting, Kind::waitingForRecovery, Kind::disabled }));
}

TEST(AutomationServer, ASecondServerWaitsForTheLockAndListensWithinOneRetryAfterTheFirstStops)
{
    ServerFixture fixture;
    std::vector<std::string> waitLines;
    auto capture = captureLinesEndingWith("waiting to bind this enabled channel", waitLines);
    auto second = fixture.secondServerWaiting();
    ASSERT_TRUE(second);
    ASSERT_TRUE(fixture.eventually([&] { return fixture.main.nextDeadline().has_value(); }));
    for (int retry = 0; retry < 2; ++retry)
        ASSERT_TRUE(fixture.retryEndpoint());
    EXPECT_EQ(waitLines, (std::vector<std::string> { "[auto] endpoint lock occupied; waiting to bind this enabled channel" }));

    fixture.server->setEnabled(false);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::disabled));
    fixture.clock.advance(1.0);
    ASSERT_TRUE(fixture.reach(*second, Kind::listening));
    EXPECT_TRUE(test::canConnect(fixture.endpoint()));
    second->stopForTermination();
    EXPECT_FALSE(test::entryStatus(fixture.endpoint()));
}

TEST(AutomationServer, TheFirstRequestOfASessionAsksForConsentAndAnAllowedOneReachesTheHandler)
{
    ServerFixture fixture;
    fixture.server->setEnabled(true);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::listening));

    EXPECT_EQ(roundTrip(fixture, R"({"cmd":"ping"})" "\n"), R"({"code":"session_consent_required","ok":false})" "\n");
    ASSERT_EQ(fixture.prompts.size(), 1u);
    EXPECT_TRUE(fixture.requests.handled.empty());
    fixture.prompts.front()(AutomationAgentSessionConsentPrompt::allowResponse);

    EXPECT_EQ(roundTrip(fixture, R"({"cmd":"ping"})", true), R"({"ok":true,"handled":{"cmd":"ping"}})" "\n");
    ASSERT_EQ(fixture.requests.handled.size(), 1u);
    auto expectedScope = AutomationOperationLedger::Scope {
        AutomationOperationLedger::AuthenticatedAgent { AutomationAgentConsentIdentity::from(test::agentSession()) } };
    EXPECT_EQ(fixture.requests.scopes.front(), expectedScope);
    EXPECT_TRUE(fixture.requests.checks.front()());

    EXPECT_EQ(roundTrip(fixture, "bad\n"), R"({"ok":false,"error":"bad request"})" "\n");
    EXPECT_EQ(roundTrip(fixture, std::string(4097, 'x')),
        R"({"ok":false,"code":"request_too_large","error":"request exceeds 4096-byte limit","details":"No command was dispatched."})" "\n");
    EXPECT_EQ(fixture.requests.handled.size(), 1u);
}

// Our own tool is told what it cannot mend by retrying: that no agent started it, or that it runs in
// another login session than the desktop's.
TEST(AutomationServer, OnlyOurOwnToolIsToldWhyItIsRefusedAndEveryRefusalIsLogged)
{
    using Failure = AutomationPeerAuthorizationResult::Failure;
    struct Case {
        Failure failure;
        std::string reply;
    };
    const std::vector<Case> cases {
        { Failure::untrustedAncestry,
            R"({"ok":false,"code":"agent_program_not_recognized","error":"Kestrovane refused the connection: the program that started )"
            R"(kestrovane-mcp is not a recognised coding-agent program.","details":"No command was dispatched. The recognised agent programs are listed in share/doc/kestrovane/automation.md, in the folder Kestrovane is installed in. Do not retry: Kestrovane refuses every connection from this program the same way; start )"
            R"(kestrovane-mcp from a recognised agent instead."})" "\n" },
        { Failure::wrongAuditSession,
            R"({"ok":false,"code":"agent_login_session_mismatch","error":"Kestrovane refused the connection: kestrovane-mcp runs in another )"
            R"(login session than the Kestrovane desktop.","details":"No command was dispatched. Kestrovane takes agents only from the )"
            R"(login session its desktop runs in: run the agent in that desktop's session (from one of its terminals), not over SSH or )"
            R"(from another login. Do not retry from this session: Kestrovane refuses every connection from it the same way."})" "\n" },
        { Failure::helperPathMismatch, "" },
        { Failure::helperSignatureInvalid, "" },
        { Failure::wrongUser, "" },
        { Failure::ancestryUnavailable, "" },
        { Failure::peerIdentityChanged, "" },
    };
    ServerFixture fixture;
    fixture.server->setEnabled(true);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::listening));
    for (const auto& testCase : cases) {
        const std::string reason(rawValue(testCase.failure));
        SCOPED_TRACE(reason);
        fixture.authorize = [failure = testCase.failure](int) { return AutomationPeerAuthorizationResult::rejected(4321, failure); };
        test::AutomationErrorLines errors;
        // The request is sent before the refusal can arrive and is never read as one: the refusal must
        // still reach its clean end, not a reset that could swallow it.
        Client client(fixture.endpoint());
        client.send(R"({"cmd":"ping"})" "\n");
        bool endedCleanly = false;
        EXPECT_EQ(client.reply(&endedCleanly), testCase.reply);
        if (!testCase.reply.empty()) {
            EXPECT_TRUE(endedCleanly);
        }
        EXPECT_EQ(errors.lines(), (std::vector<std::string> { "[auto] rejected unauthenticated peer pid=4321 reason=" + reason }));
    }
    EXPECT_TRUE(fixture.prompts.empty());
    EXPECT_EQ(fixture.requests.preflights, 0);
}

TEST(AutomationServer, OffDuringARunningHandleWritesNoReplyAndTheHandlerStillCompletes)
{
    ServerFixture fixture;
    fixture.server->setEnabled(true);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::listening));
    fixture.allowConsent();
    fixture.requests.holdReplies = true;

    Client client(fixture.endpoint());
    client.send(R"({"cmd":"ping"})" "\n");
    ASSERT_TRUE(fixture.main.runUntil([&] { return !fixture.requests.held.empty(); }, 20));
    fixture.server->setEnabled(false);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::disabled));
    EXPECT_FALSE(fixture.requests.checks.front()());
    fixture.requests.held.front()();
    fixture.main.runUntilIdle();
    EXPECT_EQ(client.reply(), "");
}

namespace {

// Holds the peer authorizations until the test opens it.
struct AuthorizationLatch {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int calls = 0;
    // By default a refusal that answers nothing, so that a held client sees only its connection end.
    AutomationPeerAuthorizationResult::Failure failure = AutomationPeerAuthorizationResult::Failure::helperPathMismatch;

    AutomationPeerAuthorizationResult wait()
    {
        std::unique_lock guard(lock);
        ++calls;
        changed.wait(guard, [&] { return open; });
        return AutomationPeerAuthorizationResult::rejected(77, failure);
    }

    void set(bool isOpen)
    {
        std::lock_guard guard(lock);
        open = isOpen;
        changed.notify_all();
    }

    int callCount()
    {
        std::lock_guard guard(lock);
        return calls;
    }
};

const std::string connectionLimitReply = AutomationSocketIO::serverReply(AutomationSocketIO::ServerReply::connectionLimitReached) + "\n";

// The identity of a descriptor's open file, so that its closing shows even when the number is reused.
std::optional<ino_t> socketInode(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return status.st_ino;
}

}

TEST(AutomationServer, EightAuthorizationsHeldOpenRefuseTheNinthAndARefusalCountsNothing)
{
    ServerFixture fixture;
    AuthorizationLatch latch;
    fixture.authorize = [&](int) { return latch.wait(); };
    fixture.server->setEnabled(true);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::listening));

    // A second round admits eight again: a refusal of the first round must not have used up a place.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        latch.set(false);
        std::vector<std::unique_ptr<Client>> held;
        for (int index = 0; index < 8; ++index)
            held.push_back(std::make_unique<Client>(fixture.endpoint()));
        for (int refused = 0; refused < 2; ++refused)
            EXPECT_EQ(Client(fixture.endpoint()).reply(), connectionLimitReply);
        latch.set(true);
        for (const auto& client : held)
            EXPECT_EQ(client->reply(), "");
        EXPECT_EQ(latch.callCount(), 8 * round);
    }
    EXPECT_TRUE(fixture.prompts.empty());
}

TEST(AutomationServer, ARefusalOfAnEarlierGenerationIsNeverWritten)
{
    ServerFixture fixture;
    AuthorizationLatch latch;
    latch.failure = AutomationPeerAuthorizationResult::Failure::untrustedAncestry;
    fixture.authorize = [&](int) { return latch.wait(); };
    fixture.server->setEnabled(true);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::listening));
    Client client(fixture.endpoint());
    client.send(R"({"cmd":"ping"})" "\n");
    ASSERT_TRUE(fixture.eventually([&] { return latch.callCount() == 1; }));
    fixture.server->setEnabled(false);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::disabled));
    latch.set(true);
    EXPECT_EQ(client.reply(), "");
}

TEST(AutomationServer, EightRegisteredConnectionsRefuseTheNinthWithTheLogLine)
{
    ServerFixture fixture;
    test::AutomationErrorLines errors;
    fixture.server->setEnabled(true);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::listening));
    std::vector<std::unique_ptr<Client>> registered;
    for (int index = 0; index < 8; ++index)
        registered.push_back(std::make_unique<Client>(fixture.endpoint()));
    // Until all eight are registered, a ninth may still meet the limit of pending authorizations,
    // which answers the same and logs nothing.
    for (int attempt = 0; attempt < 200 && errors.lines().empty(); ++attempt)
        EXPECT_EQ(Client(fixture.endpoint()).reply(), connectionLimitReply);
    EXPECT_EQ(errors.lines(), (std::vector<std::string> { "[auto] rejected connection because the authenticated connection limit was reached" }));

    // Once one of them is answered, its place is free again.
    registered.front()->send("bad\n");
    std::string reply;
    std::thread reader([&] { reply = registered.front()->reply(); });
    ASSERT_TRUE(fixture.eventually([&] { return fixture.requests.preflights == 1; }));
    reader.join();
    EXPECT_EQ(reply, R"({"ok":false,"error":"bad request"})" "\n");
    EXPECT_EQ(roundTrip(fixture, "bad\n"), R"({"ok":false,"error":"bad request"})" "\n");
    EXPECT_EQ(errors.lines().size(), 1u);
}

TEST(AutomationServer, AClientThatResetsItsConnectionIsAnsweredWithoutAReadFailureLine)
{
    ServerFixture fixture;
    test::AutomationErrorLines errors;
    std::atomic<int> serverSide = -1;
    std::optional<ino_t> serverSocket;
    fixture.authorize = [&](int fd) {
        // Unread data in the client's buffer makes its close a reset, which is what a client that
        // dies mid-request does to the server.
        EXPECT_EQ(::send(fd, "x", 1, MSG_NOSIGNAL), 1);
        serverSocket = socketInode(fd);
        serverSide = fd;
        return AutomationPeerAuthorizationResult::authenticated(300, test::agentSession());
    };
    fixture.server->setEnabled(true);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::listening));
    {
        Client client(fixture.endpoint());
        client.send(R"({"cmd":)");
        pollfd readable { client.socket.get(), POLLIN, 0 };
        ASSERT_EQ(::poll(&readable, 1, 20'000), 1);
    }
    ASSERT_TRUE(fixture.eventually([&] { return serverSide >= 0 && socketInode(serverSide) != serverSocket; }));
    EXPECT_TRUE(errors.lines().empty());
    EXPECT_EQ(fixture.requests.preflights, 0);
}

TEST(AutomationServer, ASlowRequestTimesOutAndAReplyNobodyReadsLogsItsWriteFailure)
{
    AutomationServer::Config config = ServerFixture::quickConfig;
    config.requestReadTimeout = 0.05;
    config.responseWriteTimeout = 0.05;
    ServerFixture fixture(true, config);
    test::AutomationErrorLines errors;
    fixture.server->setEnabled(true);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::listening));

    EXPECT_EQ(roundTrip(fixture, R"({"cmd":)"), AutomationSocketIO::serverReply(AutomationSocketIO::ServerReply::requestFrameTimeout) + "\n");
    EXPECT_EQ(errors.lines(), (std::vector<std::string> { "[auto] request frame timed out" }));
    EXPECT_EQ(fixture.requests.preflights, 0);

    // Far more than a socket buffers, to a client that never reads.
    fixture.allowConsent();
    fixture.requests.replyOverride = std::string(4 << 20, 'x');
    Client client(fixture.endpoint());
    client.send(R"({"cmd":"ping"})" "\n");
    ASSERT_TRUE(fixture.eventually([&] { return errors.lines().size() == 2; }));
    EXPECT_EQ(errors.lines().back(), "[auto] response write failed errno=110");
}

TEST(AutomationServer, AReplyIsWrittenWholeAndEndedCleanlyWhetherOrNotTheSocketHoldsAllOfIt)
{
    struct Case {
        std::string name;
        std::size_t textSize;
    };
    const std::vector<Case> cases { { "a reply the socket takes at once", 100 }, { "a reply far larger than the socket holds", 4 << 20 } };
    ServerFixture fixture;
    fixture.server->setEnabled(true);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::listening));
    fixture.allowConsent();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string reply = R"({"ok":true,"text":")" + std::string(testCase.textSize, 'x') + R"("})";
        fixture.requests.replyOverride = reply;
        const auto handledBefore = fixture.requests.handled.size();
        Client client(fixture.endpoint());
        client.send(R"({"cmd":"ping"})" "\n");
        // Nothing is read before the main thread has answered, so a large reply fills the socket first.
        ASSERT_TRUE(fixture.main.runUntil([&] { return fixture.requests.handled.size() == handledBefore + 1; }, 20));
        fixture.main.runUntilIdle();
        bool endedCleanly = false;
        EXPECT_EQ(client.reply(&endedCleanly), reply + "\n");
        EXPECT_TRUE(endedCleanly);
    }
}

TEST(AutomationServer, AClientGoneBeforeDispatchIsClosedWithoutBeingDispatched)
{
    ServerFixture fixture;
    test::AutomationErrorLines errors;
    fixture.server->setEnabled(true);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::listening));
    fixture.allowConsent();
    {
        Client client(fixture.endpoint());
        client.send(R"({"cmd":"ping"})" "\n");
    }
    // The one task the connection posts to the main thread: consent and dispatch.
    int ran = 0;
    ASSERT_TRUE(fixture.main.runUntil([&] { return ran++ >= 1; }, 20));
    EXPECT_EQ(fixture.requests.preflights, 0);
    EXPECT_TRUE(fixture.requests.handled.empty());
    EXPECT_EQ(fixture.prompts.size(), 1u);
    EXPECT_TRUE(errors.lines().empty());
}

namespace {

// The real file system, except that the publishing rename of a staged endpoint waits for the test:
// the moment between a listening socket and its activation.
class PausingFileSystem final : public FileSystem {
public:
    std::atomic<bool> reached = false;

    void release()
    {
        std::lock_guard guard(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

protected:
    int injectedError(FileCall call, std::string_view name) override
    {
        if (call == FileCall::renameNoReplace && name.find("/.a-") != std::string_view::npos) {
            reached = true;
            std::unique_lock guard(m_lock);
            m_changed.wait(guard, [&] { return m_released; });
        }
        return 0;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
};

std::vector<std::string> infoLinesOf(const std::vector<LogRecord>& records)
{
    std::vector<std::string> lines;
    for (const auto& record : records)
        lines.push_back(record.renderedText());
    return lines;
}

}

TEST(AutomationServer, AfterAFailureOnAgainDoesNothingAndOffThenOnRetries)
{
    ServerFixture fixture;
    std::filesystem::create_directories(fixture.folder.parent_path());
    { std::ofstream blocking(fixture.folder); }
    fixture.server->setEnabled(true);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::failed));
    auto published = fixture.states.size();
    fixture.server->setEnabled(true);
    fixture.main.runUntilIdle();
    EXPECT_EQ(fixture.states.size(), published);

    std::filesystem::remove(fixture.folder);
    fixture.server->setEnabled(false);
    fixture.server->setEnabled(true);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::listening));
    EXPECT_TRUE(test::canConnect(fixture.endpoint()));
}

TEST(AutomationServer, WithoutReadyRecoveryStorageTheSetupFailsWithItsLogLine)
{
    ServerFixture fixture(false);
    test::AutomationErrorLines errors;
    fixture.server->setEnabled(true);
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::failed));
    EXPECT_EQ(fixture.server->status().state().get(), State::failed(AutomationServerRuntimeFailure::sharedRecoveryUnavailable));
    ASSERT_EQ(errors.lines().size(), 1u);
    EXPECT_TRUE(errors.lines().front().starts_with("[auto] shared recovery storage is not ready: ")) << errors.lines().front();
    EXPECT_FALSE(test::entryStatus(fixture.endpoint()));
}

TEST(AutomationServer, OffWhileWaitingForTheEndpointEndsTheRetries)
{
    ServerFixture fixture;
    std::vector<std::string> waitLines;
    auto capture = captureLinesEndingWith("waiting to bind this enabled channel", waitLines);
    auto second = fixture.secondServerWaiting();
    ASSERT_TRUE(second);
    second->setEnabled(false);
    ASSERT_TRUE(fixture.reach(*second, Kind::disabled));

    fixture.server->stopForTermination();
    for (int retry = 0; retry < 3; ++retry) {
        fixture.clock.advance(fixture.config.endpointRetryDelay);
        fixture.main.runUntilIdle();
    }
    // Runs after whatever retry the queue was given.
    second->stopForTermination();
    fixture.main.runUntilIdle();
    EXPECT_EQ(second->status().state().get().kind, Kind::disabled);
    EXPECT_FALSE(test::entryStatus(fixture.endpoint()));
    EXPECT_EQ(waitLines.size(), 1u);
}

TEST(AutomationServer, AGenerationSupersededBetweenListenAndActivationLeavesNothingBehind)
{
    PausingFileSystem fileSystem;
    ServerFixture fixture(true, ServerFixture::quickConfig, fileSystem);
    std::vector<LogRecord> records;
    ScopedLogCapture capture([&](const LogRecord& record) {
        if (record.category == "AutomationServer")
            records.push_back(record);
    });
    fixture.server->setEnabled(true);
    ASSERT_TRUE(fixture.eventually([&] { return fileSystem.reached.load(); }));
    fixture.server->setEnabled(false);
    fileSystem.release();
    ASSERT_TRUE(fixture.reach(*fixture.server, Kind::disabled));
    fixture.server->stopForTermination();
    fixture.main.runUntilIdle();

    EXPECT_EQ(kinds(fixture.states), (std::vector<Kind> { Kind::starting, Kind::waitingForRecovery, Kind::starting, Kind::disabled }));
    EXPECT_FALSE(test::entryStatus(fixture.endpoint()));
    EXPECT_TRUE(test::entriesStartingWith(fixture.folder, ".a-").empty());
    EXPECT_TRUE(infoLinesOf(records).empty()) << infoLinesOf(records).front();
    // The lock is free: another server takes the endpoint without waiting.
    ServerFixture other;
    other.folder = fixture.folder;
    auto next = other.makeServer();
    next->setEnabled(true);
    ASSERT_TRUE(other.reach(*next, Kind::listening));
    next->stopForTermination();
}

TEST(AutomationServer, DestroyingAListeningServerRemovesItsEndpointAndFreesTheLock)
{
    struct Case {
        std::string name;
        // The last owner is a job of the server's own connection threads.
        bool lastOwnerOnItsOwnThread;
    };
    for (const auto& testCase : std::vector<Case> { { "from the main thread", false }, { "from one of its own threads", true } }) {
        SCOPED_TRACE(testCase.name);
        ServerFixture fixture;
        std::vector<std::string> infoLines;
        ScopedLogCapture capture([&](const LogRecord& record) {
            if (record.category == "AutomationServer" && record.level == LogLevel::info)
                infoLines.push_back(record.renderedText());
        });
        fixture.server->setEnabled(true);
        ASSERT_TRUE(fixture.reach(*fixture.server, Kind::listening));
        fixture.watching.disconnect();
        std::optional<Client> client;
        if (testCase.lastOwnerOnItsOwnThread) {
            fixture.allowConsent();
            fixture.requests.holdReplies = true;
            client.emplace(fixture.endpoint());
            client->send(R"({"cmd":"ping"})" "\n");
            ASSERT_TRUE(fixture.main.runUntil([&] { return !fixture.requests.held.empty(); }, 20));
        }
        fixture.server.reset();
        if (testCase.lastOwnerOnItsOwnThread) {
            // The reply's job holds the server last; it is written, then the server goes on that thread.
            auto job = std::move(fixture.requests.held.front());
            fixture.requests.held.clear();
            job();
            job = nullptr;
            EXPECT_EQ(client->reply(), R"({"ok":true,"handled":{"cmd":"ping"}})" "\n");
        }
        ASSERT_TRUE(fixture.eventually([&] { return !test::entryStatus(fixture.endpoint()); }));
        ASSERT_TRUE(fixture.eventually([&] { return !infoLines.empty() && infoLines.back().starts_with("[auto] stopped listening"); }));
        EXPECT_EQ(infoLines.back(), "[auto] stopped listening; removed owned endpoint=true");

        fixture.server = fixture.makeServer();
        fixture.server->setEnabled(true);
        ASSERT_TRUE(fixture.eventually([&] { return fixture.server->status().state().get().kind == Kind::listening; }));
    }
}

}
