#include "platform/fs/PathResolution.h"

#include "tests/support/TemporaryDirectory.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace pathResolutionTests {

using namespace kestrovane;
namespace fs = std::filesystem;

namespace {

// The temporary folder itself may sit behind a link (as /tmp can); compare against its real path.
struct LinkFixture {
    test::TemporaryDirectory directory;
    std::string root = fs::canonical(directory.path()).string();
};

}

TEST(PathResolution, ReplacesLinksAlongThePath)
{
    LinkFixture fixture;
    fixture.directory.write("movies/clip.mov", "x");
    fs::create_directory_symlink("movies", fixture.directory / "shortcut");
    fs::create_symlink(fixture.root + "/movies/clip.mov", fixture.directory / "absolute.mov");
    fs::create_directory(fixture.directory / "nested");
    fs::create_symlink("../movies/clip.mov", fixture.directory / "nested/relative.mov");

    struct Case {
        const char* name;
        std::string input;
        std::string resolved;
    };
    const std::string root = fixture.root;
    const Case cases[] = {
        { "plain file", root + "/movies/clip.mov", root + "/movies/clip.mov" },
        { "linked folder", root + "/shortcut/clip.mov", root + "/movies/clip.mov" },
        { "absolute link", root + "/absolute.mov", root + "/movies/clip.mov" },
        { "relative link from its own folder", root + "/nested/relative.mov", root + "/movies/clip.mov" },
        { "missing rest stays as written", root + "/shortcut/new/../x.mov", root + "/movies/new/../x.mov" },
        { "nothing exists", "/no-such-root-kv/a/b", "/no-such-root-kv/a/b" },
        { "root", "/", "/" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(resolveSymbolicLinks(testCase.input), testCase.resolved);
    }
}

TEST(PathResolution, ACycleOfLinksEndsPromptly)
{
    LinkFixture fixture;
    fs::create_symlink("b", fixture.directory / "a");
    fs::create_symlink("a", fixture.directory / "b");
    fs::create_symlink("self", fixture.directory / "self");

    auto started = std::chrono::steady_clock::now();
    auto cycle = resolveSymbolicLinks(fixture.root + "/a/x");
    auto selfLoop = resolveSymbolicLinks(fixture.root + "/self");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // After the expansions run out the rest is kept as written, below the folder of the cycle.
    EXPECT_TRUE(cycle == fixture.root + "/a/x" || cycle == fixture.root + "/b/x") << cycle;
    EXPECT_EQ(selfLoop, fixture.root + "/self");
}

TEST(PathResolution, APathHoldingNulIsNeverResolved)
{
    LinkFixture fixture;
    fixture.directory.write("movies/clip.mov", "x");
    fs::create_directory_symlink("movies", fixture.directory / "shortcut");
    std::string withNul = fixture.root + "/shortcut" + std::string(1, '\0') + "/clip.mov";
    EXPECT_EQ(resolveSymbolicLinks(withNul), withNul);
}

TEST(PathResolution, ALinkTargetThatIsNotUtf8StaysAsWritten)
{
    LinkFixture fixture;
    fs::create_symlink(std::string("caf\xE9"), fixture.directory / "latin1");
    EXPECT_EQ(resolveSymbolicLinks(fixture.root + "/latin1/x"), fixture.root + "/latin1/x");
}

TEST(PathResolution, StandardizedAndLinkResolvedSpellingsOfAFile)
{
    LinkFixture fixture;
    fixture.directory.write("movies/clip.mov", "x");
    fs::create_directory_symlink("movies", fixture.directory / "shortcut");
    fs::create_directories(fixture.directory / "movies/inner");
    fs::create_directory_symlink("movies/inner", fixture.directory / "deep");
    std::string real = fs::canonical(fixture.directory / "movies" / "clip.mov").string();
    struct Case {
        const char* name;
        std::string path;
        std::string standardized;
        std::string resolved;
    };
    std::vector<Case> cases {
        { "through a link", fixture.root + "/shortcut/./clip.mov", fixture.root + "/shortcut/clip.mov", real },
        { "climbing back", fixture.root + "/movies/../movies//clip.mov", fixture.root + "/movies/clip.mov", real },
        // The kernel climbs from the link's target, not from the folder that holds the link.
        { "climbing out of a link", fixture.root + "/deep/../clip.mov", fixture.root + "/clip.mov", real },
        { "a missing file behind a link", fixture.root + "/shortcut/gone.mov", fixture.root + "/shortcut/gone.mov",
            fs::path(real).parent_path().string() + "/gone.mov" },
        // Relative to no known folder: it stays relative, its first folder never read as a host.
        { "a relative path", "shortcut/./clip.mov", "shortcut/clip.mov", "shortcut/clip.mov" },
        { "a relative path spelling an absolute one", "a/" + fixture.root + "/shortcut/clip.mov",
            "a" + fixture.root + "/shortcut/clip.mov", "a" + fixture.root + "/shortcut/clip.mov" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(standardizedFilePath(testCase.path), testCase.standardized);
        EXPECT_EQ(symlinkResolvedFilePath(testCase.path), testCase.resolved);
    }
}

TEST(PathResolution, APathIsWithinABaseOnlyAtAWholeComponent)
{
    struct Case {
        const char* path;
        const char* base;
        bool within;
    };
    for (const auto& testCase : std::vector<Case> {
             { "/usr/bin/x", "/usr/bin", true },
             { "/usr/bin", "/usr/bin", true },
             { "/usr/binx", "/usr/bin", false },
             { "/usr", "/usr/bin", false },
             { "/usr/bin/../lib/x", "/usr/bin", false },
             { "/usr/./bin//x/", "/usr/bin/", true },
             { "/usr/bin", "", false },
             { "", "/usr/bin", false },
             // The root holds only itself by this rule.
             { "/", "/", true },
             { "/usr", "/", false },
         }) {
        SCOPED_TRACE(std::string(testCase.path) + " in " + testCase.base);
        EXPECT_EQ(isSameOrDescendant(testCase.path, testCase.base), testCase.within);
    }
}

}
