#include "bench/automation/McpToolExchange.h"

namespace kestrovane::bench {

using nlohmann::json;

std::string exchange(mcp::test::ToolProcess& tool, int id, const std::string& method, const json& params)
{
    tool.send(json { { "jsonrpc", "2.0" }, { "id", id }, { "method", method }, { "params", params } }.dump() + "\n");
    const auto line = tool.readLine();
    if (!line)
        return "no answer to " + method;
    const auto reply = json::parse(*line, nullptr, false);
    if (reply.is_object() && reply.value("id", -1) == id && reply.contains("result") && !reply["result"].value("isError", false))
        return {};
    return *line;
}

std::string openSession(mcp::test::ToolProcess& tool)
{
    const json initialize { { "protocolVersion", "2025-06-18" }, { "capabilities", json::object() },
        { "clientInfo", { { "name", "bench" }, { "version", "1" } } } };
    if (auto failure = exchange(tool, 0, "initialize", initialize); !failure.empty())
        return failure;
    tool.send(json { { "jsonrpc", "2.0" }, { "method", "notifications/initialized" } }.dump() + "\n");
    return exchange(tool, 1, "tools/list", json::object());
}

json statusCall()
{
    return { { "name", "status" }, { "arguments", json::object() } };
}

}
