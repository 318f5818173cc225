#pragma once

#include "mcp-tool/kit/KestrovaneMCPChildLocation.h"
#include "mcp-tool/kit/KestrovaneMCPChildStaticIdentity.h"

#include <cstdint>
#include <optional>

namespace kestrovane::mcp {

// The two checks of the MCP child: on disk before it is started, and as a process after it was
// created but before it may run. The launcher holds its validator through this.
class KestrovaneMCPChildValidating {
public:
    virtual ~KestrovaneMCPChildValidating() = default;

    virtual std::optional<KestrovaneMCPChildStaticIdentity> validateStatic(const KestrovaneMCPChildLocation&) const = 0;
    virtual bool validateDynamic(std::int32_t pid, const KestrovaneMCPChildLocation&,
        const KestrovaneMCPChildStaticIdentity& expectedStaticIdentity) const = 0;
};

}
