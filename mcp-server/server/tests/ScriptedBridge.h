#pragma once

#include "mcp-server/protocol/McpServer.h"
#include "mcp-server/server/Bridge.h"
#include "mcp-server/server/ConsentRetryPolicy.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kestrovane::mcpserver::test {

// The parent as a script: each call takes the next answer (the last one repeats), which returns a payload
// or throws as the bridge client would. What every call sent is kept.
class ScriptedBridge : public server::Bridge {
public:
    using Answer = std::function<std::string(const common::CallContext&)>;

    explicit ScriptedBridge(std::string contractPayload);

    void script(std::vector<Answer> answers);
    // The contract never comes: the request waits until its context ends and fails with the reason.
    void withholdContract();

    std::string call(const common::CallContext& context, std::string_view toolName, std::string_view arguments) override;
    std::string contract(const common::CallContext& context) override;

    std::vector<std::string> sentArguments() const;
    // Waits a few seconds at most for the count of calls.
    bool waitForCalls(std::size_t count) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_called;
    std::string m_contract;
    bool m_withheld = false;
    std::deque<Answer> m_answers;
    std::vector<std::string> m_sent;
};

ScriptedBridge::Answer payload(std::string json);
template<typename Failure>
ScriptedBridge::Answer failure(Failure error)
{
    return [error](const common::CallContext&) -> std::string { throw error; };
}
struct TestTool {
    std::string name;
    std::string inputSchema = R"({"type":"object"})";
    std::string outputSchema = R"({"type":"object"})";
};
// A contract payload as the parent sends it, with these tools in order.
std::string contractPayload(const std::vector<TestTool>& tools);

inline constexpr server::ConsentRetryPolicy millisecondPolls { std::chrono::milliseconds(1), std::chrono::seconds(5) };

// The handler the server registered for the tool; fails the test when there is none.
const protocol::ToolHandler& handlerOf(const protocol::McpServer& server, std::string_view tool);

// Waits for the end of the context and fails with its reason, as a call the parent never answers.
std::string untilContextEnds(const common::CallContext& context);

}
