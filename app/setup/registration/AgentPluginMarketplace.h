#pragma once

#include <filesystem>
#include <string_view>

// The folder setup lays the agent plugin into and the coding agents are pointed at: a small local
// marketplace in the support folder. Setup, the plugin registration and the settings' checks for what
// is left behind all find it here, so that they never disagree on where it is.
namespace kestrovane::AgentPluginMarketplace {

// The marketplace's name in the support folder, and the names the agents read inside it.
inline constexpr std::string_view folderName = "AgentPlugins";
inline constexpr std::string_view pluginRelativePath = "plugins/kestrovane";
inline constexpr std::string_view manifestRelativePath = ".claude-plugin/marketplace.json";

// The support folder's "AgentPlugins", one folder for every channel.
std::filesystem::path folder();

// The same folder for the given home: where the support folder lies below the user's home, that place
// relative to the home applied to the given one (".local/share/Kestrovane/AgentPlugins" by default);
// where the data folder is set outside the home (XDG_DATA_HOME elsewhere), the support folder's own
// "AgentPlugins", since that setting holds whatever the home.
std::filesystem::path folder(const std::filesystem::path& home);

// The folder the marketplace's chain of owner-only folders is checked from: the given home for a
// marketplace below it, else the support folder's parent (the data folder).
std::filesystem::path chainBase(const std::filesystem::path& home);

}
