#include "mcp-server/protocol/McpServer.h"

#include "mcp-server/protocol/JsonRpcError.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <thread>

namespace mcpServerTests {

using namespace kestrovane::mcpserver;
using namespace kestrovane::mcpserver::protocol;

namespace {

// A connection fed with lines by the test; what the server writes is kept as encoded lines.
class ScriptedConnection : public Connection {
public:
    void feed(std::string line)
    {
        std::lock_guard lock(m_mutex);
        m_input.push_back(std::move(line));
        m_changed.notify_all();
    }
    void fail(std::string text)
    {
        std::lock_guard lock(m_mutex);
        m_failure = std::move(text);
        m_changed.notify_all();
    }
    void end() { fail(""); }

    JsonRpcMessage read(const common::CallContext&) override
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_input.empty() || m_failure || m_closed; });
        if (!m_input.empty()) {
            auto line = std::move(m_input.front());
            m_input.pop_front();
            return decodeMessage(line);
        }
        if (m_failure && !m_failure->empty())
            throw common::ServerError(*m_failure);
        throw common::ServerError(common::endOfStream);
    }
    void write(const common::CallContext&, const JsonRpcMessage& message) override
    {
        std::lock_guard lock(m_mutex);
        m_output.push_back(encodeMessage(message));
        m_changed.notify_all();
    }
    std::optional<common::ServerError> close() override
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
        return std::nullopt;
    }
    std::string sessionId() const override { return ""; }

    std::vector<std::string> waitForOutput(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_output.size() >= count; });
        return m_output;
    }
    bool closed()
    {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_input;
    std::optional<std::string> m_failure;
    std::vector<std::string> m_output;
    bool m_closed = false;
};

const std::string initialize = R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{"roots":{}},"clientInfo":{"name":"c","version":"1","extra":true},"_meta":{"progressToken":1}}})";

McpServer testServer()
{
    McpServer server({ "kestrovane", "Kestrovane", "1.0", "Screen recorder", std::nullopt }, "Use the tools.");
    server.addTool({ "echo", "Echo", "Echoes", R"({"type":"object", "properties":{}})", R"({"type":"object"})",
                       { "Echo", true, false, true, false } },
        [](const std::string& arguments, std::stop_token) { return CallToolResult { { TextContent { arguments } }, arguments, false }; });
    server.addTool({ "fail", "Fail", "Throws", "{}", "{}", {} },
        [](const std::string&, std::stop_token) -> CallToolResult { throw std::runtime_error("broken"); });
    server.addTool({ "refuse", "Refuse", "Refuses", "{}", "{}", {} },
        [](const std::string&, std::stop_token) -> CallToolResult { throw JsonRpcError(-32602, "bad"); });
    return server;
}

// Runs a session over the lines and the end of input; requests the server answers itself come out in order.
std::vector<std::string> exchange(const std::vector<std::string>& lines, std::size_t expectedAnswers)
{
    McpServer server = testServer();
    ScriptedConnection connection;
    for (const auto& line : lines)
        connection.feed(line);
    connection.end();
    server.run(connection, {});
    return connection.waitForOutput(expectedAnswers);
}

std::string result(std::string_view id, std::string_view body)
{
    return R"({"jsonrpc":"2.0","id":)" + std::string(id) + R"(,"result":)" + std::string(body) + "}";
}

std::string error(std::string_view id, int code, std::string_view message)
{
    return R"({"jsonrpc":"2.0","id":)" + std::string(id) + R"(,"error":{"code":)" + std::to_string(code)
        + R"(,"message":")" + std::string(message) + "\"}}";
}

std::string initializeAnswer(std::string_view version)
{
    return result("1", R"({"protocolVersion":")" + std::string(version)
            + R"(","capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":"kestrovane","title":"Kestrovane","version":"1.0","description":"Screen recorder"},"instructions":"Use the tools."})");
}

}

TEST(McpServer, AnswersTheHandshake)
{
    struct Case {
        std::string name;
        std::vector<std::string> lines;
        std::vector<std::string> expected;
    };
    auto initializeWith = [](std::string_view params) {
        return R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)" + std::string(params) + "}";
    };
    const std::string toolsList = R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})";
    std::vector<Case> cases;
    for (const std::string version : { "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05" })
        cases.push_back({ "echoes " + version, { initializeWith(R"({"protocolVersion":")" + version + "\"}") },
            { initializeAnswer(version) } });
    cases.push_back({ "unknown version gets the newest", { initializeWith(R"({"protocolVersion":"1999-01-01"})") },
        { initializeAnswer("2025-11-25") } });
    cases.push_back({ "missing version", { initializeWith("{}") },
        { error("1", -32602, R"(invalid params: missing \"protocolVersion\")") } });
    cases.push_back({ "version of the wrong type", { initializeWith(R"({"protocolVersion":5})") },
        { error("1", -32602, R"(invalid params: \"protocolVersion\" must be a string)") } });
    cases.push_back({ "ping before initialize", { R"({"jsonrpc":"2.0","id":"p","method":"ping"})" }, { result("\"p\"", "{}") } });
    cases.push_back({ "tools/list before initialize", { toolsList }, { error("2", -32600, "server not initialized") } });
    cases.push_back({ "tools/list before the initialized notification",
        { initializeWith(R"({"protocolVersion":"2025-06-18"})"), toolsList, R"({"jsonrpc":"2.0","id":3,"method":"ping"})" },
        { initializeAnswer("2025-06-18"), result("2", "") , result("3", "{}") } });
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto output = exchange(testCase.lines, testCase.expected.size());
        ASSERT_EQ(output.size(), testCase.expected.size());
        for (std::size_t index = 0; index < output.size(); ++index) {
            if (testCase.expected[index].ends_with(",\"result\":}"))
                EXPECT_TRUE(output[index].starts_with(testCase.expected[index].substr(0, testCase.expected[index].size() - 1) + "{\"tools\":[")) << output[index];
            else
                EXPECT_EQ(output[index], testCase.expected[index]);
        }
    }
}

TEST(McpServer, ListsToolsInRegistrationOrderWithRawSchemasAndEveryHint)
{
    const auto output = exchange({ initialize, R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{"_meta":{"progressToken":"t"}}})",
                                     R"({"jsonrpc":"2.0","id":3,"method":"tools/list","params":{"cursor":"x"}})" },
        3);
    ASSERT_EQ(output.size(), 3u);
    const std::string hintsOff = R"("annotations":{"title":"","readOnlyHint":false,"destructiveHint":false,"idempotentHint":false,"openWorldHint":false}})";
    EXPECT_EQ(output[1],
        result("2", R"({"tools":[{"name":"echo","title":"Echo","description":"Echoes","inputSchema":{"type":"object", "properties":{}},"outputSchema":{"type":"object"},"annotations":{"title":"Echo","readOnlyHint":true,"destructiveHint":false,"idempotentHint":true,"openWorldHint":false}},)"
            R"({"name":"fail","title":"Fail","description":"Throws","inputSchema":{},"outputSchema":{},)" + hintsOff + ","
            R"({"name":"refuse","title":"Refuse","description":"Refuses","inputSchema":{},"outputSchema":{},)" + hintsOff + "]}"));
    EXPECT_EQ(output[2], error("3", -32602, "invalid params: unknown cursor"));
}

TEST(McpServer, RefusesASecondToolOfTheSameName)
{
    McpServer server = testServer();
    try {
        server.addTool({ "echo", "Other", "Another echo", "{}", "{}", {} }, [](const std::string&, std::stop_token) { return CallToolResult {}; });
        FAIL() << "the second tool was registered";
    } catch (const common::ServerError& error) {
        EXPECT_EQ(error.text(), R"(duplicate tool name "echo")");
    }
    ASSERT_EQ(server.tools().size(), 3u);
    EXPECT_EQ(server.tools()[0].tool.title, "Echo");
}

TEST(McpServer, CallsToolsAndAnswersTheirFailures)
{
    struct Case {
        std::string name;
        std::string line;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "no arguments", R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"echo"}})",
            result("7", R"({"content":[{"type":"text","text":"{}"}],"structuredContent":{},"isError":false})") },
        { "arguments unchanged", R"({"jsonrpc":"2.0","id":"7","method":"tools/call","params":{"name":"echo","arguments":{"z":123456789012345678901, "a":1.0}}})",
            result("\"7\"", R"({"content":[{"type":"text","text":"{\"z\":123456789012345678901,\"a\":1.0}"}],"structuredContent":{"z":123456789012345678901,"a":1.0},"isError":false})") },
        { "unknown tool", R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"nope"}})",
            error("8", -32602, R"(unknown tool \"nope\")") },
        { "missing name", R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{}})", error("8", -32602, R"(unknown tool \"\")") },
        { "arguments no object", R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"echo","arguments":[]}})",
            error("8", -32602, R"(invalid params: \"arguments\" must be an object)") },
        { "throwing handler", R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"fail"}})",
            error("9", -32603, "internal error: broken") },
        { "handler error", R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"refuse"}})", error("9", -32602, "bad") },
        { "unknown method", R"({"jsonrpc":"2.0","id":10,"method":"resources/list"})",
            error("10", -32601, R"(method not found: \"resources/list\")") },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto output = exchange({ initialize, testCase.line, R"({"jsonrpc":"2.0","id":11,"method":"ping"})" }, 3);
        ASSERT_EQ(output.size(), 3u);
        EXPECT_TRUE(output[1] == testCase.expected || output[2] == testCase.expected) << output[1] << "\n" << output[2];
    }
}

TEST(McpServer, IgnoresNotificationsAndResponsesFromTheClient)
{
    const auto output = exchange({ initialize, R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
                                     R"({"jsonrpc":"2.0","method":"notifications/unknown","params":{}})",
                                     R"({"jsonrpc":"2.0","id":4,"result":{}})",
                                     R"({"jsonrpc":"2.0","id":null,"error":{"code":1,"message":"x"}})",
                                     R"({"jsonrpc":"2.0","id":5,"method":"ping"})" },
        2);
    ASSERT_EQ(output.size(), 2u);
    EXPECT_TRUE(output[0].starts_with(R"({"jsonrpc":"2.0","id":0,"result":{"protocolVersion":"2025-06-18",)")) << output[0];
    EXPECT_EQ(output[1], result("5", "{}"));
}

TEST(McpServer, CancellationAndTheEndOfTheConnectionStopTheCall)
{
    for (const bool byCancellation : { true, false }) {
        SCOPED_TRACE(byCancellation ? "cancelled" : "connection ended");
        McpServer server = testServer();
        std::promise<void> started;
        std::promise<bool> stopped;
        server.addTool({ "block", "", "", "{}", "{}", {} }, [&](const std::string&, std::stop_token stop) {
            started.set_value();
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            stopped.set_value(wake.wait_for(lock, stop, std::chrono::seconds(20), [] { return false; }) || stop.stop_requested());
            return CallToolResult {};
        });
        ScriptedConnection connection;
        connection.feed(initialize);
        connection.feed(R"({"jsonrpc":"2.0","id":"b","method":"tools/call","params":{"name":"block"}})");
        std::jthread runner([&] { server.run(connection, {}); });
        started.get_future().wait();
        if (byCancellation)
            connection.feed(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":"b","reason":"x"}})");
        else
            connection.end();
        EXPECT_TRUE(stopped.get_future().get());
        connection.end();
    }
}

TEST(McpServer, RunReportsReadErrorsButNotTheEndOfInput)
{
    McpServer server = testServer();
    ScriptedConnection ended;
    ended.end();
    EXPECT_NO_THROW(server.run(ended, {}));
    EXPECT_TRUE(ended.closed());

    ScriptedConnection failed;
    failed.fail("pipe broke");
    try {
        server.run(failed, {});
        ADD_FAILURE() << "no error";
    } catch (const common::ServerError& error) {
        EXPECT_EQ(error.text(), "pipe broke");
    }
    EXPECT_TRUE(failed.closed());
}

}
