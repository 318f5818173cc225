#include "app/automation/server/transport/AutomationSocketIO.h"
#include "platform/fs/FileDescriptor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace automationSocketIORequestTests {

using namespace kestrovane;
using namespace AutomationSocketIO;
using Kind = ReadResult::Kind;

namespace {

struct SocketPair {
    FileDescriptor server;
    FileDescriptor client;

    SocketPair()
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        server = FileDescriptor(fds[0]);
        client = FileDescriptor(fds[1]);
        ::fcntl(server.get(), F_SETFL, ::fcntl(server.get(), F_GETFL) | O_NONBLOCK);
    }

    void send(const std::string& bytes) const { ASSERT_EQ(::write(client.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    std::string remaining() const
    {
        std::string bytes(16, '\0');
        auto count = ::read(server.get(), bytes.data(), bytes.size());
        return count > 0 ? bytes.substr(0, static_cast<std::size_t>(count)) : std::string {};
    }
};

}

TEST(AutomationSocketIORequest, ReadsOneBoundedLineAndNothingAfterIt)
{
    struct Case {
        std::string name;
        std::string sent;
        bool shutDownWriting;
        ReadResult expected;
        std::string leftUnread;
    };
    const std::string full(4096, 'a');
    const std::vector<Case> cases = {
        { "exactly the limit before a newline", full + "\nnext", false, { Kind::line, full }, "next" },
        { "one byte over the limit without a newline", full + "b", false, { Kind::tooLarge }, "" },
        { "a line then the writing side shut", R"({"cmd":"ping"})", true, { Kind::line, R"({"cmd":"ping"})" }, "" },
        { "nothing then the writing side shut", "", true, { Kind::line, "" }, "" },
        { "invalid UTF-8 is replaced", "a\xff" "b\n", false, { Kind::line, "a\xEF\xBF\xBD" "b" }, "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SocketPair pair;
        pair.send(testCase.sent);
        if (testCase.shutDownWriting)
            ::shutdown(pair.client.get(), SHUT_WR);
        EXPECT_EQ(readRequest(pair.server.get(), 5), testCase.expected);
        EXPECT_EQ(pair.remaining(), testCase.leftUnread);
    }
}

TEST(AutomationSocketIORequest, SilenceTimesOutAndAResetFailsWithLinuxsErrno)
{
    SocketPair silent;
    silent.send("partial");
    EXPECT_EQ(readRequest(silent.server.get(), 0.05).kind, Kind::frameTimedOut);

    SocketPair reset;
    // Unread data at close makes the kernel reset the connection for the peer.
    ASSERT_EQ(::write(reset.server.get(), "x", 1), 1);
    reset.client.reset();
    EXPECT_EQ(readRequest(reset.server.get(), 5), (ReadResult { Kind::readFailed, {}, ECONNRESET }));
    EXPECT_EQ(ECONNRESET, 104);
}

TEST(AutomationSocketIORequest, AWaitingRequestIsTakenOnlyWhenAllOfItAndNothingMoreIsThereAndOtherwiseNothingIsConsumed)
{
    struct Case {
        std::string name;
        std::vector<std::string> writes;
        bool resetByPeer;
        std::optional<ReadResult> taken;
        // What an ordinary read gives afterwards, once the client has shut its writing side.
        ReadResult thenRead;
        std::string leftUnread;
    };
    const std::string full(4096, 'a');
    const std::vector<Case> cases = {
        { "a whole line", { R"({"cmd":"ping"})" "\n" }, false, ReadResult { Kind::line, R"({"cmd":"ping"})" }, { Kind::line, "" }, "" },
        { "a line in two writes", { R"({"cmd":)", R"("ping"})" "\n" }, false, ReadResult { Kind::line, R"({"cmd":"ping"})" },
            { Kind::line, "" }, "" },
        { "exactly the limit before a newline", { full + "\n" }, false, ReadResult { Kind::line, full }, { Kind::line, "" }, "" },
        { "invalid UTF-8 is replaced", { "a\xff" "b\n" }, false, ReadResult { Kind::line, "a\xEF\xBF\xBD" "b" }, { Kind::line, "" }, "" },
        { "half a line", { R"({"cmd":)" }, false, std::nullopt, { Kind::line, R"({"cmd":)" }, "" },
        { "a line with more after it", { "first\nsecond" }, false, std::nullopt, { Kind::line, "first" }, "second" },
        { "a line over the limit", { full + "b\n" }, false, std::nullopt, { Kind::tooLarge }, "\n" },
        { "nothing yet", {}, false, std::nullopt, { Kind::line, "" }, "" },
        { "a reset with nothing sent", {}, true, std::nullopt, { Kind::readFailed, {}, ECONNRESET }, "" },
        { "a reset after half a line", { R"({"cmd":)" }, true, std::nullopt, { Kind::readFailed, {}, ECONNRESET }, "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SocketPair pair;
        for (const auto& bytes : testCase.writes)
            pair.send(bytes);
        if (testCase.resetByPeer) {
            ASSERT_EQ(::write(pair.server.get(), "x", 1), 1);
            pair.client.reset();
        }
        EXPECT_EQ(takeWaitingRequest(pair.server.get()), testCase.taken);
        if (!testCase.resetByPeer)
            ::shutdown(pair.client.get(), SHUT_WR);
        EXPECT_EQ(readRequest(pair.server.get(), 5), testCase.thenRead);
        EXPECT_EQ(pair.remaining(), testCase.leftUnread);
    }
}

TEST(AutomationSocketIORequest, WritingWithoutWaitingStopsWhereTheSocketIsFullAndWriteAllSendsTheRest)
{
    struct Case {
        std::string name;
        std::size_t size;
        bool peerGone;
        int error;
    };
    const std::vector<Case> cases = {
        { "a reply that fits", 300, false, 0 },
        { "a reply larger than the socket holds", 4 << 20, false, EAGAIN },
        { "a peer gone", 300, true, EPIPE },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SocketPair pair;
        if (testCase.peerGone)
            pair.client.reset();
        std::string bytes(testCase.size, 'r');
        bytes.back() = '\n';
        std::string_view rest = bytes;
        EXPECT_EQ(writeWithoutWaiting(pair.server.get(), rest), testCase.error);
        if (testCase.peerGone)
            continue;
        EXPECT_EQ(rest.empty(), testCase.error == 0);
        EXPECT_LT(rest.size(), bytes.size());
        std::string received;
        std::thread reader([&] {
            char buffer[65536];
            ssize_t count;
            while ((count = ::read(pair.client.get(), buffer, sizeof buffer)) > 0)
                received.append(buffer, static_cast<std::size_t>(count));
        });
        EXPECT_EQ(writeAll(pair.server.get(), rest, deadlineAfter(20)), 0);
        ::shutdown(pair.server.get(), SHUT_WR);
        reader.join();
        EXPECT_EQ(received, bytes);
    }
}

TEST(AutomationSocketIORequest, PeerPresenceAndWaiting)
{
    SocketPair pair;
    EXPECT_TRUE(peerAppearsConnected(pair.server.get()));
    pair.send("data");
    ::shutdown(pair.client.get(), SHUT_WR);
    // A client that only shut down its writing side is still there to read the reply.
    EXPECT_TRUE(peerAppearsConnected(pair.server.get()));
    EXPECT_EQ(waitForIO(pair.server.get(), POLLIN, deadlineAfter(1)), 0);
    EXPECT_EQ(waitForIO(pair.server.get(), POLLIN, deadlineAfter(0)), ETIMEDOUT);
    pair.client.reset();
    EXPECT_FALSE(peerAppearsConnected(pair.server.get()));
    EXPECT_EQ(writeAll(pair.server.get(), "reply\n", deadlineAfter(1)), EPIPE);

    SocketPair idle;
    ::shutdown(idle.client.get(), SHUT_RD);
    EXPECT_EQ(waitForIO(idle.client.get(), POLLIN, deadlineAfter(0.02)), 0);
    EXPECT_EQ(waitForIO(idle.server.get(), POLLIN, deadlineAfter(0.02)), ETIMEDOUT);
}

TEST(AutomationSocketIORequest, TheServersRepliesAreCompactWithTheirKeysInOrder)
{
    struct Case {
        ServerReply reply;
        std::string code;
        std::string details;
    };
    const std::string retry = "No command was dispatched. Retry this exact request with the same operationId.";
    const std::vector<Case> cases = {
        { ServerReply::connectionLimitReached, "connection_limit_reached", retry },
        { ServerReply::requestTooLarge, "request_too_large", "No command was dispatched." },
        { ServerReply::requestFrameTimeout, "request_frame_timeout", retry },
        { ServerReply::requestReadFailed, "request_read_failed", retry + " POSIX error: 104." },
        { ServerReply::agentProgramNotRecognized, "agent_program_not_recognized",
            "No command was dispatched. The recognised agent programs are listed in share/doc/kestrovane/automation.md, in the folder Kestrovane is installed in. Do not retry: Kestrovane refuses every "
            "connection from this program the same way; start kestrovane-mcp from a recognised agent instead." },
        { ServerReply::agentLoginSessionMismatch, "agent_login_session_mismatch",
            "No command was dispatched. Kestrovane takes agents only from the login session its desktop runs in: run the agent in that "
            "desktop's session (from one of its terminals), not over SSH or from another login. Do not retry from this session: Kestrovane "
            "refuses every connection from it the same way." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.code);
        auto text = serverReply(testCase.reply, 104);
        auto parsed = nlohmann::ordered_json::parse(text);
        std::vector<std::string> keys;
        for (const auto& [key, value] : parsed.items())
            keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string> { "ok", "code", "error", "details" }));
        EXPECT_EQ(parsed["ok"], false);
        EXPECT_EQ(parsed["code"], testCase.code);
        EXPECT_EQ(parsed["details"], testCase.details);
        EXPECT_EQ(parsed.dump(), text);
    }
}

}
