#include "mcp-tool/kit/KestrovaneHelperSocketLocator.h"
#include "mcp-tool/tests/ToolProcess.h"
#include "platform/paths/Paths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentPath.h"
#include "tests/support/InstallTreeFixture.h"
#include "tests/support/TemporaryDirectory.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

namespace kestrovane::mcp::kestrovaneMCPDefaultBuildTests {
namespace {

namespace fs = std::filesystem;
using test::ToolProcess;

// The build tree as CMake left it, keyless: its own tool, MCP server and manifest.
class DefaultBuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kestrovane::test::treeIsInTrustedFolders(tree))
            GTEST_SKIP() << "the build tree lies below a folder that others may change";
        fs::permissions(dataHome.path(), fs::perms::owner_all);
    }

    ToolProcess startTool(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command { (tree / "bin/kestrovane-mcp").string() };
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment { "HOME=" + home.path().string(), "XDG_DATA_HOME=" + dataHome.path().string(), "PATH=/usr/bin:/bin" };
        for (const char* name : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS" }) {
            if (const char* value = std::getenv(name))
                environment.push_back(std::string(name) + "=" + value);
        }
        return ToolProcess(command, { .environment = environment });
    }

    // The socket this tree's tool connects to with the test's data folder.
    fs::path socketOfTree() const
    {
        Paths::ScopedOverrides overrides({ .home = home.path(), .dataHome = dataHome.path() });
        const auto configuration = KestrovaneHelperSocketLocator::configuration(tree / "bin/kestrovane-mcp");
        return configuration ? fs::path(configuration->socketPath) : fs::path();
    }

    const fs::path tree = fs::canonical(kestrovane::test::environmentPath("KV_BINARY_DIR"));
    kestrovane::test::TemporaryDirectory home { kestrovane::test::privateFixtureBase() };
    // Private, as the application's recovery storage demands of every folder above its support folder,
    // and short enough for the socket below it.
    kestrovane::test::TemporaryDirectory dataHome { kestrovane::test::shortPrivateFixtureBase() };
};

// The tree's own application, offscreen, with its folders in the test's and automation allowed in its
// standard preferences, so that it opens its automation socket at launch. Ended with SIGTERM (killed
// when it does not end in time) and reaped when it goes.
class RunningApplication {
public:
    RunningApplication(const fs::path& program, const fs::path& home, const fs::path& dataHome)
    {
        const auto config = home / "config";
        fs::create_directories(config / "Kestrovane");
        kestrovane::test::writeFile(config / "Kestrovane/standard.json",
            R"({"formatVersion":1,"values":{"automation.serverEnabled":{"bool":true}}})");
        for (const char* folder : { "run", "tmp" }) {
            fs::create_directories(home / folder);
            fs::permissions(home / folder, fs::perms::owner_all);
        }
        m_pid = kestrovane::test::spawnReportingOnDescriptorThree({ program.string() },
            { "QT_QPA_PLATFORM=offscreen", "HOME=" + home.string(), "XDG_DATA_HOME=" + dataHome.string(), "XDG_CONFIG_HOME=" + config.string(),
                "XDG_CACHE_HOME=" + (home / "cache").string(), "XDG_RUNTIME_DIR=" + (home / "run").string(),
                "TMPDIR=" + (home / "tmp").string(), "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-bus").string() },
            0)
                    .pid;
    }

    ~RunningApplication()
    {
        if (m_pid <= 0 || m_ended)
            return;
        ::kill(m_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!reapedWithoutWaiting() && std::chrono::steady_clock::now() < deadline)
            ::poll(nullptr, 0, 50);
        if (!m_ended) {
            ::kill(m_pid, SIGKILL);
            kestrovane::test::waitForChild(m_pid);
        }
    }

    RunningApplication(const RunningApplication&) = delete;
    RunningApplication& operator=(const RunningApplication&) = delete;

    bool started() const { return m_pid > 0; }

    // Whether the socket showed up while the application still ran, within a bounded time.
    bool waitForSocket(const fs::path& socket)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::error_code error;
        while (!fs::is_socket(socket, error)) {
            if (reapedWithoutWaiting() || std::chrono::steady_clock::now() >= deadline)
                return false;
            ::poll(nullptr, 0, 50);
        }
        return true;
    }

private:
    bool reapedWithoutWaiting()
    {
        if (!m_ended && ::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            m_ended = true;
        return m_ended;
    }

    pid_t m_pid = -1;
    bool m_ended = false;
};

TEST_F(DefaultBuildTest, McpModeLaunchesTheTreesOwnServerAfterItsChecks)
{
    // The real server asks for the contract, sees its agent leave and ends with 0; a refused check
    // would end the run with 1 and the launch error.
    auto tool = startTool({});
    const auto ending = tool.finish();
    EXPECT_EQ(ending.standardError, "");
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.standardOutput, "");
}

TEST_F(DefaultBuildTest, TheBridgeWithoutARunningApplicationReportsItUnavailable)
{
    // The socket of this tree's support folder does not exist: unavailable, not refused (13).
    auto tool = startTool({ "bridge", "5" });
    tool.send("{\"cmd\":\"ping\"}\n");
    const auto ending = tool.finish();
    EXPECT_EQ(ending.status, 2);
    EXPECT_EQ(ending.standardOutput, "");
    EXPECT_NE(ending.standardError.find("POSIX error: 2."), std::string::npos) << ending.standardError;
    EXPECT_EQ(ending.standardError.find("POSIX error: 13"), std::string::npos);
}

TEST_F(DefaultBuildTest, TheBridgeToTheTreesRunningApplicationIsNeverRefusedItsSocket)
{
    // A keyless tree's tool must pass its own checks of the application beside it: whether that then
    // asks for consent, refuses the peer or answers, the connection itself is never refused (13).
    const auto socket = socketOfTree();
    ASSERT_FALSE(socket.empty());
    if (socket.native().size() > 103)
        GTEST_SKIP() << "no private folder here is short enough for the socket " << socket;
    RunningApplication application(tree / "bin/kestrovane", home.path(), dataHome.path());
    ASSERT_TRUE(application.started());
    ASSERT_TRUE(application.waitForSocket(socket)) << "the application never opened " << socket;

    auto tool = startTool({ "bridge", "10" });
    tool.send("{\"cmd\":\"ping\"}\n");
    const auto ending = tool.finish();
    SCOPED_TRACE("status " + std::to_string(ending.status) + ", output " + ending.standardOutput + ", error " + ending.standardError);
    EXPECT_EQ(ending.standardError.find("POSIX error: 13"), std::string::npos);
    // The socket is there, so the tool looked elsewhere if it reports it missing.
    EXPECT_EQ(ending.standardError.find("POSIX error: 2."), std::string::npos);
    // A reply comes on standard output only; a failure leaves it empty and says why.
    EXPECT_EQ(ending.status == 0, !ending.standardOutput.empty());
    EXPECT_EQ(ending.status == 0, ending.standardError.empty());
}

}
}
