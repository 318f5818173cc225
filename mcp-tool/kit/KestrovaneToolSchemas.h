#pragma once

#include "contract/AutomationMCPToolName.h"
#include "mcp-tool/kit/KestrovaneCompiledSchema.h"

namespace kestrovane::mcp {

// The input and output schemas of the contract's tools, compiled once for the process: those of the
// definition AutomationContractRegistry::tool names. Nothing for a tool the contract lacks.
namespace KestrovaneToolSchemas {

const KestrovaneCompiledSchema* input(AutomationMCPToolName);
const KestrovaneCompiledSchema* output(AutomationMCPToolName);

}

}
