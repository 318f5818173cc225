#pragma once

#include "mcp-tool/kit/KestrovaneMCPChildLauncher.h"
#include "mcp-tool/kit/KestrovaneToolExecutor.h"

#include <stop_token>

namespace kestrovane::mcp {

// The mcp-mode parent: starts the validated MCP server child, serves it the contract and its tool calls
// over the private bridge, and watches the child and the bridge together. The run ends normally only
// when the child exited with 0 and the run was not cancelled; it throws CancellationError when it was,
// a KestrovaneMCPParentError, or the failure of the launch, the snapshot, the channel or the bridge.
// Every thread it starts has ended and the child has been reaped when it returns or throws, except
// after a failed launch, which leaves nothing behind of its own.
namespace KestrovaneMCPServer {

inline constexpr double exitGraceSeconds = 0.25;
inline constexpr int partialFrameTimeoutSeconds = 5;

void run(const KestrovaneToolExecutor&, std::stop_token);
void run(const KestrovaneToolExecutor&, const KestrovaneMCPChildLauncher&, std::stop_token);

}

}
