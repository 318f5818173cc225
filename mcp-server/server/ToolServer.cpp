#include "mcp-server/server/ToolServer.h"

#include "mcp-server/common/Quoted.h"
#include "mcp-server/contract/Snapshot.h"
#include "mcp-server/server/Bridge.h"
#include "mcp-server/server/ServerInstructions.h"
#include "mcp-server/server/ToolCallHandler.h"
#include "mcp-server/server/TopLevelObject.h"
#include "mcp-server/strictjson/Compact.h"
#include "mcp-server/strictjson/TokenReader.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace kestrovane::mcpserver::server {

using common::ServerError;
using Clock = std::chrono::steady_clock;

namespace {

// The product's web address, set at configuration; empty leaves it out.
constexpr std::string_view productWebsiteUrl = KV_PRODUCT_WEBSITE_URL;

common::CallContext limitedTo(const common::CallContext& context, Clock::duration limit)
{
    common::CallContext limited = context;
    const auto deadline = Clock::now() + limit;
    if (!limited.deadline || *limited.deadline > deadline)
        limited.deadline = deadline;
    return limited;
}

std::string loadContract(const common::CallContext& context, Bridge& bridge, Clock::duration limit)
{
    try {
        return bridge.contract(limitedTo(context, limit));
    } catch (const ServerError& error) {
        throw ServerError::wrapping("load Kestrovane automation contract: ", error);
    }
}

}

protocol::ServerIdentity serverIdentity(const std::string& implementationVersion, std::string_view websiteUrl)
{
    protocol::ServerIdentity identity { "kestrovane", "Kestrovane", implementationVersion,
        "Local, user-enabled Kestrovane capture and editing tools.", std::nullopt };
    if (!websiteUrl.empty())
        identity.websiteUrl = std::string(websiteUrl);
    return identity;
}

protocol::McpTool mcpTool(const contract::Tool& tool)
{
    const auto& hints = tool.annotations;
    // Compact, because the schemas are spliced into the tool list's one output line.
    return { tool.name, tool.title, tool.description, strictjson::compacted(tool.inputSchema), strictjson::compacted(tool.outputSchema),
        { tool.title, hints.readOnlyHint, hints.destructiveHint, hints.idempotentHint, hints.openWorldHint } };
}

void addTool(protocol::McpServer& server, protocol::McpTool tool, protocol::ToolHandler handler)
{
    const std::string before = "register Kestrovane tool " + common::quoted(tool.name) + ": ";
    try {
        server.addTool(std::move(tool), std::move(handler));
    } catch (const ServerError& error) {
        throw ServerError::wrapping(before, error);
    } catch (const std::exception& error) {
        throw ServerError(before + error.what());
    }
}

std::unique_ptr<protocol::McpServer> newWithConsentRetryPolicy(const common::CallContext& context, std::shared_ptr<Bridge> bridge,
    ConsentRetryPolicy policy, Clock::duration loadLimit)
{
    policy = policy.withDefaults();
    const auto snapshot = contract::parse(loadContract(context, *bridge, loadLimit));
    auto server = std::make_unique<protocol::McpServer>(serverIdentity(snapshot.implementationVersion, productWebsiteUrl), serverInstructions());
    for (const auto& tool : snapshot.tools) {
        auto input = compileSchema(tool.inputSchema, "input", tool.name);
        auto output = compileSchema(tool.outputSchema, "output", tool.name);
        addTool(*server, mcpTool(tool), ToolCallHandler(tool, std::move(input), std::move(output), bridge, policy));
    }
    return server;
}

bool isRetryableConsentResult(const protocol::CallToolResult& result)
{
    if (!result.isError || !result.structuredContent)
        return false;
    std::optional<std::string_view> ok;
    std::optional<std::string> code;
    try {
        forEachTopLevelMember(*result.structuredContent, [&](const std::string& name, std::string_view value) {
            if (name == "ok")
                ok = value;
            else if (name == "code" && value.front() == '"')
                code = strictjson::TokenReader::decodedString(value);
        });
    } catch (const ServerError&) {
        return false;
    }
    return ok == "false" && (code == "session_consent_required" || code == "session_consent_pending");
}

bool waitForConsentRetry(std::stop_token stop, Clock::time_point deadline, Clock::duration interval)
{
    const auto now = Clock::now();
    if (now >= deadline)
        return false;
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    // Nothing notifies but the stop token, so the wait ends at the wake-up time or at the stop.
    woken.wait_until(lock, stop, std::min(now + interval, deadline), [] { return false; });
    if (stop.stop_requested())
        return false;
    return Clock::now() < deadline;
}

}
