#pragma once

#include "mcp-tool/kit/KestrovaneAutomationSending.h"
#include "mcp-tool/kit/KestrovaneToolOutcome.h"
#include "mcp-tool/kit/KestrovaneToolRequestMapper.h"

#include <memory>
#include <stop_token>
#include <string_view>

namespace kestrovane::mcp {

// Runs one tool call end to end: maps it, sends it once, completes a status reply with the
// application's identity when asked, and lets only a checked reply through. A failure leaves as a
// CancellationError or a KestrovaneBridgeError; every failure of a mutation carries the names under
// which its outcome can be looked up, so that an agent recovers it instead of repeating it.
//
// A plain value without state of its own: copies, and calls on one value from several threads, are
// independent. A call is cancelled through its stop token, which reaches the sender.
struct KestrovaneToolExecutor {
    KestrovaneToolExecutor(std::shared_ptr<const KestrovaneAutomationSending> sender, KestrovaneToolRequestMapper mapper);

    // Anything that is neither a cancellation nor a KestrovaneBridgeError becomes "process_failed".
    KestrovaneToolOutcome execute(std::string_view toolName, const AutomationJSONValue::Object& arguments, std::stop_token = {}) const;
    // For a request mapped by the caller; other failures pass through unchanged.
    KestrovaneToolOutcome executePrepared(const KestrovaneToolRequest&, std::stop_token = {}) const;

    std::shared_ptr<const KestrovaneAutomationSending> sender;
    KestrovaneToolRequestMapper mapper;

private:
    AutomationJSONValue::Object sendCommandAware(const AutomationJSONValue& payload, int timeoutSeconds, AutomationWireCommand,
        const std::stop_token&) const;
    AutomationJSONValue mergeServerIdentity(AutomationJSONValue reply, const std::stop_token&) const;
};

}
