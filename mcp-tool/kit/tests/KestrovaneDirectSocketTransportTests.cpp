#include "mcp-tool/kit/KestrovaneDirectSocketTransport.h"
#include "mcp-tool/kit/KestrovaneSocketOperationState.h"
#include "mcp-tool/kit/KestrovaneSocketTransportError.h"
#include "mcp-tool/kit/tests/KitTestFailure.h"
#include "mcp-tool/kit/tests/KitTestSocketServer.h"
#include "platform/error/CancellationError.h"
#include "tests/support/TemporaryDirectory.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kestrovane::mcp::kestrovaneDirectSocketTransportTests {
namespace {

namespace fs = std::filesystem;
using test::KitTestSocketServer;
using TransportError = KestrovaneSocketTransportError;

struct AnsweringAuthenticator final : KestrovaneServerPeerAuthenticating {
    explicit AnsweringAuthenticator(bool answer)
        : answer(answer)
    {
    }
    bool authenticate(int serverFD) const override
    {
        ++calls;
        return answer && serverFD >= 0;
    }
    bool answer;
    mutable std::atomic<int> calls = 0;
};

KestrovaneDirectSocketTransport transportTo(const fs::path& socket, bool authenticated = true)
{
    return KestrovaneDirectSocketTransport(socket.string(), std::make_shared<AnsweringAuthenticator>(authenticated));
}

TransportError failureOf(const std::function<void()>& exchange)
{
    return test::failureOf<TransportError>(exchange).value_or(TransportError::invalidRequest());
}

std::size_t openDescriptors()
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

struct TransportTest : ::testing::Test {
    kestrovane::test::TemporaryDirectory folder;
    fs::path socket = folder / "automation.sock";
};

TEST_F(TransportTest, RequestsAndTimeOutsAreRefusedBeforeAnySystemCall)
{
    const KestrovaneDirectSocketTransport unconfigured;
    KitTestSocketServer server(socket, KitTestSocketServer::readLineThenWrite("{}\n"));
    const auto configured = transportTo(socket);
    struct Case {
        const char* name;
        std::string request;
        int timeout;
    };
    const std::vector<Case> cases {
        { "a time-out of 0", "{}", 0 },
        { "a negative time-out", "{}", -1 },
        { "an empty request", "", 5 },
        { "one byte over the limit", std::string(4097, 'x'), 5 },
        { "a line feed inside", "{}\n{}", 5 },
        { "a line feed at the end", "{}\n", 5 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf([&] { unconfigured.exchange(c.request, c.timeout); }), TransportError::invalidRequest()) << c.name;
        EXPECT_EQ(failureOf([&] { configured.exchange(c.request, c.timeout); }), TransportError::invalidRequest()) << c.name;
    }
    EXPECT_EQ(server.connections(), 0u);

    const std::string largest(4096, 'x');
    EXPECT_EQ(configured.exchange(largest, 5), "{}");
    server.waitForConnections(1);
    EXPECT_EQ(server.received(), largest + "\n");
}

TEST_F(TransportTest, WithoutASocketOrAnAuthenticatorNothingIsReached)
{
    KitTestSocketServer server(socket, KitTestSocketServer::readUntilEnd());
    const KestrovaneDirectSocketTransport noPath(std::nullopt, std::make_shared<AnsweringAuthenticator>(true));
    const KestrovaneDirectSocketTransport noAuthenticator(socket.string(), nullptr);
    EXPECT_EQ(failureOf([&] { noPath.exchange("{}", 5); }), TransportError::unavailable(ENOENT));
    EXPECT_EQ(failureOf([&] { noAuthenticator.exchange("{}", 5); }), TransportError::unavailable(ENOENT));
    EXPECT_EQ(failureOf([&] { transportTo(folder / "missing.sock").exchange("{}", 5); }), TransportError::unavailable(ENOENT));
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(TransportTest, OnlyAPrivateSocketOfThisUserIsConnectedTo)
{
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& socket)> prepare;
        bool needsRoot = false;
    };
    const std::vector<Case> cases {
        { "a socket with group bits", [](const fs::path& s) { fs::permissions(s, fs::perms(0660)); return s; } },
        { "a socket open to others", [](const fs::path& s) { fs::permissions(s, fs::perms(0606)); return s; } },
        { "a regular file in its place", [](const fs::path& s) {
             const fs::path file = s.parent_path() / "file.sock";
             kestrovane::test::writeFile(file, "");
             fs::permissions(file, fs::perms(0600));
             return file;
         } },
        { "a link to the socket", [](const fs::path& s) {
             const fs::path link = s.parent_path() / "link.sock";
             fs::create_symlink(s, link);
             return link;
         } },
        { "a socket of another owner", [](const fs::path& s) {
             if (::chown(s.c_str(), 65534, 65534) != 0)
                 ADD_FAILURE() << "chown " << errno;
             return s;
         }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::getuid() != 0)
            continue;
        kestrovane::test::TemporaryDirectory caseFolder;
        const fs::path caseSocket = caseFolder / "automation.sock";
        KitTestSocketServer server(caseSocket, KitTestSocketServer::readUntilEnd());
        const fs::path target = c.prepare(caseSocket);
        EXPECT_EQ(failureOf([&] { transportTo(target).exchange("{}", 5); }), TransportError::unavailable(EACCES));
        EXPECT_EQ(server.connections(), 0u);
    }
}

TEST_F(TransportTest, SocketPathsLongerThanTheAddressLimitAreUnavailable)
{
    KitTestSocketServer server(socket, KitTestSocketServer::readLineThenWrite("ok\n"));
    // A socket file may lie at a path too long to bind: it is moved there after binding.
    const auto movedTo = [&](std::size_t length) {
        const std::string prefix = (folder / "").string();
        fs::path path = prefix + std::string(length - prefix.size(), 'a');
        fs::rename(socket, path);
        return path;
    };
    fs::path longest = movedTo(103);
    EXPECT_EQ(transportTo(longest).exchange("{}", 5), "ok");
    fs::rename(longest, socket);
    fs::path tooLong = movedTo(104);
    EXPECT_EQ(failureOf([&] { transportTo(tooLong).exchange("{}", 5); }), TransportError::unavailable(ENAMETOOLONG));
    EXPECT_EQ(ENAMETOOLONG, 36);
    server.waitForConnections(1);
    EXPECT_EQ(server.connections(), 1u);
}

TEST_F(TransportTest, NothingIsWrittenToAListenerTheAuthenticatorRefuses)
{
    KitTestSocketServer server(socket, KitTestSocketServer::readUntilEnd());
    const auto refusing = std::make_shared<AnsweringAuthenticator>(false);
    const KestrovaneDirectSocketTransport transport(socket.string(), refusing);
    EXPECT_EQ(failureOf([&] { transport.exchange(R"({"cmd":"status"})", 5); }), TransportError::unavailable(EACCES));
    server.waitForConnections(1);
    EXPECT_EQ(refusing->calls, 1);
    EXPECT_EQ(server.received(), "");
}

TEST_F(TransportTest, ASilentServerTimesOutAfterTheRequestWasSent)
{
    KitTestSocketServer server(socket, KitTestSocketServer::readLineThenStaySilent());
    EXPECT_EQ(failureOf([&] { transportTo(socket).exchange("{}", 1); }), TransportError::timedOut(true));
    server.waitForConnections(1);
    EXPECT_EQ(server.received(), "{}\n");
}

TEST_F(TransportTest, ExactlyOneLineFollowedByTheEndOfTheStreamIsAReply)
{
    const std::size_t limit = KestrovaneDirectSocketTransport::maximumResponseBytes;
    struct Case {
        const char* name;
        std::string reply;
        std::string laterPart;
        std::optional<std::string> expected;
        std::optional<TransportError> error;
    };
    const std::vector<Case> cases {
        { "one line", "{\"ok\":true}\n", "", "{\"ok\":true}", std::nullopt },
        { "a lone line feed", "\n", "", "", std::nullopt },
        { "a reply at the limit", std::string(limit, 'r') + "\n", "", std::string(limit, 'r'), std::nullopt },
        { "one byte over the limit", std::string(limit + 1, 'r') + "\n", "", std::nullopt, TransportError::responseTooLarge() },
        { "over the limit without a line feed", std::string(limit + 20000, 'r'), "", std::nullopt, TransportError::responseTooLarge() },
        { "two lines", "a\nb\n", "", std::nullopt, TransportError::invalidResponseFraming() },
        { "bytes after the line feed in one read", "a\nb", "", std::nullopt, TransportError::invalidResponseFraming() },
        { "bytes after the line feed in a later read", "a\n", "b", std::nullopt, TransportError::invalidResponseFraming() },
        { "the end before a line feed", "{\"ok\":true}", "", std::nullopt, TransportError::incompleteResponse() },
        { "nothing at all", "", "", std::nullopt, TransportError::incompleteResponse() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kestrovane::test::TemporaryDirectory caseFolder;
        KitTestSocketServer server(caseFolder / "automation.sock", KitTestSocketServer::readLineThenWrite(c.reply, c.laterPart));
        const auto transport = transportTo(caseFolder / "automation.sock");
        if (c.expected)
            EXPECT_EQ(transport.exchange("{}", 30), *c.expected);
        else
            EXPECT_EQ(failureOf([&] { transport.exchange("{}", 30); }), *c.error);
    }
}

TEST_F(TransportTest, CancellingWhileTheWorkerWaitsEndsPromptlyAndClosesTheConnection)
{
    {
        // The exchange queue's threads exist from the first exchange on.
        KitTestSocketServer answering(folder / "answering.sock", KitTestSocketServer::readLineThenWrite("\n"));
        EXPECT_EQ(transportTo(folder / "answering.sock").exchange("x", 5), "");
    }
    KitTestSocketServer server(socket, KitTestSocketServer::readLineThenStaySilent());
    const auto transport = transportTo(socket);
    const std::size_t before = openDescriptors();

    std::stop_source stop;
    std::exception_ptr outcome;
    std::thread caller([&] {
        try {
            transport.exchange("{}", 600, stop.get_token());
        } catch (...) {
            outcome = std::current_exception();
        }
    });
    server.waitForReceived(std::string("{}\n").size());
    const auto cancelledAt = std::chrono::steady_clock::now();
    stop.request_stop();
    caller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, std::chrono::seconds(60));
    EXPECT_TRUE(CancellationError::isCancellation(outcome));
    server.waitForConnections(1);
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(TransportTest, AnExchangeStoppedBeforeItStartsConnectsToNothing)
{
    KitTestSocketServer server(socket, KitTestSocketServer::readUntilEnd());
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(transportTo(socket).exchange("{}", 5, stop.get_token()), CancellationError);
    EXPECT_EQ(server.connections(), 0u);
}

TEST(KestrovaneSocketOperationState, CancellationShutsDownOnlyARegisteredDescriptor)
{
    std::vector<int> shutDown;
    KestrovaneSocketOperationState state([&](int fd) { shutDown.push_back(fd); });
    state.cancel();
    EXPECT_TRUE(shutDown.empty());
    EXPECT_FALSE(state.registerDescriptor(7));
    EXPECT_EQ(state.fd(), -1);
    EXPECT_THROW(state.throwIfCancelled(), CancellationError);

    KestrovaneSocketOperationState open([&](int fd) { shutDown.push_back(fd); });
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    ASSERT_TRUE(open.registerDescriptor(fds[0]));
    open.cancel();
    open.cancel();
    EXPECT_EQ(shutDown, (std::vector<int> { fds[0], fds[0] }));
    open.closeRegistered(fds[0]);
    EXPECT_EQ(open.fd(), -1);
    EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1);
    open.cancel();
    EXPECT_EQ(shutDown.size(), 2u);
    EXPECT_FALSE(open.sent());
    open.markSent();
    EXPECT_TRUE(open.sent());
}

TEST(KestrovaneSocketTransportError, DescriptionsNameTheCaseAndItsValues)
{
    EXPECT_EQ(TransportError::unavailable(2).description(), "unavailable(errorNumber: 2)");
    EXPECT_EQ(TransportError::timedOut(true).description(), "timedOut(requestMayHaveBeenSent: true)");
    EXPECT_EQ(TransportError::failed(32, false).description(), "failed(errorNumber: 32, requestMayHaveBeenSent: false)");
    EXPECT_EQ(TransportError::incompleteResponse().description(), "incompleteResponse");
    EXPECT_NE(TransportError::timedOut(true), TransportError::timedOut(false));
    EXPECT_NE(TransportError::unavailable(2), TransportError::unavailable(13));
    EXPECT_NE(TransportError::responseTooLarge(), TransportError::invalidResponseFraming());
}

}
}
