#pragma once

#include "mcp-tool/kit/KestrovaneMCPChildLocation.h"
#include "mcp-tool/kit/KestrovaneMCPSuspendedChild.h"

namespace kestrovane::mcp {

// Creates the MCP child suspended, with privateDescriptor as its descriptor 3; parentDescriptor is the
// other end, which the child must not hold. Fails with a KestrovaneMCPChildLaunchError.
class KestrovaneMCPChildSpawning {
public:
    virtual ~KestrovaneMCPChildSpawning() = default;

    virtual KestrovaneMCPSuspendedChild spawnSuspended(const KestrovaneMCPChildLocation&, int privateDescriptor, int parentDescriptor) const = 0;
};

}
