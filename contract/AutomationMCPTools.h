#pragma once

#include "contract/AutomationMCPToolDefinition.h"

#include <vector>

namespace kestrovane {

// The MCP tool set, assembled from six groups. Each list is built once, on first use (also when
// several threads ask at once), and never changes afterwards.
namespace AutomationMCPTools {

using ToolList = std::vector<AutomationMCPToolDefinition>;

const ToolList& captureAndProjectTools();
const ToolList& editingAndExportTools();
const ToolList& historyTools();
const ToolList& videoAnnotationTools();
const ToolList& captionEditingTools();
const ToolList& captionJobTools();

// The six groups joined in the order above.
const ToolList& all();

// Exactly 18 definitions whose names are all 18 tool names.
bool hasCompleteToolCoverage(const ToolList& tools = all());
bool hasUniqueNames(const ToolList& tools = all());
// The wire commands of all definitions, joined: exactly 48 entries covering all 48 commands, so
// every command belongs to exactly one tool and to no tool twice.
bool hasCompleteWireCoverage(const ToolList& tools = all());

}

}
