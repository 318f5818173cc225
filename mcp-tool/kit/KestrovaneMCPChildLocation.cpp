#include "mcp-tool/kit/KestrovaneMCPChildLocation.h"

#include "platform/paths/Paths.h"

namespace kestrovane::mcp {

std::optional<KestrovaneMCPChildLocation> KestrovaneMCPChildLocation::current()
{
    auto tool = Paths::runningProgram();
    return tool ? beside(*tool) : std::nullopt;
}

std::optional<KestrovaneMCPChildLocation> KestrovaneMCPChildLocation::beside(const std::filesystem::path& resolvedTool)
{
    auto tree = Paths::treeOfProgram(resolvedTool);
    if (!tree)
        return std::nullopt;
    return KestrovaneMCPChildLocation { .executablePath = (resolvedTool.parent_path() / childProgram).string(), .appBundlePath = tree->string() };
}

}
