#pragma once

#include "mcp-tool/kit/KestrovaneHelperRuntimeConfiguration.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace kestrovane::mcp {

// Works out, from where the tool lies in its install tree, which socket to use and which application
// must answer on it. Only files are read: the socket itself is checked again by every exchange, and the
// listener by the peer check, so a socket path found through the environment reaches no one else.
namespace KestrovaneHelperSocketLocator {

inline constexpr std::string_view distributionChannelKey = "KestrovaneDistributionChannel";
inline constexpr std::string_view developmentChannel = "dev";
// The names the application's automation endpoint publishes in its support folder.
inline constexpr std::string_view productionSocketName = "automation.sock";
inline constexpr std::string_view developmentSocketName = "automation-dev.sock";

// The configuration of the running tool; nothing when any step fails.
std::optional<KestrovaneHelperRuntimeConfiguration> configuration();
// The same for a tool at a resolved path: it must lie in its tree's bin/ folder, and the tree's
// dictionary must name the application and its program there.
std::optional<KestrovaneHelperRuntimeConfiguration> configuration(const std::filesystem::path& resolvedTool);

}

}
