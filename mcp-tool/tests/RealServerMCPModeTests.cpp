#include "contract/AutomationMCPTools.h"
#include "mcp-tool/tests/RealServerToolTree.h"
#include "mcp-tool/tests/StandInApplicationRun.h"
#include "mcp-tool/tests/ToolProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane::mcp::realServerMCPModeTests {
namespace {

using nlohmann::json;
using test::RealServerToolTree;
using test::StandInApplicationRun;
using test::ToolProcess;

// The tool in mcp mode with the real MCP server as its child, from a keyless tree and a scratch HOME
// where no application runs: what an agent meets before it has started Kestrovane.
class RealServerMCPModeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_tree = new RealServerToolTree; }
    static void TearDownTestSuite()
    {
        delete s_tree;
        s_tree = nullptr;
    }

    void SetUp() override
    {
        m_tool.emplace(std::vector<std::string> { s_tree->tool().string(), "mcp" }, ToolProcess::Options { .environment = s_tree->environment() });
    }

    // The answer to the request, which must be the next line: its result, or null after a failure.
    json exchange(int id, const std::string& method, const json& params = json::object())
    {
        m_tool->send(json { { "jsonrpc", "2.0" }, { "id", id }, { "method", method }, { "params", params } }.dump() + "\n");
        const auto line = m_tool->readLine();
        if (!line) {
            ADD_FAILURE() << "no answer to " << method;
            return json();
        }
        const auto reply = json::parse(*line, nullptr, false);
        if (!reply.is_object()) {
            ADD_FAILURE() << "not a message: " << *line;
            return json();
        }
        EXPECT_EQ(reply.value("id", json()), id) << *line;
        EXPECT_TRUE(reply.contains("result")) << *line;
        return reply.value("result", json());
    }

    json initialize()
    {
        auto result = exchange(0, "initialize",
            { { "protocolVersion", "2025-06-18" }, { "capabilities", json::object() }, { "clientInfo", { { "name", "tests" }, { "version", "1" } } } });
        m_tool->send(json { { "jsonrpc", "2.0" }, { "method", "notifications/initialized" } }.dump() + "\n");
        return result;
    }

    // A tool call of a session that has been initialized and has listed the tools, as an agent's are; its
    // result must be an error result.
    json failingToolCall(const std::string& name, const json& arguments)
    {
        if (m_nextId == 0) {
            initialize();
            exchange(1, "tools/list");
            m_nextId = 2;
        }
        auto result = exchange(m_nextId++, "tools/call", { { "name", name }, { "arguments", arguments } });
        EXPECT_EQ(result.value("isError", false), true) << result.dump();
        return result;
    }

    // Closing the agent's side ends the whole run in order, and nothing but protocol lines was written.
    void TearDown() override
    {
        const auto ending = m_tool->finish();
        EXPECT_EQ(ending.status, 0) << ending.standardError;
        EXPECT_EQ(ending.standardOutput, "");
        EXPECT_EQ(ending.standardError, "");
    }

    static RealServerToolTree* s_tree;
    std::optional<ToolProcess> m_tool;
    int m_nextId = 0;
};

RealServerToolTree* RealServerMCPModeTest::s_tree = nullptr;

TEST_F(RealServerMCPModeTest, InitializeNamesTheTreesVersionAndOffersToolsOnly)
{
    const auto result = initialize();
    EXPECT_EQ(result.value("protocolVersion", ""), "2025-06-18");
    const auto capabilities = result.value("capabilities", json::object());
    EXPECT_EQ(capabilities.size(), 1u) << capabilities.dump();
    EXPECT_TRUE(capabilities.contains("tools")) << capabilities.dump();
    const auto server = result.value("serverInfo", json::object());
    EXPECT_EQ(server.value("name", ""), "kestrovane");
    EXPECT_EQ(server.value("version", ""), RealServerToolTree::version);
    EXPECT_FALSE(result.value("instructions", "").empty());
}

TEST_F(RealServerMCPModeTest, ToolsListIsTheShippedContractInItsOrder)
{
    initialize();
    const auto listed = exchange(1, "tools/list").value("tools", json::array());
    const auto& shipped = AutomationMCPTools::all();
    ASSERT_EQ(listed.size(), shipped.size()) << listed.dump();
    for (std::size_t index = 0; index < shipped.size(); ++index) {
        const json expected = shipped[index].toJson();
        SCOPED_TRACE(expected.at("name").get<std::string>());
        const auto& tool = listed[index];
        for (const char* key : { "name", "title", "description", "inputSchema", "outputSchema" })
            EXPECT_EQ(tool.value(key, json()), expected.at(key)) << key;
        auto annotations = expected.at("annotations");
        annotations["title"] = expected.at("title");
        EXPECT_EQ(tool.value("annotations", json()), annotations);
    }
}

TEST_F(RealServerMCPModeTest, ToolsCallWithNoApplicationRunningIsAnErrorResult)
{
    struct Case {
        const char* name;
        json arguments;
    };
    // A read-only tool and a mutating one: neither finds an application in this HOME, and both say so
    // as a result the agent can act on rather than as a protocol error.
    const std::vector<Case> cases {
        { "status", json::object() },
        { "save_project", { { "projectId", "6F9619FF-8B86-D011-B42D-00C04FC964FF" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = failingToolCall(c.name, c.arguments);
        const auto content = result.value("structuredContent", json::object());
        EXPECT_EQ(content.value("ok", true), false) << result.dump();
        EXPECT_EQ(content.value("code", ""), "automation_unavailable") << result.dump();
        ASSERT_FALSE(result.value("content", json::array()).empty()) << result.dump();
        EXPECT_EQ(json::parse(result.at("content").at(0).value("text", ""), nullptr, false), content);
    }
}

// The application refuses the tool when no recognised agent program started it, and says so before it
// reads the request. A lost reply would leave the agent to retry a read-only call, or to inspect state
// after a mutation; the refusal tells it the same for both: nothing ran, and no retry can pass.
TEST_F(RealServerMCPModeTest, ACallOfAToolNoAgentProgramStartedTellsTheAgentWhyAndNotToRetry)
{
    struct Case {
        const char* name;
        json arguments;
        // The identity the result names after the refusal: the caller's, and for a mutation the
        // operationId the tool gave the request.
        bool namesItsOperation;
        std::string callerIdentity;
    };
    const std::string refusal = R"("code":"automation_unavailable","details":"No command was dispatched. The recognised agent programs are listed in share/doc/kestrovane/automation.md, in the folder Kestrovane is installed in. Do not retry: Kestrovane refuses every connection from this program the same )"
                                R"(way; start kestrovane-mcp from a recognised agent instead.","error":"Kestrovane refused the connection: )"
                                R"(the program that started kestrovane-mcp is not a recognised coding-agent program.","ok":false)";
    const std::vector<Case> cases {
        { "status", json::object(), false, "" },
        { "save_project", { { "projectId", "6F9619FF-8B86-D011-B42D-00C04FC964FF" } }, true,
            R"(,"projectId":"6F9619FF-8B86-D011-B42D-00C04FC964FF")" },
    };
    StandInApplicationRun application(*s_tree,
        R"({"ok":false,"code":"agent_program_not_recognized","error":"Kestrovane refused the connection: the program that started )"
        R"(kestrovane-mcp is not a recognised coding-agent program.","details":"No command was dispatched. The recognised agent programs are listed in share/doc/kestrovane/automation.md, in the folder Kestrovane is installed in. Do not retry: Kestrovane refuses every connection from this program the same way; start )"
        R"(kestrovane-mcp from a recognised agent instead."})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = failingToolCall(c.name, c.arguments);
        ASSERT_FALSE(application.requests().empty());
        const auto sent = json::parse(application.requests().back(), nullptr, false);
        const std::string operation = c.namesItsOperation ? R"(,"operationId":")" + sent.value("operationId", "") + "\"" : "";
        const std::string text = "{" + refusal + operation + c.callerIdentity + "}";
        EXPECT_EQ(result.value("content", json()), json::array({ { { "type", "text" }, { "text", text } } })) << result.dump();
        EXPECT_EQ(result.value("structuredContent", json()), json::parse(text)) << result.dump();
    }
    EXPECT_EQ(application.requests().size(), cases.size());
}

}
}
