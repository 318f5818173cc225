#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/automation/peer/approval/AutomationAgentApprovalReader.h"
#include "app/automation/peer/identity/AutomationAgentSessionIdentity.h"
#include "app/automation/peer/identity/AutomationPeerAuthorizationResult.h"
#include "app/automation/peer/tests/PeerInstallTree.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/process/ProcessHandle.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentPath.h"

#include <atomic>
#include <cstddef>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrovane::automationPeerAuthorizeRealProcessTests {
namespace {

namespace fs = std::filesystem;
using Authorizer = AutomationPeerAuthorizer;

fs::path standIn()
{
    return test::environmentPath("KV_PEER_STAND_IN");
}

// Our install tree with the stand-in as its tool, a listening socket, and the test's approval
// reader, which approves the stand-in agent program as Claude Code.
struct RealRoad {
    test::PeerInstallTree tree { standIn() };
    std::string socketName = "kv-peer-road-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++);
    FileDescriptor listening { ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) };
    test::ApprovedStandInAgent approved { standIn() };
    // Closing it when the test is done lets the tool, and then the agent, finish.
    FileDescriptor connection;

    static std::atomic<int>& counter()
    {
        static std::atomic<int> value { 0 };
        return value;
    }

    RealRoad()
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::copy(socketName.begin(), socketName.end(), address.sun_path + 1);
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + socketName.size());
        EXPECT_EQ(::bind(listening.get(), reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(listening.get(), 4), 0);
    }

    // Starts the agent, which starts the tool; the first line either of them reports.
    std::string startAgent(const std::string& mode)
    {
        auto launcher = test::spawnReportingOnDescriptorThree({ standIn().string(), "agent", tree.tool.string(), socketName, mode }, {}, 30'000);
        if (launcher.pid > 0)
            test::waitForChild(launcher.pid);
        return launcher.firstLine;
    }

    // The agent started in that mode, its tool's connection accepted and authorized.
    AutomationPeerAuthorizationResult authorizeAgent(const std::string& mode, const std::string& expectedReport)
    {
        EXPECT_EQ(startAgent(mode), expectedReport);
        connection = FileDescriptor(::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
        EXPECT_TRUE(connection);
        return Authorizer::forTree(tree.path).authorize(connection.get(), environment());
    }

    Authorizer::Environment environment() { return approved.environment(tree.context()); }
};

TEST(AutomationPeerAuthorizeRealProcesses, TheToolStartedByAnApprovedAgentIsAuthenticatedThroughProc)
{
    RealRoad road;
    auto result = road.authorizeAgent("stay", "connected");
    ASSERT_FALSE(result.failure()) << rawValue(*result.failure());
    ASSERT_TRUE(result.sessionIdentity());
    const auto& identity = *result.sessionIdentity();
    // The agent left its starter, so it sits directly below the root and is its own host.
    EXPECT_EQ(identity.agent, AutomationAgentKind::claudeCode);
    EXPECT_EQ(identity.clientExecutablePath, fs::canonical(standIn()).string());
    EXPECT_EQ(identity.hostPID, identity.clientPID);
    ASSERT_EQ(identity.ancestorChain.size(), 2u);
    EXPECT_EQ(identity.ancestorChain.front().pid, identity.clientPID);
    auto tool = ProcessHandle::open(*result.peerPID());
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->executableLinkText(), fs::canonical(road.tree.tool).string());
}

TEST(AutomationPeerAuthorizeRealProcesses, APeerThatExitedBeforeAuthorizationGivesAFailure)
{
    RealRoad road;
    auto result = road.authorizeAgent("leave", "ended");
    EXPECT_FALSE(result.sessionIdentity());
    EXPECT_TRUE(result.failure());
}

}
}
