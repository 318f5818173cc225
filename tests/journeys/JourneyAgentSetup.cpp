#include "tests/journeys/JourneyAgentSetup.h"

#include "tests/journeys/JourneyDesktop.h"
#include "tests/journeys/JourneyScreenLook.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace kestrovane::test {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* pluginIdentifier = "kestrovane@kestrovane-local";
constexpr const char* systemCommandFolder = "/usr/local/bin";
// How many SystemCommandLinkRemoval objects of this process hold the folder alone: a look of the same
// process then needs no hold of its own, and taking one would wait for this process's own.
std::atomic<int> heldAlone = 0;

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

// Once Remove was confirmed: the state the row showed before it, and the removal's work, are behind.
bool removalAnswered(const json& state)
{
    const auto text = shownText(state);
    for (const auto* passing : { "", "Registered", "Removing…", "Checking…" }) {
        if (text == passing)
            return false;
    }
    return true;
}

bool overlaps(const json& a, const json& b)
{
    const auto left = [](const json& w) { return w["x"].get<int>(); };
    const auto top = [](const json& w) { return w["y"].get<int>(); };
    const auto right = [&](const json& w) { return left(w) + w["width"].get<int>(); };
    const auto bottom = [&](const json& w) { return top(w) + w["height"].get<int>(); };
    return left(a) < right(b) && left(b) < right(a) && top(a) < bottom(b) && top(b) < bottom(a);
}

// A window manager keeps the toolbar above the settings window, where it may cover the button: the
// person drags the settings window up by its title bar until the button is clear of the toolbar.
bool moveClearOfTheToolbar(JourneyDesktop& desktop, const std::string& objectName)
{
    auto& driver = desktop.driver();
    const auto target = driver.waitFor(objectName);
    if (!target)
        return false;
    const auto toolbars = driver.find("home_view");
    if (toolbars.empty() || !overlaps(*target, toolbars.front()))
        return true;
    const auto window = target->value("window", std::string());
    std::optional<json> close;
    for (const auto& button : driver.find("windowCloseButton")) {
        if (button.value("window", std::string()) == window)
            close = button;
    }
    if (!close)
        return false;
    const auto rise = (*target)["y"].get<int>() + (*target)["height"].get<int>() - toolbars.front()["y"].get<int>() + 24;
    const auto x = std::to_string((*close)["x"].get<int>() + 240);
    const auto y = (*close)["y"].get<int>() + (*close)["height"].get<int>() / 2;
    // A window manager takes the move over once the application asks it to, after the press: the
    // pointer moves in steps a hand would take.
    if (desktop.xdotool({ "mousemove", "--sync", x, std::to_string(y), "mousedown", "1", "sleep", "0.4", "mousemove", "--sync", x,
            std::to_string(y - rise / 2), "sleep", "0.2", "mousemove", "--sync", x, std::to_string(y - rise), "sleep", "0.2", "mouseup", "1" })
        != 0)
        return false;
    const auto moved = driver.waitFor(objectName, [&](const json& shown) { return !overlaps(shown, toolbars.front()); });
    return moved.has_value();
}

}

SystemCommandLinkRemoval::SystemCommandLinkRemoval(std::vector<fs::path> journeyFolders)
    : m_journeyFolders(std::move(journeyFolders))
    , m_folder(::open(systemCommandFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_folder >= 0 && ::flock(m_folder, LOCK_EX) != 0) {
        ::close(m_folder);
        m_folder = -1;
    }
    if (m_folder >= 0)
        ++heldAlone;
}

SystemCommandLinkRemoval::~SystemCommandLinkRemoval()
{
    // The command link, and the one a journey may have made as an earlier set-up would.
    for (const char* name : { "kestrovane-mcp", "kestrovane" }) {
        const fs::path link = fs::path(systemCommandFolder) / name;
        std::error_code failed;
        const auto target = fs::read_symlink(link, failed);
        for (const auto& folder : m_journeyFolders) {
            const auto relative = target.lexically_relative(folder);
            if (!failed && !relative.empty() && *relative.begin() != "..") {
                fs::remove(link, failed);
                break;
            }
        }
    }
    if (m_folder >= 0) {
        --heldAlone;
        ::close(m_folder);
    }
}

SystemCommandFolderLook::SystemCommandFolderLook()
    : m_folder(heldAlone > 0 ? -1 : ::open(systemCommandFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_folder >= 0 && ::flock(m_folder, LOCK_SH) != 0) {
        ::close(m_folder);
        m_folder = -1;
    }
}

SystemCommandFolderLook::~SystemCommandFolderLook()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

std::string setUpCodingAgents(JourneyDesktop& desktop)
{
    auto& driver = desktop.driver();
    if (driver.find("settingsAutomation_section").empty()) {
        if (!desktop.openSettings() || !driver.waitFor("settingsSidebar_automation") || !desktop.click("settingsSidebar_automation"))
            return "";
    }
    if (!moveClearOfTheToolbar(desktop, "settingsAutomation_setup") || !desktop.click("settingsAutomation_setup"))
        return "";
    const auto state = driver.waitFor("settingsAutomation_setupState", answered, std::chrono::minutes(2));
    if (state)
        expectDrawn(desktop, "agent-setup", "settingsAutomation_setupState");
    return state ? shownText(*state) : std::string();
}

std::string removeCodingAgentSetUp(JourneyDesktop& desktop)
{
    auto& driver = desktop.driver();
    if (driver.find("settingsAutomation_section").empty()) {
        if (!desktop.openSettings() || !driver.waitFor("settingsSidebar_automation") || !desktop.click("settingsSidebar_automation"))
            return "";
    }
    if (!moveClearOfTheToolbar(desktop, "settingsAutomation_remove") || !desktop.click("settingsAutomation_remove"))
        return "";
    if (!driver.waitFor("settingsAutomation_removeConfirm"))
        return "";
    if (!desktop.click("settingsAutomation_removeConfirm"))
        return "";
    const auto state = driver.waitFor("settingsAutomation_setupState", removalAnswered, std::chrono::minutes(2));
    return state ? shownText(*state) : std::string();
}

bool turnOnAutomation(JourneyDesktop& desktop)
{
    auto& driver = desktop.driver();
    if (driver.find("settingsAutomation_section").empty()) {
        if (!desktop.openSettings() || !driver.waitFor("settingsSidebar_automation") || !desktop.click("settingsSidebar_automation"))
            return false;
    }
    const auto ready = [](const json& shown) { return shown.value("text", "") == "Ready"; };
    const auto title = driver.waitFor("settingsAutomation_runtimeTitle");
    if (!title)
        return false;
    if (ready(*title))
        return true;
    if (!moveClearOfTheToolbar(desktop, "settingsAutomation_toggle") || !desktop.click("settingsAutomation_toggle"))
        return false;
    return driver.waitFor("settingsAutomation_runtimeTitle", ready).has_value();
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

HomeListing listHome(const fs::path& home, const std::vector<fs::path>& excluded)
{
    HomeListing listing;
    for (auto entry = fs::recursive_directory_iterator(home, fs::directory_options::none); entry != fs::recursive_directory_iterator(); ++entry) {
        const auto relative = entry->path().lexically_relative(home);
        if (std::any_of(excluded.begin(), excluded.end(), [&](const fs::path& path) {
                const auto inside = relative.lexically_relative(path);
                return !inside.empty() && *inside.begin() != "..";
            })) {
            if (entry->is_directory() && !entry->is_symlink())
                entry.disable_recursion_pending();
            continue;
        }
        std::string what = "other";
        if (entry->is_symlink())
            what = "symlink " + fs::read_symlink(entry->path()).string();
        else if (entry->is_directory())
            what = "directory";
        else if (entry->is_regular_file()) {
            // The installed tree in ~/.local is most of it: read in blocks by the library, not byte by byte.
            QFile file(QString::fromStdString(entry->path().string()));
            QCryptographicHash hash(QCryptographicHash::Sha1);
            const bool read = file.open(QIODevice::ReadOnly) && hash.addData(&file);
            what = "file " + std::to_string(entry->file_size()) + " " + (read ? hash.result().toHex().toStdString() : std::string("unreadable"));
        }
        listing[relative.string()] = what;
    }
    return listing;
}

std::string homeDifferences(const HomeListing& before, const HomeListing& after)
{
    std::string differences;
    auto entryIn = [](const HomeListing& listing, const std::string& path) {
        const auto found = listing.find(path);
        return found == listing.end() ? std::string("absent") : found->second;
    };
    auto paths = before;
    paths.insert(after.begin(), after.end());
    for (const auto& [path, unused] : paths) {
        const auto was = entryIn(before, path);
        const auto is = entryIn(after, path);
        if (was != is)
            differences += path + ": " + was + " -> " + is + "\n";
    }
    return differences;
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
