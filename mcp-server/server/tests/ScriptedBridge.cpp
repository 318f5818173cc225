#include "mcp-server/server/tests/ScriptedBridge.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane::mcpserver::test {

using namespace std::chrono_literals;

ScriptedBridge::ScriptedBridge(std::string contractPayload)
    : m_contract(std::move(contractPayload))
{
}

void ScriptedBridge::script(std::vector<Answer> answers)
{
    std::lock_guard lock(m_mutex);
    m_answers.assign(answers.begin(), answers.end());
}

void ScriptedBridge::withholdContract()
{
    m_withheld = true;
}

std::string ScriptedBridge::call(const common::CallContext& context, std::string_view, std::string_view arguments)
{
    Answer answer;
    {
        std::lock_guard lock(m_mutex);
        m_sent.emplace_back(arguments);
        if (m_answers.empty()) {
            ADD_FAILURE() << "a call nobody scripted";
            throw common::ServerError("unscripted call");
        }
        answer = m_answers.front();
        if (m_answers.size() > 1)
            m_answers.pop_front();
    }
    m_called.notify_all();
    return answer(context);
}

std::string ScriptedBridge::contract(const common::CallContext& context)
{
    if (m_withheld)
        return untilContextEnds(context);
    return m_contract;
}

std::vector<std::string> ScriptedBridge::sentArguments() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

bool ScriptedBridge::waitForCalls(std::size_t count) const
{
    std::unique_lock lock(m_mutex);
    return m_called.wait_for(lock, 5s, [&] { return m_sent.size() >= count; });
}

ScriptedBridge::Answer payload(std::string json)
{
    return [json](const common::CallContext&) { return json; };
}

std::string untilContextEnds(const common::CallContext& context)
{
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    const auto giveUp = context.deadline.value_or(std::chrono::steady_clock::now() + 10s);
    never.wait_until(lock, context.stop, giveUp, [] { return false; });
    if (auto reason = context.endReason())
        throw *reason;
    ADD_FAILURE() << "the context never ended";
    throw common::ServerError("the context never ended");
}

std::string contractPayload(const std::vector<TestTool>& tools)
{
    std::string list;
    for (const auto& tool : tools) {
        nlohmann::ordered_json described { { "name", tool.name }, { "title", "Title of " + tool.name },
            { "description", "Does " + tool.name + "." }, { "inputSchema", nullptr }, { "outputSchema", nullptr },
            { "annotations", { { "readOnlyHint", false }, { "destructiveHint", true }, { "idempotentHint", false }, { "openWorldHint", false } } },
            { "wireCommands", { "command." + tool.name } } };
        // The schemas go in as written, white space and all.
        std::string text = described.dump();
        const auto replace = [&](const std::string& member, const std::string& schema) {
            const std::string placeholder = "\"" + member + "\":null";
            text.replace(text.find(placeholder), placeholder.size(), "\"" + member + "\":" + schema);
        };
        replace("inputSchema", tool.inputSchema);
        replace("outputSchema", tool.outputSchema);
        list += (list.empty() ? "" : ",") + text;
    }
    return R"({"contractVersion":"1","implementationVersion":"2.4.6","tools":[)" + list + "]}";
}

const protocol::ToolHandler& handlerOf(const protocol::McpServer& server, std::string_view tool)
{
    for (const auto& registered : server.tools()) {
        if (registered.tool.name == tool)
            return registered.handler;
    }
    ADD_FAILURE() << "no tool " << tool;
    static const protocol::ToolHandler none = [](const std::string&, std::stop_token) { return protocol::CallToolResult {}; };
    return none;
}

}
