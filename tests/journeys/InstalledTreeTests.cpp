#include "contract/AutomationPeerRefusal.h"
#include "platform/codeidentity/InstallTreeManifest.h"
#include "tests/journeys/JourneyAgentLaunch.h"
#include "tests/journeys/JourneyAgentSetup.h"
#include "tests/journeys/JourneyDesktop.h"
#include "tests/journeys/JourneyScreenLook.h"
#include "tests/journeys/JourneyTerminal.h"
#include "tests/support/EnvironmentPath.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace kestrovane::installedTreeTests {
namespace {

using test::JourneyDesktop;

std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream stream(file);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The value of the desktop entry's Exec key; empty when it has none.
std::string execOf(const std::filesystem::path& desktopFile)
{
    std::istringstream lines(contentsOf(desktopFile));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Exec="))
            return line.substr(5);
    }
    return {};
}

// Whether a window of the application (its class "kestrovane") shows on the desktop's X server within
// a minute.
bool applicationWindowShows(test::JourneyDesktop& desktop, const std::string& step)
{
    return desktop.run({ "timeout", "60", "xdotool", "search", "--sync", "--onlyvisible", "--classname", "^kestrovane$" }, step) == 0;
}

// The application's log once the status item's last check at launch is behind it.
std::string logAfterLaunch(const JourneyDesktop& desktop)
{
    const auto log = desktop.outputFolder() / "application.log";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string text = contentsOf(log);
    // Another process writes it: there is nothing of ours to wait on.
    while (text.find("reason: initialize-after-1000ms") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        text = contentsOf(log);
    }
    return text;
}

}

// What the install tree gives the desktop and the desktop gives back: the application's icon in the
// hicolor theme (the scalable picture and the PNG sizes), a desktop file that names it and that the
// desktop's validator accepts, and windows and a status item that carry the icon, so that the toolkit
// never warns of an item without one.
TEST(InstalledTree, TheApplicationsIconIsInstalledNamedByAValidDesktopFileAndShown)
{
    JourneyDesktop desktop("installed-tree");
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    const auto theme = desktop.tree() / "share/icons/hicolor";
    EXPECT_TRUE(std::filesystem::is_regular_file(theme / "scalable/apps/kestrovane.svg"));
    for (const int side : { 16, 24, 32, 48, 64, 128, 256 }) {
        SCOPED_TRACE(side);
        const QImage icon(QString::fromStdString((theme / (std::to_string(side) + "x" + std::to_string(side)) / "apps/kestrovane.png").string()));
        EXPECT_EQ(icon.size(), QSize(side, side));
    }
    const auto desktopFile = desktop.tree() / "share/applications/kestrovane.desktop";
    EXPECT_NE(contentsOf(desktopFile).find("\nIcon=kestrovane\n"), std::string::npos);
    // The menu starts the tree's own application by its full path, whatever the search path holds.
    EXPECT_EQ(execOf(desktopFile), (desktop.tree() / "bin/kestrovane").string() + " %U") << contentsOf(desktopFile);
    // The documents the application's and the tool's texts point to are in the tree.
    for (const char* document : { "share/doc/kestrovane/README.md", "share/doc/kestrovane/automation.md" })
        EXPECT_TRUE(std::filesystem::is_regular_file(desktop.tree() / document)) << document;
    EXPECT_NE(AutomationPeerRefusal::unrecognisedProgram.details.find("share/doc/kestrovane/automation.md"), std::string_view::npos);
    EXPECT_NE(contentsOf(desktop.tree() / "share/doc/kestrovane/automation.md").find("## Which agents are recognised"), std::string::npos);
    EXPECT_EQ(desktop.run({ "desktop-file-validate", desktopFile.string() }, "desktop-file-validate"), 0)
        << contentsOf(desktop.outputFolder() / "desktop-file-validate.log");

    ASSERT_NO_FATAL_FAILURE(desktop.completeOnboardingAsAPerson());
    test::expectDrawn(desktop, "home-toolbar", "home_toolbar_pills");
    // Every window of ours on the screen, the toolbar among them, names its icon to the window manager.
    EXPECT_EQ(desktop.run({ "sh", "-c",
                  "for window in $(xdotool search --onlyvisible --classname '^kestrovane$'); do "
                  "xprop -id \"$window\" -notype WM_NAME _NET_WM_ICON | head -n 3; done" },
                  "window-icons"),
        0);
    const auto icons = contentsOf(desktop.outputFolder() / "window-icons.log");
    EXPECT_NE(icons.find("WM_NAME = \"Kestrovane\"\n_NET_WM_ICON = \tIcon (16 x 16):"), std::string::npos) << icons.substr(0, 400);
    EXPECT_EQ(icons.find("_NET_WM_ICON:  not found."), std::string::npos) << icons.substr(0, 400);
    const auto log = logAfterLaunch(desktop);
    ASSERT_NE(log.find("reason: initialize-after-1000ms"), std::string::npos) << "the status item's checks at launch never ran";
    EXPECT_EQ(log.find("No Icon set"), std::string::npos);
    desktop.expectCleanEnd();
}

namespace {

// Installed into a prefix other packages share, as /usr, /usr/local or ~/.local are, the tree runs and
// is set up for agents beside the other packages' programs, libraries and files and a command link in
// its bin/: only its own files are held to its manifest, by the application and by the tool. The
// prefix's bin/kestrovane, the application itself, is never linked over, and the command the agents are
// given runs this tree's kestrovane-mcp.
void setsUpAgentsFromASharedPrefix(JourneyDesktop& desktop, const std::filesystem::path& prefix)
{
    for (const char* other : { "bin/other-tool", "lib/libother.so.1", "share/applications/other.desktop", "share/icons/hicolor/scalable/apps/other.svg",
             "share/doc/other/README" }) {
        std::filesystem::create_directories((prefix / other).parent_path());
        std::ofstream(prefix / other) << "another package's " << other << "\n";
    }
    std::filesystem::create_symlink("../share/kestrovane/kestrovane", prefix / "bin/kestrovane-command");
    // Installed again over them, as an upgrade in place is: the manifest lists Kestrovane's files alone.
    ASSERT_EQ(desktop.run({ test::environmentPath("KV_CMAKE_COMMAND").string(), "--install", test::environmentPath("KV_BINARY_DIR").string(), "--prefix",
                              prefix.string() },
                  "reinstall"),
        0) << contentsOf(desktop.outputFolder() / "reinstall.log");
    EXPECT_NO_THROW(InstallTreeManifest::verify(prefix));
    const auto application = prefix / "bin/kestrovane";
    const auto applicationBytes = contentsOf(application);
    ASSERT_FALSE(applicationBytes.empty());

    ASSERT_TRUE(desktop.startApplication());
    auto& driver = desktop.driver();
    ASSERT_TRUE(driver.waitFor("home_mode_record")) << "shown: " << driver.shownNames();
    EXPECT_EQ(test::setUpCodingAgents(desktop), "Registered") << test::shownTexts(desktop, "settingsAutomation_section");
    std::string unregistered;
    const auto server = test::registeredServer(desktop.home(), unregistered);
    ASSERT_TRUE(server) << unregistered;
    EXPECT_EQ(::access(server->command.c_str(), X_OK), 0) << server->command;
    EXPECT_EQ(std::filesystem::canonical(server->command), std::filesystem::canonical(prefix / "share/kestrovane/kestrovane")) << server->command;
    EXPECT_FALSE(std::filesystem::is_symlink(application));
    EXPECT_EQ(contentsOf(application), applicationBytes) << "the application was replaced";
    const auto help = test::runInTerminal({ server->command.string(), "help" }, desktop.environment(), std::chrono::minutes(1));
    EXPECT_EQ(help.exitCode, 0) << help.output << help.errors;
    EXPECT_TRUE(help.output.starts_with("usage: kestrovane-mcp call <tool> [json|-]")) << help.output << help.errors;
    ASSERT_TRUE(test::closeSettings(desktop)) << "shown: " << driver.shownNames();

    // The tool reaches the application, which judges who started it, as it does from a folder of its own.
    const auto typed = test::runInTerminal({ (prefix / "bin/kestrovane-mcp").string(), "call", "status" }, desktop.environment(), std::chrono::minutes(1));
    std::ofstream(desktop.outputFolder() / "terminal-call.log") << typed.output << typed.errors;
    EXPECT_EQ(typed.exitCode, 2) << typed.output << typed.errors;
    EXPECT_NE(typed.output.find("Kestrovane refused the connection: the program that started kestrovane-mcp is not a recognised coding-agent program."),
        std::string::npos)
        << typed.output << typed.errors;
    desktop.expectCleanEnd();
}

// Quits the application set up and with automation on, to move its tree.
void quitToMove(JourneyDesktop& desktop)
{
    ASSERT_NO_FATAL_FAILURE(desktop.completeOnboardingAsAPerson());
    ASSERT_NO_FATAL_FAILURE(desktop.turnOnLocalAutomationInSettings());
    test::installAgentProgram(desktop.home());
    const auto quit = desktop.endApplication(SIGTERM, std::chrono::seconds(20));
    ASSERT_TRUE(quit && !quit->killed && quit->exitCode == 0) << "the application did not quit cleanly";
    desktop.driver().disconnect();
}

}

TEST(InstalledTree, ATreeInAPrefixSharedWithOtherPackagesIsSetUpForAgents)
{
    JourneyDesktop desktop("shared-prefix", test::JourneyDesktopKind::bare, true);
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    if (::geteuid() != 0) {
        // CI runs as root; a developer's own account cannot install into /opt.
        if (test::runningInCI())
            FAIL() << "only root installs into /opt";
        GTEST_SKIP() << "only root installs into /opt: run as root";
    }
    const test::TemporaryDirectory prefix("/opt");
    const test::SystemCommandLinkRemoval commandLinkRemoval({ desktop.home(), prefix.path() });
    ASSERT_NO_FATAL_FAILURE(quitToMove(desktop));
    ASSERT_TRUE(desktop.moveTree(prefix.path()));
    setsUpAgentsFromASharedPrefix(desktop, prefix.path());
}

// The home's own ~/.local, where the application keeps its data and state and the agent's program lies,
// is the prefix: the tree is moved into it beside them.
TEST(InstalledTree, ATreeInTheHomesLocalPrefixIsSetUpForAgents)
{
    JourneyDesktop desktop("home-local-prefix", test::JourneyDesktopKind::bare, true);
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    const test::SystemCommandLinkRemoval commandLinkRemoval({ desktop.home() });
    ASSERT_NO_FATAL_FAILURE(quitToMove(desktop));
    const auto prefix = desktop.home() / ".local";
    const auto before = desktop.home() / ".local-before-install";
    std::filesystem::rename(prefix, before);
    ASSERT_TRUE(desktop.moveTree(prefix));
    std::filesystem::copy(before, prefix, std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks | std::filesystem::copy_options::skip_existing);
    std::filesystem::remove_all(before);
    setsUpAgentsFromASharedPrefix(desktop, prefix);
}

namespace {

// The paths, relative to the tree, that the tree's install manifest lists; none when it cannot be read.
std::vector<std::filesystem::path> manifestFiles(const std::filesystem::path& tree)
{
    std::vector<std::filesystem::path> files;
    const auto manifest = nlohmann::json::parse(contentsOf(tree / "share/kestrovane/install-manifest.json"), nullptr, false);
    if (!manifest.is_object() || !manifest.contains("files") || !manifest["files"].is_array())
        return files;
    for (const auto& file : manifest["files"]) {
        if (file.is_object() && file.contains("path") && file["path"].is_string())
            files.emplace_back(file["path"].get<std::string>());
    }
    return files;
}

// An install into a prefix the machine shares (/usr/local) taken away when the journey ends: every
// file the installed tree's manifest lists and the manifest itself, then the folders the install made
// there (those missing before it that a tree of the same layout holds), where left empty.
class SharedPrefixInstall {
public:
    SharedPrefixInstall(std::filesystem::path prefix, const std::filesystem::path& sameLayout)
        : m_prefix(std::move(prefix))
    {
        for (const auto& file : manifestFiles(sameLayout)) {
            for (auto folder = file.parent_path(); !folder.empty(); folder = folder.parent_path()) {
                if (!std::filesystem::exists(std::filesystem::symlink_status(m_prefix / folder)))
                    m_madeFolders.insert(folder);
            }
        }
    }
    ~SharedPrefixInstall()
    {
        std::error_code ignored;
        for (const auto& file : manifestFiles(m_prefix))
            std::filesystem::remove(m_prefix / file, ignored);
        for (const char* own : { "share/kestrovane/install-manifest.json", "share/kestrovane/install-manifest.sig", "share/kestrovane/.install-manifest-files" })
            std::filesystem::remove(m_prefix / own, ignored);
        // Deeper folders sort after the folders that hold them.
        for (auto folder = m_madeFolders.rbegin(); folder != m_madeFolders.rend(); ++folder)
            std::filesystem::remove(m_prefix / *folder, ignored);
    }
    SharedPrefixInstall(const SharedPrefixInstall&) = delete;
    SharedPrefixInstall& operator=(const SharedPrefixInstall&) = delete;

private:
    std::filesystem::path m_prefix;
    std::set<std::filesystem::path> m_madeFolders;
};

}

// Installed into /usr/local, set up for agents, the application is still what `kestrovane` starts: typed
// in a login shell whose PATH Debian's ~/.profile puts ~/.local/bin first on (where an earlier set-up of
// a user who could not write /usr/local/bin linked its command under the application's name), and run
// from the desktop entry's Exec. Each time the application's window shows on the X server; the command-
// line tool would end without one.
TEST(InstalledTree, AfterSetUpInUsrLocalATypedKestrovaneAndTheMenuEntryStartTheApplication)
{
    JourneyDesktop desktop("usr-local-prefix", test::JourneyDesktopKind::bare, true);
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    if (::geteuid() != 0) {
        // CI runs as root; a developer's own account cannot install into /usr/local.
        if (test::runningInCI())
            FAIL() << "only root installs into /usr/local";
        GTEST_SKIP() << "only root installs into /usr/local: run as root";
    }
    const std::filesystem::path prefix = "/usr/local";
    // Other journeys link into /usr/local/bin as root: none does while this one installs there.
    const test::SystemCommandLinkRemoval commandLinkRemoval({ desktop.home(), prefix / "share/kestrovane" });
    for (const char* ours : { "bin/kestrovane", "bin/kestrovane-mcp", "share/kestrovane" }) {
        if (std::filesystem::exists(std::filesystem::symlink_status(prefix / ours)))
            GTEST_SKIP() << "Kestrovane is installed in /usr/local already (" << ours << "), and stays as it is";
    }
    const SharedPrefixInstall install(prefix, desktop.tree());
    ASSERT_NO_FATAL_FAILURE(quitToMove(desktop));
    ASSERT_TRUE(desktop.installTree(prefix)) << contentsOf(desktop.outputFolder() / "install-prefix.log");

    // A home as Debian makes one, with the link an earlier set-up left in ~/.local/bin.
    const auto home = desktop.home();
    std::filesystem::copy_file("/etc/skel/.profile", home / ".profile", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(home / ".local/bin");
    const auto earlierLink = home / ".local/bin/kestrovane";
    std::filesystem::create_symlink(prefix / "share/kestrovane/kestrovane", earlierLink);

    ASSERT_TRUE(desktop.startApplication());
    auto& driver = desktop.driver();
    ASSERT_TRUE(driver.waitFor("home_mode_record")) << "shown: " << driver.shownNames();
    EXPECT_EQ(test::setUpCodingAgents(desktop), "Registered") << test::shownTexts(desktop, "settingsAutomation_section");
    std::string unregistered;
    const auto server = test::registeredServer(home, unregistered);
    ASSERT_TRUE(server) << unregistered;
    EXPECT_EQ(std::filesystem::canonical(server->command), std::filesystem::canonical(prefix / "share/kestrovane/kestrovane")) << server->command;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(earlierLink))) << "set-up left the link that hides the application";
    for (const auto& folder : { prefix / "bin", home / ".local/bin" }) {
        const auto named = folder / "kestrovane";
        EXPECT_TRUE(!std::filesystem::exists(std::filesystem::symlink_status(named)) || !std::filesystem::is_symlink(named))
            << named << " leads elsewhere than the application";
    }
    ASSERT_TRUE(test::closeSettings(desktop)) << "shown: " << driver.shownNames();
    const auto quit = desktop.endApplication(SIGTERM, std::chrono::seconds(20));
    ASSERT_TRUE(quit && !quit->killed && quit->exitCode == 0) << "the application did not quit cleanly";
    driver.disconnect();

    // Typed in a login shell: its PATH is the one ~/.profile makes.
    const auto path = test::runInTerminal({ "bash", "-lc", "command -v kestrovane" }, desktop.environment(), std::chrono::minutes(1));
    EXPECT_EQ(path.output, (prefix / "bin/kestrovane").string() + "\n") << path.errors;
    ASSERT_TRUE(desktop.startApplicationWith({ "bash", "-lc", "exec kestrovane" }));
    EXPECT_TRUE(applicationWindowShows(desktop, "window-after-typing")) << "no window of the application came";
    ASSERT_TRUE(driver.waitFor("home_mode_record")) << "shown: " << driver.shownNames();
    desktop.screenshot("typed-kestrovane");
    const auto typedQuit = desktop.endApplication(SIGTERM, std::chrono::seconds(20));
    ASSERT_TRUE(typedQuit && !typedQuit->killed && typedQuit->exitCode == 0) << "the application did not quit cleanly";
    driver.disconnect();

    // From the menu: the entry's Exec, its field code left out as a launcher does without files.
    const auto exec = execOf(prefix / "share/applications/kestrovane.desktop");
    ASSERT_EQ(exec, (prefix / "bin/kestrovane").string() + " %U");
    ASSERT_TRUE(desktop.startApplicationWith({ "sh", "-c", "exec " + exec.substr(0, exec.size() - 3) }));
    EXPECT_TRUE(applicationWindowShows(desktop, "window-from-the-menu")) << "no window of the application came";
    ASSERT_TRUE(driver.waitFor("home_mode_record")) << "shown: " << driver.shownNames();
    desktop.screenshot("menu-entry");
    desktop.expectCleanEnd();
}

}
