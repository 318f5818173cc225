#include "tests/journeys/JourneyAgentSetup.h"

#include "tests/journeys/JourneyDesktop.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace kestrovane::test {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* pluginIdentifier = "kestrovane@kestrovane-local";

json readJSON(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return json::parse(std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()), nullptr, false);
}

// What the row says once the set-up has answered: neither the state before it ran nor one of work.
std::string shownText(const json& widget)
{
    std::string text;
    for (const auto& line : widget.value("texts", json::array()))
        text += (text.empty() ? "" : "\n") + line.get<std::string>();
    return text;
}

bool answered(const json& state)
{
    const auto text = shownText(state);
    for (const auto* passing : { "", "Not set up", "Registering…", "Checking…", "Removing…" }) {
        if (text == passing)
            return false;
    }
    return true;
}

}

SystemCommandLinkRemoval::~SystemCommandLinkRemoval()
{
    const fs::path link = "/usr/local/bin/kestrovane";
    std::error_code failed;
    const auto target = fs::read_symlink(link, failed);
    const auto relative = target.lexically_relative(m_home);
    if (!failed && !relative.empty() && *relative.begin() != "..")
        fs::remove(link, failed);
}

std::string setUpCodingAgents(JourneyDesktop& desktop)
{
    auto& driver = desktop.driver();
    // The application's settings shortcut, typed into whichever of its windows has the focus.
    if (driver.find("settingsAutomation_section").empty()) {
        if (desktop.xdotool({ "key", "--clearmodifiers", "ctrl+comma" }) != 0 || !driver.waitFor("settingsSidebar_automation")
            || !desktop.click("settingsSidebar_automation"))
            return "";
    }
    if (!driver.waitFor("settingsAutomation_setup") || !desktop.click("settingsAutomation_setup"))
        return "";
    const auto state = driver.waitFor("settingsAutomation_setupState", answered, std::chrono::minutes(2));
    desktop.screenshot("agent-setup");
    return state ? shownText(*state) : std::string();
}

bool closeSettings(JourneyDesktop& desktop)
{
    auto& driver = desktop.driver();
    const auto sections = driver.find("settingsAutomation_section");
    if (sections.empty())
        return true;
    const auto window = sections.front().value("window", std::string());
    for (const auto& button : driver.find("windowCloseButton")) {
        if (button.value("window", std::string()) != window)
            continue;
        const auto x = button["x"].get<int>() + button["width"].get<int>() / 2;
        const auto y = button["y"].get<int>() + button["height"].get<int>() / 2;
        if (desktop.xdotool({ "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1" }) != 0)
            return false;
        return driver.waitUntilGone("settingsAutomation_section");
    }
    return false;
}

std::string shownTexts(JourneyDesktop& desktop, const std::string& objectName)
{
    std::string texts;
    for (const auto& widget : desktop.driver().find(objectName))
        texts += shownText(widget) + "\n";
    return texts;
}

std::optional<RegisteredServer> registeredServer(const fs::path& home, std::string& why)
{
    const auto installed = readJSON(home / ".claude/plugins/installed_plugins.json");
    const auto settings = readJSON(home / ".claude/settings.json");
    if (!settings.is_object() || settings["enabledPlugins"].value(pluginIdentifier, false) != true) {
        why = std::string("the agent's settings do not enable ") + pluginIdentifier + ": " + settings.dump();
        return std::nullopt;
    }
    if (!installed.is_object() || !installed["plugins"][pluginIdentifier].is_array() || installed["plugins"][pluginIdentifier].empty()) {
        why = std::string("the agent records no installed ") + pluginIdentifier + ": " + installed.dump();
        return std::nullopt;
    }
    const fs::path folder = installed["plugins"][pluginIdentifier][0].value("installPath", std::string());
    // The plugin's manifest may name its MCP file, relative to the plugin's folder; .mcp.json there
    // otherwise, as the agent reads it.
    const auto manifest = readJSON(folder / ".claude-plugin/plugin.json");
    const auto named = manifest.is_object() && manifest.contains("mcpServers") && manifest["mcpServers"].is_string();
    const auto servers = readJSON(folder / (named ? manifest["mcpServers"].get<std::string>() : std::string(".mcp.json")));
    const auto server = servers.is_object() ? servers["mcpServers"]["kestrovane"] : json();
    if (!server.is_object() || !server["command"].is_string()) {
        why = "the installed plugin in " + folder.string() + " names no kestrovane server: " + manifest.dump() + " " + servers.dump();
        return std::nullopt;
    }
    RegisteredServer registered { server["command"].get<std::string>(), {} };
    for (const auto& argument : server.value("args", json::array()))
        registered.arguments.push_back(argument.get<std::string>());
    return registered;
}

}
