#include "mcp-tool/kit/KestrovaneMCPChildProcess.h"
#include "mcp-tool/kit/KestrovaneMCPServer.h"
#include "mcp-tool/kit/KestrovaneMCPSystemChildSpawner.h"
#include "mcp-tool/tests/StandInApplicationRun.h"
#include "mcp-tool/tests/ToolProcess.h"
#include "mcp-tool/tests/ToolTestTree.h"
#include "platform/exec/Clock.h"

#include <csignal>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace kestrovane::mcp::kestrovaneMCPServerTests {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using test::StandInApplicationRun;
using test::ToolProcess;
using test::ToolTestTree;

// The tool in mcp mode as an agent runs it: standard input and output carry the child's conversation.
// This process adopts what the tool leaves behind, so that a grandchild's end can be waited for.
class MCPModeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_tree = new ToolTestTree;
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    static void TearDownTestSuite()
    {
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        delete s_tree;
        s_tree = nullptr;
    }

    ToolProcess startTool(std::vector<std::string> arguments = {})
    {
        arguments.insert(arguments.begin(), s_tree->tool().string());
        return ToolProcess(arguments, { .environment = s_tree->environment({ "KV_TOOL_ONLY=1" }), .leaked = { 9 } });
    }

    static std::string request(int id, const std::string& method, const json& params = json::object())
    {
        return json { { "jsonrpc", "2.0" }, { "id", id }, { "method", method }, { "params", params } }.dump() + "\n";
    }

    // The answer to the request, which must be the next line.
    static json exchange(ToolProcess& tool, int id, const std::string& method, const json& params = json::object())
    {
        tool.send(request(id, method, params));
        const auto line = tool.readLine();
        if (!line)
            return json();
        auto reply = json::parse(*line);
        EXPECT_EQ(reply.at("id"), id);
        return reply.value("result", json());
    }

    static ToolTestTree* s_tree;
};

ToolTestTree* MCPModeTest::s_tree = nullptr;

TEST_F(MCPModeTest, TheChildGetsExactlyItsStateAndTheAgentSeesOnlyTheChildsLines)
{
    for (const auto& arguments : std::vector<std::vector<std::string>> { {}, { "mcp" } }) {
        SCOPED_TRACE(arguments.size());
        auto tool = startTool(arguments);
        const auto report = exchange(tool, 1, "test/report");
        EXPECT_EQ(report.at("descriptors"), json({ 0, 1, 2, 3 }));
        EXPECT_EQ(report.at("directory"), "/");
        EXPECT_EQ(report.at("environment"), json(std::vector<std::string>(KestrovaneMCPSystemChildSpawner::environment.begin(),
                                                 KestrovaneMCPSystemChildSpawner::environment.end())));
        EXPECT_EQ(report.at("arguments"), json({ s_tree->child().string() }));
        EXPECT_EQ(report.at("processGroup"), report.at("pid"));
        EXPECT_EQ(report.at("blockedSignals"), json::array()) << "the tool blocks SIGINT and SIGTERM for itself only";
        EXPECT_EQ(report.at("dispositions"), json({ { "1", "default" }, { "2", "default" }, { "13", "default" }, { "15", "default" } }));

        const auto contract = exchange(tool, 2, "test/contract");
        EXPECT_EQ(contract.value("ok", false), true);
        EXPECT_EQ(contract.at("payload").at("implementationVersion"), ToolTestTree::version);
        EXPECT_FALSE(contract.at("payload").at("tools").empty());

        const auto ending = tool.finish();
        EXPECT_EQ(ending.status, 0);
        EXPECT_EQ(ending.standardOutput, "") << "nothing but the child's answers";
        EXPECT_EQ(ending.standardError, "");
    }
}

TEST_F(MCPModeTest, AToolCallOfTheChildReachesTheApplicationThroughTheExecutor)
{
    // The application takes the request and answers nothing: for the read-only status command the
    // call fails as an invalid response, which is safe to retry.
    StandInApplicationRun application(*s_tree, "close");
    auto tool = startTool();
    const auto reply = exchange(tool, 1, "tools/call", { { "name", "status" }, { "arguments", json::object() } });
    EXPECT_EQ(reply.value("ok", true), false);
    EXPECT_EQ(reply.at("error").at("code"), "invalid_response");
    ASSERT_EQ(application.requests().size(), 1u);
    EXPECT_EQ(json::parse(application.requests().front()).at("cmd"), "status");
    const auto ending = tool.finish();
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.standardError, "");
}

// A tree below /tmp is the user's own; one below a folder anyone may change is refused, and the
// person is told which folder.
TEST_F(MCPModeTest, ATreeBelowTmpRunsAndOneBelowAFolderOpenToAllIsRefusedByName)
{
    if (!kestrovane::test::temporaryFolderIsStickyOfRoot())
        GTEST_SKIP() << "/tmp is not a sticky folder of root here";
    struct Case {
        const char* name;
        mode_t folderMode;
    };
    for (const auto& testCase : { Case { "below /tmp", 0700 }, Case { "below a folder open to all", 0777 } }) {
        SCOPED_TRACE(testCase.name);
        ToolTestTree tree("/tmp");
        ASSERT_EQ(::chmod(tree.folder.path().c_str(), testCase.folderMode), 0);
        ToolProcess tool({ tree.tool().string(), "mcp" }, { .environment = tree.environment({ "KV_TOOL_ONLY=1" }), .leaked = { 9 } });
        if (testCase.folderMode == 0700) {
            EXPECT_EQ(exchange(tool, 1, "test/report").at("arguments"), json({ tree.child().string() }));
            const auto ending = tool.finish();
            EXPECT_EQ(ending.status, 0);
            EXPECT_EQ(ending.standardError, "");
            continue;
        }
        const auto ending = tool.finish();
        EXPECT_EQ(ending.status, 1);
        EXPECT_EQ(ending.standardOutput, "");
        EXPECT_EQ(ending.standardError,
            "kestrovane-mcp: staticCodeRejected\nkestrovane-mcp: The folder \"" + fs::canonical(tree.folder.path()).string()
                + "\" is not trusted: it must be a real folder that nobody but you or root can change.\n");
    }
}

TEST_F(MCPModeTest, AClosedStandardDescriptorEndsTheRunBeforeAnyChildIsStarted)
{
    for (int closed : { 0, 1 }) {
        SCOPED_TRACE(closed);
        ToolProcess tool({ s_tree->tool().string() }, { .environment = s_tree->environment(), .closed = { closed } });
        const auto ending = tool.finish();
        EXPECT_EQ(ending.status, 1);
        EXPECT_EQ(ending.standardError, "kestrovane-mcp: invalidStandardDescriptors\n");
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no child was left behind";
    }
}

TEST_F(MCPModeTest, TheRunEndsByTheChildsEnding)
{
    struct Case {
        const char* name;
        std::vector<std::string> requests;
        int status;
        std::string error;
        // Unless closed by the case, input stays open: the run must end by the child alone.
        ToolProcess::Input input = ToolProcess::Input::keepOpen;
    };
    const std::vector<Case> cases {
        { "end of input", {}, 0, "", ToolProcess::Input::close },
        { "exit 0 with the bridge open", { request(1, "test/exit", { { "status", 0 } }) }, 0, "" },
        { "bridge closed, then exit 0", { request(1, "test/closeBridge") + request(2, "test/exit", { { "status", 0 } }) }, 0, "" },
        { "exit 3", { request(1, "test/exit", { { "status", 3 } }) }, 1, "kestrovane-mcp: childExited(status: 3)\n" },
        { "killed", { request(1, "test/signal", { { "signal", SIGKILL } }) }, 1, "kestrovane-mcp: childExited(status: 137)\n" },
        { "ended by SIGUSR1", { request(1, "test/signal", { { "signal", SIGUSR1 } }) }, 1, "kestrovane-mcp: childExited(status: 138)\n" },
        { "bridge closed, child lingers", { request(1, "test/closeBridge") }, 1, "kestrovane-mcp: privateRPCClosedBeforeChildExit\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tool = startTool();
        for (const auto& line : c.requests)
            tool.send(line);
        const auto ending = tool.finish(c.input);
        EXPECT_EQ(ending.status, c.status);
        EXPECT_EQ(ending.standardError, c.error);
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "nothing left to reap";
    }
}

TEST_F(MCPModeTest, AChildIgnoringTerminationIsKilledWithItsGroupTwoSecondsLater)
{
    auto tool = startTool();
    exchange(tool, 1, "test/ignoreTerm");
    const pid_t grandchild = exchange(tool, 2, "test/grandchild").at("pid");
    const double start = Clock::system().continuousNow();
    tool.send(request(3, "test/closeBridge"));
    const auto ending = tool.finish(ToolProcess::Input::keepOpen);
    EXPECT_GE(Clock::system().continuousNow() - start, KestrovaneMCPServer::exitGraceSeconds + KestrovaneMCPChildProcess::killEscalationSeconds - 0.1);
    EXPECT_EQ(ending.status, 1);
    EXPECT_EQ(ending.standardError, "kestrovane-mcp: privateRPCClosedBeforeChildExit\n");
    int status = 0;
    ASSERT_EQ(::waitpid(grandchild, &status, 0), grandchild);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST_F(MCPModeTest, AFirstSignalEndsAnIdleRunInOrder)
{
    for (int signal : { SIGINT, SIGTERM }) {
        SCOPED_TRACE(signal);
        auto tool = startTool();
        exchange(tool, 1, "test/report");
        ::kill(tool.pid(), signal);
        const auto ending = tool.finish(ToolProcess::Input::keepOpen);
        EXPECT_EQ(ending.status, 0);
        EXPECT_EQ(ending.standardError, "");
        EXPECT_EQ(ending.standardOutput, "");
    }
}

TEST_F(MCPModeTest, ASecondSignalExitsAtOnceWith128PlusItsNumber)
{
    struct Case {
        int first;
        int second;
        int status;
    };
    for (const auto& c : { Case { SIGTERM, SIGINT, 130 }, Case { SIGINT, SIGTERM, 143 }, Case { SIGINT, SIGINT, 130 } }) {
        SCOPED_TRACE(c.status);
        auto tool = startTool();
        const pid_t child = exchange(tool, 1, "test/report").at("pid");
        exchange(tool, 2, "test/announceTerm");
        ::kill(tool.pid(), c.first);
        // The child tells when the first signal's termination request reached it.
        EXPECT_EQ(json::parse(tool.readLine().value_or("null")).value("method", ""), "test/terminationRequested");
        ::kill(tool.pid(), c.second);
        EXPECT_EQ(tool.waitForExit(), c.status);
        // The forced exit leaves the child, which holds the streams, to this process.
        ::kill(-child, SIGKILL);
        EXPECT_EQ(::waitpid(child, nullptr, 0), child);
        EXPECT_EQ(tool.finish().standardError, "");
    }
}

}
}
