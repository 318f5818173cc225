#pragma once

#include "contract/AutomationMCPTools.h"

#include <map>
#include <optional>
#include <vector>

namespace kestrovane {

// Where consumers reach the tools, the wire commands and their metadata.
namespace AutomationContractRegistry {

const AutomationMCPTools::ToolList& tools();
const std::vector<AutomationWireCommand>& wireCommands();
const std::map<AutomationWireCommand, AutomationWireCommandMetadata>& wireMetadata();

// The first definition in tools() order with that name, which lives as long as the process; nothing
// when there is none. Not a copy: a call asks for its tool's schemas every time.
const AutomationMCPToolDefinition* tool(AutomationMCPToolName named);
AutomationWireCommandMetadata metadata(AutomationWireCommand);

// Tool coverage, then unique names, then wire coverage; the command-line tool refuses to serve an
// incomplete contract. The one-argument form judges a given tool list by the same rules.
bool isComplete();
bool isComplete(const AutomationMCPTools::ToolList& definitions);

}

}
