#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

class JourneyDesktop;

// The coding agent's side of the set-up, as a person does it: the settings window opened with its
// shortcut on the Automation tab, "Set up" pressed, and the state the section settles on read.
// Answers the state's text ("" when the section never showed), after a screenshot of it.
std::string setUpCodingAgents(JourneyDesktop&);
// Remove… on the same row, confirmed in its question, as a person takes the set-up away again. Answers
// the state's text once the removal has answered ("" when the row or the question never showed).
std::string removeCodingAgentSetUp(JourneyDesktop&);
// The "Allow local automation" switch of the settings window's Automation tab turned on (the tab
// opened as setUpCodingAgents does), and the server then Ready; false when it never was.
bool turnOnAutomation(JourneyDesktop&);
// Closes the settings window with its close button; true when none is open then.
bool closeSettings(JourneyDesktop&);
// The texts the shown widgets of that name show through their labels, a line each.
std::string shownTexts(JourneyDesktop&, const std::string& objectName);

// Every path below the home, relative to it, with what it is: "directory", "symlink <target>", "file
// <size> <hash of its bytes>" (or "other"), except those below the paths given (relative to the home).
using HomeListing = std::map<std::string, std::string>;
HomeListing listHome(const std::filesystem::path& home, const std::vector<std::filesystem::path>& excluded);
// The paths whose entry differs between two listings, each with its entries before and after
// ("absent" for none), a line each; empty when they are alike.
std::string homeDifferences(const HomeListing& before, const HomeListing& after);

// The set-up of a user who owns /usr/local/bin (root, as on a CI machine) links the command there,
// outside the journey's home, where a journey on another desktop running at the same time would link its
// own: this object holds the folder (a lock on it) for the journey's time, and the link goes with it
// when it leads into one of the journey's folders (its home, and the folder it installs into).
class SystemCommandLinkRemoval {
public:
    explicit SystemCommandLinkRemoval(std::vector<std::filesystem::path> journeyFolders);
    ~SystemCommandLinkRemoval();
    SystemCommandLinkRemoval(const SystemCommandLinkRemoval&) = delete;
    SystemCommandLinkRemoval& operator=(const SystemCommandLinkRemoval&) = delete;

private:
    std::vector<std::filesystem::path> m_journeyFolders;
    int m_folder = -1;
};

// A shared hold on the same folder, for a journey that reads what is there (the settings' set-up state)
// while others may set up as root: what it reads stays true while it looks. Where this process holds the
// folder alone already (SystemCommandLinkRemoval), it takes no hold of its own.
class SystemCommandFolderLook {
public:
    SystemCommandFolderLook();
    ~SystemCommandFolderLook();
    SystemCommandFolderLook(const SystemCommandFolderLook&) = delete;
    SystemCommandFolderLook& operator=(const SystemCommandFolderLook&) = delete;

private:
    int m_folder = -1;
};

// The command and arguments of the MCP server that Claude Code's set-up registered in the home: the
// plugin the home's ~/.claude/plugins/installed_plugins.json records, and that plugin's MCP file in its
// installed folder. Empty when nothing is registered, with the reason in `why`.
struct RegisteredServer {
    std::filesystem::path command;
    std::vector<std::string> arguments;
};
std::optional<RegisteredServer> registeredServer(const std::filesystem::path& home, std::string& why);

}
