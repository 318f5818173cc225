#include "app/setup/AutomationSetupInstallerCommandLocations.h"
#include "app/setup/AutomationSetupInstallerFailure.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"
#include "app/setup/tests/SetupAccountLookups.h"
#include "app/setup/tests/SetupFolderEntries.h"
#include "tests/support/FileModes.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrovane::automationSetupInstallerCommandLocationsTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationSetupInstaller;

// A home folder of its own and a system command folder of the test's own in place of "/usr/local/bin".
struct CommandFolders {
    test::AgentHome agent;
    fs::path system = agent.root / "usr-local-bin";
    CommandDirectoryCandidates candidates { .system = system, .user = agent.home / ".local" / "bin" };

    static fs::path folder(const fs::path& path, mode_t mode = 0755)
    {
        fs::create_directories(path);
        fs::permissions(path, fs::perms(mode));
        return path;
    }
    void chown(const fs::path& path) const { EXPECT_EQ(::lchown(path.c_str(), test::unusedUserID(), ::getgid()), 0); }
    void chgrp(const fs::path& path) const { EXPECT_EQ(::lchown(path.c_str(), ::getuid(), test::unusedUserID()), 0); }
};

// "system", "user", another folder's path, or the failure's case.
std::string chosen(const CommandFolders& folders, const SetupFileAccess& access)
{
    try {
        const auto directory = commandDirectoryForInstall(folders.candidates, access);
        return directory == folders.system ? "system" : directory == folders.candidates.user ? "user" : directory.native();
    } catch (const Failure& failure) {
        return std::string(rawValue(failure.kind()));
    }
}

TEST(AutomationSetupInstallerCommandLocations, TheSystemFolderIsChosenOnlyAsTheUsersOwnAndElseTheHomeFolderChainIfItIsSafe)
{
    using Arrange = std::function<void(CommandFolders&)>;
    struct Case {
        const char* name;
        Arrange arrange;
        std::string outcome;
    };
    const auto noSystem = [](CommandFolders&) {};
    const std::vector<Case> cases = {
        { "the system folder the user's", [](CommandFolders& folders) { CommandFolders::folder(folders.system); }, "system" },
        { "no system folder, nothing below home yet", noSystem, "user" },
        { "the system folder of another owner",
            [](CommandFolders& folders) { folders.chown(CommandFolders::folder(folders.system)); }, "user" },
        { "the system folder writable by others", [](CommandFolders& folders) { CommandFolders::folder(folders.system, 0777); }, "user" },
        { "the system folder a link to a folder of the user's",
            [](CommandFolders& folders) { fs::create_directory_symlink(CommandFolders::folder(folders.agent.root / "real"), folders.system); },
            "user" },
        { "the user folder in place", [](CommandFolders& folders) { CommandFolders::folder(folders.candidates.user); }, "user" },
        { ".local a link",
            [](CommandFolders& folders) {
                fs::create_directory_symlink(CommandFolders::folder(folders.agent.root / "elsewhere"), folders.agent.home / ".local");
            },
            "noWritableDirectory" },
        { ".local of another owner", [](CommandFolders& folders) { folders.chown(CommandFolders::folder(folders.agent.home / ".local")); },
            "noWritableDirectory" },
        { ".local writable by another group",
            [](CommandFolders& folders) { folders.chgrp(CommandFolders::folder(folders.agent.home / ".local", 0775)); },
            "noWritableDirectory" },
        { ".local group-writable, as root", [](CommandFolders& folders) { CommandFolders::folder(folders.agent.home / ".local", 0775); },
            "noWritableDirectory" },
        { "bin of another owner", [](CommandFolders& folders) { folders.chown(CommandFolders::folder(folders.candidates.user)); },
            "noWritableDirectory" },
        { "bin a file", [](CommandFolders& folders) { test::writeFileAt(folders.candidates.user, "#!/bin/sh\n"); }, "noWritableDirectory" },
        { "the home folder writable by others", [](CommandFolders& folders) { fs::permissions(folders.agent.home, fs::perms(0777)); },
            "noWritableDirectory" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CommandFolders folders;
        testCase.arrange(folders);
        const auto before = test::setupFolderEntries(folders.agent.home);
        // As root, so that no group counts as a private one whatever the accounts say.
        EXPECT_EQ(chosen(folders, test::agentAccounts({})), testCase.outcome);
        EXPECT_EQ(test::setupFolderEntries(folders.agent.home), before) << "choosing creates nothing";
    }
}

TEST(AutomationSetupInstallerCommandLocations, PreparingCreatesTheHomeFolderChainAndOnlyOpensAnyOtherFolder)
{
    CommandFolders folders;
    CommandFolders::folder(folders.agent.home / ".local", 0750);
    const auto user = prepareCommandDirectoryForWriting(folders.candidates.user, folders.candidates, test::strictAccounts());
    EXPECT_EQ(user.url(), folders.candidates.user);
    EXPECT_EQ(test::modeOf(folders.agent.home / ".local"), 0750u) << "a folder found in place keeps its mode";
    EXPECT_EQ(test::modeOf(folders.candidates.user), 0700u);

    EXPECT_EQ(test::setupOutcomeOf([&] { prepareCommandDirectoryForWriting(folders.system, folders.candidates, test::strictAccounts()); }),
        "AutomationSetupInstaller.Failure.noWritableDirectory");
    EXPECT_FALSE(fs::exists(folders.system)) << "only the home folder chain is created";
    CommandFolders::folder(folders.system);
    EXPECT_EQ(prepareCommandDirectoryForWriting(folders.system, folders.candidates, test::strictAccounts()).url(), folders.system);
}

TEST(AutomationSetupInstallerCommandLocations, AGroupWritableLocalFolderOfTheUsersPrivateGroupIsUsedAsItIs)
{
    if (::geteuid() != 0 && ::getegid() != static_cast<gid_t>(::getuid()))
        GTEST_SKIP() << "the user's group is not numbered as the user, so no folder of it can be of a private group";
    CommandFolders folders;
    // The ordinary user must reach its home folder.
    fs::permissions(folders.agent.root, fs::perms(0755));
    CommandFolders::folder(folders.agent.home / ".local", 0775);
    const auto failures = test::runAsOrdinaryUser(folders.agent.home, [&](test::ChildChecks& checks) {
        checks.expect(::getuid() != 0, "runs as root");
        checks.expect(chosen(folders, test::agentAccounts({ "agent", "bob" })) == "noWritableDirectory", "a shared group's 0775 .local is used");
        checks.expect(chosen(folders, test::agentAccounts({})) == "user", "the private group's 0775 .local is refused");
        const auto prepared = test::setupOutcomeOf(
            [&] { prepareCommandDirectoryForWriting(folders.candidates.user, folders.candidates, test::agentAccounts({})); });
        checks.expect(prepared.empty(), "the chain was not prepared: " + prepared);
        checks.expect(test::modeOf(folders.agent.home / ".local") == 0775, ".local was re-permissioned");
        checks.expect(test::modeOf(folders.candidates.user) == 0700, "bin is not 0700");
    });
    EXPECT_EQ(failures, "");
}

// Fixture configuration files below a root of the test's own, and a home folder.
struct SearchPathScene {
    test::AgentHome agent;
    fs::path system = test::AgentHome::makeFolder(agent.root / "system");
    LoginPathSources sources { .systemRoot = system, .homeDirectory = agent.home, .currentDirectory = "/kv-current" };

    void write(const fs::path& relative, std::string_view bytes) const
    {
        test::writeFileAt(relative.native().starts_with("~/") ? agent.home / relative.native().substr(2) : system / relative, bytes);
    }
};

TEST(AutomationSetupInstallerCommandLocations, TheLoginSearchPathGathersItsFoldersFromThePlacesALoginReadsWithoutRunningThem)
{
    struct Case {
        const char* name;
        std::optional<std::string> path;
        std::vector<std::pair<std::string, std::string>> files;
        std::set<std::string> directories;
    };
    const std::vector<Case> cases = {
        { "nothing", std::nullopt, {}, {} },
        { "the environment's PATH", "/kv/a::/kv/b: /kv/spaced\t:  :\t:relative/bin:/kv/a/../c", {},
            { "/kv/a", "/kv/b", "/kv/spaced", "/kv-current/relative/bin", "/kv/c" } },
        { "assignments of etc/environment",
            std::nullopt,
            { { "etc/environment",
                "PATH=\"/kv/e1:/kv/e2\"\n"
                "export PATH='/kv/e3'\n"
                "  PATH=/kv/e4  \r\n"
                "# PATH=/kv/commented\n"
                "PATH=\"/kv/e5:$PATH:${HOME}/bin\"\n"
                "MANPATH=/kv/manual\n"
                "LANG=C.UTF-8\n" } },
            { "/kv/e1", "/kv/e2", "/kv/e3", "/kv/e4", "/kv/e5" } },
        { "the .conf files of both environment.d folders",
            std::nullopt,
            { { "etc/environment.d/10-first.conf", "PATH=/kv/d1\n" }, { "etc/environment.d/20-second.conf", "PATH=/kv/d2:${PATH}\n" },
                { "etc/environment.d/notes.txt", "PATH=/kv/ignored\n" }, { "etc/environment.d/.conf", "PATH=/kv/unnamed\n" },
                { "~/.config/environment.d/path.conf", "PATH=$HOME/bin:/kv/user\n" } },
            { "/kv/d1", "/kv/d2", "/kv/user" } },
        { "ENV_PATH of etc/login.defs",
            std::nullopt,
            { { "etc/login.defs", "ENV_SUPATH\tPATH=/kv/root\nENV_PATH\tPATH=/kv/l1:/kv/l2\n#ENV_PATH /kv/commented\nENV_PATH /kv/l3\nENV_PATHS /kv/other\n" } },
            { "/kv/l1", "/kv/l2", "/kv/l3" } },
        { "a profile that adds ~/.local/bin",
            std::nullopt,
            { { "~/.profile", "if [ -d \"$HOME/.local/bin\" ] ; then\n    PATH=\"$HOME/.local/bin:$PATH\"\nfi\n" } },
            { "<home>/.local/bin" } },
        { "a profile that only mentions it in a comment", std::nullopt, { { "~/.profile", "  # PATH=\"$HOME/.local/bin:$PATH\"\n" } }, {} },
        { "files that are not UTF-8", std::nullopt, { { "etc/environment", "PATH=/kv/x\xff\n" }, { "~/.profile", "$HOME/.local/bin\xc0\n" } }, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SearchPathScene scene;
        scene.sources.environmentPATH = testCase.path;
        for (const auto& [file, bytes] : testCase.files)
            scene.write(file, bytes);
        std::set<std::string> expected;
        for (const auto& directory : testCase.directories)
            expected.insert(directory.starts_with("<home>") ? scene.agent.home.native() + directory.substr(6) : directory);
        EXPECT_EQ(loginPathDirectories(scene.sources), expected);
    }
}

TEST(AutomationSetupInstallerCommandLocations, SearchPathEntriesAreCanonicalFoldersAndStrangeFilesAddNothing)
{
    SearchPathScene scene;
    const auto real = test::AgentHome::makeFolder(scene.agent.root / "real-bin");
    fs::create_directory_symlink(real, scene.agent.root / "linked-bin");
    scene.sources.environmentPATH = (scene.agent.root / "linked-bin").native() + ":" + (scene.agent.root / "linked-bin/../real-bin/.").native();
    fs::create_directories(scene.system / "etc");
    ASSERT_EQ(::mkfifo((scene.system / "etc/environment").c_str(), 0644), 0);
    fs::create_directories(scene.system / "etc/login.defs");
    EXPECT_EQ(loginPathDirectories(scene.sources), (std::set<std::string> { real.native() })) << "a FIFO and a folder are read as nothing";
}

TEST(AutomationSetupInstallerCommandLocations, PathEntriesAreTheNonEmptyLinesBetweenEveryKindOfLineBreak)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        { "every line break", "a\nb\r\nc\rd\ve\ff\xC2\x85g\xE2\x80\xA8h\xE2\x80\xA9i", { "a", "b", "c", "d", "e", "f", "g", "h", "i" } },
        { "empty lines dropped, spaces kept", "\n\n /x \r\n\r\n\t\n", { " /x ", "\t" } },
        { "empty", "", {} },
        { "not UTF-8", "/usr/bin\n/opt/\xff\n", {} },
        { "other characters of those bytes", "\xC2\xA0x\xE2\x80\xA7y", { "\xC2\xA0x\xE2\x80\xA7y" } },
    };
    test::TemporaryDirectory folder;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(pathEntries(folder.write("paths", testCase.bytes)), testCase.lines);
    }
    EXPECT_EQ(pathEntries(folder / "missing"), std::vector<std::string> {});
    EXPECT_EQ(pathEntries(folder.path()), std::vector<std::string> {});
}

}
}
