#include "platform/paths/Paths.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace pathsTests {

using namespace kestrovane;

TEST(Paths, FollowsTheBaseDirectoryVariablesAndIgnoresRelativeOnes)
{
    struct Case {
        const char* name;
        const char* dataHome;
        const char* configHome;
        const char* support;
        const char* config;
    };
    const Case cases[] = {
        { "unset", nullptr, nullptr, "/home/ann/.local/share/Kestrovane", "/home/ann/.config/Kestrovane" },
        { "set", "/data", "/conf", "/data/Kestrovane", "/conf/Kestrovane" },
        { "empty", "", "", "/home/ann/.local/share/Kestrovane", "/home/ann/.config/Kestrovane" },
        { "relative", "rel/data", "rel/conf", "/home/ann/.local/share/Kestrovane", "/home/ann/.config/Kestrovane" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::ScopedEnvironment environment;
        environment.set("HOME", "/home/ann");
        testCase.dataHome ? environment.set("XDG_DATA_HOME", testCase.dataHome) : environment.unset("XDG_DATA_HOME");
        testCase.configHome ? environment.set("XDG_CONFIG_HOME", testCase.configHome) : environment.unset("XDG_CONFIG_HOME");
        EXPECT_EQ(Paths::supportDirectory(), testCase.support);
        EXPECT_EQ(Paths::configDirectory(), testCase.config);
    }
}

TEST(Paths, DevelopmentChannelLivesBesideTheReleaseFolder)
{
    Paths::ScopedOverrides overrides({ .dataHome = "/d" });
    EXPECT_EQ(Paths::supportDirectory(false), "/d/Kestrovane");
    EXPECT_EQ(Paths::supportDirectory(true), "/d/Kestrovane Dev");
}

TEST(Paths, CacheFolderFollowsItsBaseDirectoryVariable)
{
    test::ScopedEnvironment environment;
    environment.set("HOME", "/home/ann");
    environment.unset("XDG_CACHE_HOME");
    EXPECT_EQ(Paths::cacheDirectory(), "/home/ann/.cache/Kestrovane");
    environment.set("XDG_CACHE_HOME", "/caches");
    EXPECT_EQ(Paths::cacheDirectory(), "/caches/Kestrovane");
    EXPECT_EQ(Paths::cacheDirectory(true), "/caches/Kestrovane Dev");
    environment.set("XDG_CACHE_HOME", "relative/caches");
    EXPECT_EQ(Paths::cacheDirectory(), "/home/ann/.cache/Kestrovane");
}

TEST(Paths, TheStateFolderFollowsItsBaseDirectoryVariableForBothChannels)
{
    test::ScopedEnvironment environment;
    environment.set("HOME", "/home/ann");
    environment.unset("XDG_STATE_HOME");
    EXPECT_EQ(Paths::stateDirectory(), "/home/ann/.local/state/Kestrovane");
    environment.set("XDG_STATE_HOME", "/state");
    EXPECT_EQ(Paths::stateDirectory(), "/state/Kestrovane");
    environment.set("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(Paths::stateDirectory(), "/home/ann/.local/state/Kestrovane");
}

TEST(Paths, AFolderIsPlacedRelativeToTheHomeOnlyWhenItLiesBelowIt)
{
    struct Case {
        const char* name;
        const char* home;
        const char* folder;
        std::optional<std::filesystem::path> relative;
    };
    const std::vector<Case> cases = {
        { "below the home", "/home/ann", "/home/ann/.local/share", ".local/share" },
        { "spelt with dots and slashes", "/home/ann/", "/home/./ann//xdg/../data/", "data" },
        { "the home itself", "/home/ann", "/home/ann", std::nullopt },
        { "outside the home", "/home/ann", "/srv/data", std::nullopt },
        { "beside the home sharing its prefix", "/home/ann", "/home/ann-data", std::nullopt },
        { "a home of /", "/", "/data", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Paths::ScopedOverrides overrides({ .home = testCase.home });
        EXPECT_EQ(Paths::relativeToHome(testCase.folder), testCase.relative);
    }
}

TEST(Paths, TemporaryFolderComesFromTmpdir)
{
    test::ScopedEnvironment environment;
    environment.set("TMPDIR", "/var/tmp/k");
    EXPECT_EQ(Paths::temporaryDirectory(), "/var/tmp/k");
    environment.unset("TMPDIR");
    EXPECT_EQ(Paths::temporaryDirectory(), "/tmp");
}

// Never a name in the shared temporary folder, which another local user could make first.
TEST(Paths, ScratchFolderIsTheRuntimeFolderElseOneInThisUsersCache)
{
    struct Case {
        const char* name;
        std::optional<std::string> runtime;
        std::optional<std::string> cache;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "a runtime folder", "/run/user/1000", "/home/ann/.cache", "/run/user/1000/kestrovane" },
        { "no runtime folder", std::nullopt, "/home/ann/.cache", "/home/ann/.cache/Kestrovane/scratch" },
        { "an empty runtime folder", "", "/home/ann/.cache", "/home/ann/.cache/Kestrovane/scratch" },
        { "a relative runtime folder", "run/user/1000", "/home/ann/.cache", "/home/ann/.cache/Kestrovane/scratch" },
        { "no runtime or cache folder", std::nullopt, std::nullopt, "/home/ann/.cache/Kestrovane/scratch" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::ScopedEnvironment environment;
        environment.set("HOME", "/home/ann");
        environment.set("TMPDIR", "/var/tmp/k");
        testCase.runtime ? environment.set("XDG_RUNTIME_DIR", *testCase.runtime) : environment.unset("XDG_RUNTIME_DIR");
        testCase.cache ? environment.set("XDG_CACHE_HOME", *testCase.cache) : environment.unset("XDG_CACHE_HOME");
        EXPECT_EQ(Paths::scratchDirectory(), testCase.expected);
    }
    // The cache folder a test sets aside is the one the fallback uses.
    test::ScopedEnvironment environment;
    environment.unset("XDG_RUNTIME_DIR");
    Paths::ScopedOverrides overrides({ .temporaryDirectory = "/work/t", .cacheHome = "/work/c" });
    EXPECT_EQ(Paths::scratchDirectory(), "/work/c/Kestrovane/scratch");
}

TEST(Paths, InstallTreeIsAboveTheRunningProgramsFolder)
{
    // Test programs run from <build>/tests, beside <build>/bin and <build>/share.
    auto tree = Paths::installTree();
    EXPECT_TRUE(std::filesystem::exists(tree / "tests"));
    EXPECT_EQ(Paths::programPath("kestrovane-mcp"), tree / "bin" / "kestrovane-mcp");
    EXPECT_EQ(Paths::resourceDirectory(), tree / "share" / "kestrovane");

    Paths::ScopedOverrides overrides({ .installTree = "/opt/kestrovane" });
    EXPECT_EQ(Paths::resourceDirectory(), "/opt/kestrovane/share/kestrovane");
}

TEST(Paths, HomeFolderReadsAsTilde)
{
    struct Case {
        const char* name;
        const char* home;
        const char* path;
        const char* abbreviated;
    };
    const Case cases[] = {
        { "inside", "/home/ann", "/home/ann/Movies/a.mov", "~/Movies/a.mov" },
        { "home itself", "/home/ann", "/home/ann", "~" },
        { "home with a trailing slash", "/home/ann/", "/home/ann/a.mov", "~/a.mov" },
        { "a sibling sharing the prefix", "/home/ann", "/home/anna/a.mov", "/home/anna/a.mov" },
        { "outside", "/home/ann", "/tmp/a.mov", "/tmp/a.mov" },
        { "root as home", "/", "/tmp/a.mov", "/tmp/a.mov" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Paths::ScopedOverrides overrides({ .home = testCase.home });
        EXPECT_EQ(Paths::abbreviatedWithTilde(testCase.path), testCase.abbreviated);
    }
}

TEST(Paths, UserDirectoriesComeFromUserDirsElseTheFolderInTheHome)
{
    struct Case {
        const char* name;
        std::filesystem::path (*directory)();
        const char* dirs; // nullptr: no user-dirs file
        const char* expected;
    };
    const Case cases[] = {
        { "desktop, no file", Paths::desktopDirectory, nullptr, "/home/ann/Desktop" },
        { "desktop, home relative", Paths::desktopDirectory, "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/home/ann/Schreibtisch" },
        { "desktop, absolute", Paths::desktopDirectory, "# c\nXDG_DOWNLOAD_DIR=\"$HOME/D\"\nXDG_DESKTOP_DIR=\"/data/desk\"\n", "/data/desk" },
        { "desktop, home itself", Paths::desktopDirectory, "XDG_DESKTOP_DIR=\"$HOME/\"\n", "/home/ann/Desktop" },
        { "desktop, relative", Paths::desktopDirectory, "XDG_DESKTOP_DIR=\"desk\"\n", "/home/ann/Desktop" },
        { "desktop, unquoted", Paths::desktopDirectory, "XDG_DESKTOP_DIR=$HOME/desk\n", "/home/ann/Desktop" },
        { "videos, no file", Paths::videosDirectory, nullptr, "/home/ann/Videos" },
        { "videos, home relative", Paths::videosDirectory, "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n", "/home/ann/Filme" },
        { "videos, absolute, last line wins", Paths::videosDirectory,
            "XDG_VIDEOS_DIR=\"$HOME/old\"\nXDG_DESKTOP_DIR=\"/data/desk\"\nXDG_VIDEOS_DIR=\"/data/films\"\n", "/data/films" },
        { "videos, only the desktop set", Paths::videosDirectory, "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/home/ann/Videos" },
        { "videos, home itself", Paths::videosDirectory, "XDG_VIDEOS_DIR=\"$HOME\"\n", "/home/ann/Videos" },
        { "videos, relative", Paths::videosDirectory, "XDG_VIDEOS_DIR=\"films\"\n", "/home/ann/Videos" },
        { "pictures, no file", Paths::picturesDirectory, nullptr, "/home/ann/Pictures" },
        { "pictures, home relative", Paths::picturesDirectory, "XDG_VIDEOS_DIR=\"$HOME/Filme\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ann/Bilder" },
        { "pictures, home itself", Paths::picturesDirectory, "XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/ann/Pictures" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory folder;
        if (testCase.dirs)
            std::ofstream(folder.path() / "user-dirs.dirs") << testCase.dirs;
        Paths::ScopedOverrides overrides({ .home = "/home/ann", .configHome = folder.path() });
        EXPECT_EQ(testCase.directory(), testCase.expected);
    }
}

// Whatever stands at the file's place, only a regular file is read: a FIFO without a writer would
// otherwise hold up every caller that asks for a folder.
TEST(Paths, AUserDirsEntryThatIsNoRegularFileGivesTheFolderInTheHome)
{
    struct Case {
        const char* name;
        void (*make)(const std::filesystem::path&);
    };
    const Case cases[] = {
        { "FIFO", [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); } },
        { "folder", [](const std::filesystem::path& at) { std::filesystem::create_directory(at); } },
        { "link to a device", [](const std::filesystem::path& at) { std::filesystem::create_symlink("/dev/zero", at); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory folder;
        testCase.make(folder.path() / "user-dirs.dirs");
        Paths::ScopedOverrides overrides({ .home = "/home/ann", .configHome = folder.path() });
        EXPECT_EQ(Paths::picturesDirectory(), "/home/ann/Pictures");
    }
}

TEST(Paths, TheTreeOfAProgramIsTheParentOfAFolderNamedExactlyBin)
{
    struct Case {
        const char* name;
        const char* program;
        std::optional<std::filesystem::path> tree;
    };
    const Case cases[] = {
        { "an installed program", "/opt/Kestrovane/bin/kestrovane-mcp", std::filesystem::path("/opt/Kestrovane") },
        { "a tree of any name", "/home/ann/build tree/bin/kestrovane", std::filesystem::path("/home/ann/build tree") },
        { "a folder only ending in bin", "/opt/Kestrovane/sbin/kestrovane-mcp", std::nullopt },
        { "a folder of another case", "/opt/Kestrovane/Bin/kestrovane-mcp", std::nullopt },
        { "a relative path", "bin/kestrovane-mcp", std::nullopt },
        { "a folder, not a program", "/opt/Kestrovane/bin/", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Paths::treeOfProgram(c.program), c.tree);
    }
}

TEST(Paths, TheRunningProgramIsItsResolvedFile)
{
    auto program = Paths::runningProgram();
    ASSERT_TRUE(program);
    EXPECT_EQ(*program, std::filesystem::canonical("/proc/self/exe"));
    // Test programs lie in tests/, not bin/: no tree, and no guess.
    EXPECT_EQ(Paths::runningProgramTree(), Paths::treeOfProgram(*program));
    EXPECT_FALSE(Paths::runningProgramTree());
}

TEST(Paths, CanonicalPathResolvesLinksAndRefusesWhatCannotBeAPath)
{
    kestrovane::test::TemporaryDirectory folder;
    const auto root = std::filesystem::canonical(folder.path());
    std::filesystem::create_directory(root / "real");
    std::filesystem::create_directory_symlink(root / "real", root / "link");
    EXPECT_EQ(Paths::canonicalPath((root / "link/../link/.").string()), (root / "real").string());
    EXPECT_FALSE(Paths::canonicalPath(""));
    EXPECT_FALSE(Paths::canonicalPath(std::string_view("/tmp\0/x", 7)));
    EXPECT_FALSE(Paths::canonicalPath((root / "missing").string()));
}

TEST(Paths, CanonicalPathAnswersWhatRealpathAnswersForEverySpelling)
{
    kestrovane::test::TemporaryDirectory folder;
    const auto root = std::filesystem::canonical(folder.path()).string();
    std::filesystem::create_directories(root + "/real/inner");
    { std::ofstream(root + "/real/inner/file") << "x"; }
    std::filesystem::create_directory_symlink(root + "/real", root + "/folder-link");
    std::filesystem::create_symlink(root + "/real/inner/file", root + "/file-link");
    std::filesystem::create_symlink(root + "/nowhere", root + "/dangling");
    const std::vector<std::string> spellings {
        root + "/real/inner/file",
        root + "/real/inner",
        root,
        "/",
        root + "/folder-link/inner/file",
        root + "/file-link",
        root + "/dangling",
        root + "/real/inner/file/",
        root + "/real/inner/",
        root + "/real//inner/file",
        root + "/real/./inner/file",
        root + "/real/inner/../inner/file",
        root + "/real/inner/file/..",
        root + "/real/missing",
        "/proc/self/exe",
        "/proc/self",
        "relative/file",
    };
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(spelling);
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(spelling.c_str(), nullptr), &std::free);
        const auto expected = resolved ? std::optional<std::string>(resolved.get()) : std::nullopt;
        EXPECT_EQ(Paths::canonicalPath(spelling), expected);
    }
}

}
