#pragma once

#include "mcp-server/contract/Snapshot.h"

#include <string_view>

namespace kestrovane::mcpserver::contract {

// A tool as decoded, before any rule is checked: whether "annotations" was there is a rule of its own.
struct DecodedTool {
    Tool tool;
    bool hasAnnotations = false;
};

struct DecodedSnapshot {
    std::string contractVersion;
    std::string implementationVersion;
    std::vector<DecodedTool> tools;
};

// The one JSON value that is the snapshot (already strict), with every member typed and nothing
// undeclared at any level. A JSON null stands for an absent member. Throws the bare reason.
DecodedSnapshot decodeSnapshot(std::string_view value);

}
