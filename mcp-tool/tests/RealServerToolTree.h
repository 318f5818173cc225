#pragma once

#include "mcp-tool/tests/ToolTestTree.h"

namespace kestrovane::mcp::test {

// The tool's tree with the real MCP server in place of the stand-in child, its manifest written anew
// over it: an install as a default build leaves it, keyless, with no application running. HOME is
// the tree's scratch folder, so no socket of another application is ever found.
struct RealServerToolTree : ToolTestTree {
    RealServerToolTree();
};

}
