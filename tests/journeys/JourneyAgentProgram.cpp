// The coding agent of the journeys, installed where its installer puts the real one (~/.local/bin/claude):
// a native program of this machine, so that the set-up and the peer check take it for the agent.
// - "plugin marketplace add FOLDER" registers the local marketplace in FOLDER under the name its
//   manifest (.claude-plugin/marketplace.json) gives, in $HOME/.claude/plugins/known_marketplaces.json;
// - "plugin install PLUGIN@MARKETPLACE --scope user" copies the plugin's folder of a registered
//   marketplace into the agent's cache, records it in installed_plugins.json and enables it, with its
//   marketplace, in $HOME/.claude/settings.json;
// - anything else is the agent at work: the Node.js given by KV_JOURNEY_NODE runs those arguments as
//   the agent's child, and the agent ends as it does.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The agent's own exit statuses for what it refuses.
constexpr int usageStatus = 64;
constexpr int refusedStatus = 65;

fs::path home()
{
    const char* value = std::getenv("HOME");
    return value ? fs::path(value) : fs::path();
}

json readObject(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return json::object();
    auto value = json::parse(std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()), nullptr, false);
    return value.is_object() ? value : json::object();
}

bool writeObject(const fs::path& path, const json& value)
{
    std::error_code failed;
    fs::create_directories(path.parent_path(), failed);
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << value.dump(2) << "\n";
    return static_cast<bool>(stream.flush());
}

std::string now()
{
    char text[32];
    const std::time_t seconds = std::time(nullptr);
    std::tm utc {};
    ::gmtime_r(&seconds, &utc);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

fs::path pluginsFolder() { return home() / ".claude/plugins"; }

int addMarketplace(const fs::path& folder)
{
    const auto manifest = readObject(folder / ".claude-plugin/marketplace.json");
    if (!manifest.contains("name") || !manifest["name"].is_string()) {
        std::fprintf(stderr, "No marketplace manifest in %s\n", folder.c_str());
        return refusedStatus;
    }
    const auto path = folder.lexically_normal().string();
    auto known = readObject(pluginsFolder() / "known_marketplaces.json");
    known[manifest["name"].get<std::string>()]
        = { { "source", { { "source", "directory" }, { "path", path } } }, { "installLocation", path }, { "lastUpdated", now() } };
    return writeObject(pluginsFolder() / "known_marketplaces.json", known) ? 0 : refusedStatus;
}

int installPlugin(const std::string& identifier)
{
    const auto at = identifier.find('@');
    if (at == std::string::npos)
        return usageStatus;
    const auto name = identifier.substr(0, at);
    const auto marketplaceName = identifier.substr(at + 1);
    const auto known = readObject(pluginsFolder() / "known_marketplaces.json");
    if (!known.contains(marketplaceName)) {
        std::fprintf(stderr, "Marketplace %s is not known\n", marketplaceName.c_str());
        return refusedStatus;
    }
    const auto source = known[marketplaceName]["source"];
    const fs::path marketplace = known[marketplaceName]["installLocation"].get<std::string>();
    const auto manifest = readObject(marketplace / ".claude-plugin/marketplace.json");
    const auto plugins = manifest.value("plugins", json::array());
    const auto entry = std::find_if(plugins.begin(), plugins.end(), [&](const json& plugin) { return plugin.value("name", "") == name; });
    if (entry == plugins.end() || !entry->contains("source") || !(*entry)["source"].is_string()) {
        std::fprintf(stderr, "Plugin %s is not in marketplace %s\n", name.c_str(), marketplaceName.c_str());
        return refusedStatus;
    }
    const auto pluginFolder = (marketplace / (*entry)["source"].get<std::string>()).lexically_normal();
    const auto version = readObject(pluginFolder / "plugin.json").value("version", std::string());
    if (version.empty())
        return refusedStatus;
    auto folderName = version;
    std::replace(folderName.begin(), folderName.end(), '+', '-');
    const auto cache = pluginsFolder() / "cache" / marketplaceName / name / folderName;
    std::error_code failed;
    fs::create_directories(cache.parent_path(), failed);
    fs::copy(pluginFolder, cache, fs::copy_options::recursive | fs::copy_options::overwrite_existing, failed);
    if (failed) {
        std::fprintf(stderr, "Could not install %s: %s\n", identifier.c_str(), failed.message().c_str());
        return refusedStatus;
    }

    auto installed = readObject(pluginsFolder() / "installed_plugins.json");
    installed["version"] = 2;
    installed["plugins"][identifier] = json::array(
        { { { "scope", "user" }, { "installPath", cache.string() }, { "version", version }, { "installedAt", now() }, { "lastUpdated", now() } } });
    auto settings = readObject(home() / ".claude/settings.json");
    settings["enabledPlugins"][identifier] = true;
    settings["extraKnownMarketplaces"][marketplaceName] = { { "source", source } };
    return writeObject(pluginsFolder() / "installed_plugins.json", installed) && writeObject(home() / ".claude/settings.json", settings)
        ? 0
        : refusedStatus;
}

int work(char** argv)
{
    const char* node = std::getenv("KV_JOURNEY_NODE");
    if (!node)
        return usageStatus;
    std::vector<char*> arguments { const_cast<char*>(node) };
    for (char** argument = argv + 1; *argument; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    pid_t child = -1;
    if (::posix_spawn(&child, node, nullptr, nullptr, arguments.data(), environ) != 0)
        return refusedStatus;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}

int main(int argc, char** argv)
{
    ::umask(077);
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.size() == 4 && words[0] == "plugin" && words[1] == "marketplace" && words[2] == "add")
        return addMarketplace(words[3]);
    if (words.size() == 5 && words[0] == "plugin" && words[1] == "install" && words[3] == "--scope" && words[4] == "user")
        return installPlugin(words[2]);
    if (!words.empty() && words[0] == "plugin")
        return usageStatus;
    return work(argv);
}
