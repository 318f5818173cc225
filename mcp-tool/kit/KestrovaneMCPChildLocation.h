#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane::mcp {

// Where the MCP server child must lie: beside the tool in its install tree's bin/ folder. The child is
// only ever taken from the tree that holds the tool.
struct KestrovaneMCPChildLocation {
    static constexpr std::string_view childProgram = "kestrovane-mcp-server";

    // bin/ of the tool's tree followed by the child's name, not resolved further.
    std::string executablePath;
    // The install tree that holds the tool.
    std::string appBundlePath;

    bool operator==(const KestrovaneMCPChildLocation&) const = default;

    // The location for the running tool, found at its real file (a tool started through a symbolic
    // link is located where the link leads); nothing when the tool does not lie in a tree's bin/.
    static std::optional<KestrovaneMCPChildLocation> current();
    // The same for a tool at a resolved path.
    static std::optional<KestrovaneMCPChildLocation> beside(const std::filesystem::path& resolvedTool);
};

}
