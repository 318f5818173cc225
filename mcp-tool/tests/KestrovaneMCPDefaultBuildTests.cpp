#include "mcp-tool/tests/ToolProcess.h"
#include "tests/support/InstallTreeFixture.h"
#include "tests/support/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kestrovane::mcp {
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

    const fs::path tree = fs::canonical(KV_BINARY_DIR);
    kestrovane::test::TemporaryDirectory home;
    kestrovane::test::TemporaryDirectory dataHome;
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

}
}
