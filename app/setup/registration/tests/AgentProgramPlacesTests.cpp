#include "app/setup/registration/AgentProgramPlaces.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::agentProgramPlacesTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationMCPRegistration;

const TrustedPathRules strict { .ownerOnlyWrite = OwnerOnlyWrite(::getuid(), [](uid_t, gid_t) { return std::nullopt; }) };

bool hasRoot(const AgentProgramPlaces& places, const fs::path& path)
{
    return std::find(places.packageRoots.begin(), places.packageRoots.end(), AgentProgramFolder { path, std::nullopt }) != places.packageRoots.end();
}

bool hasCandidate(const AgentProgramPlaces& places, const fs::path& path)
{
    const auto& folders = places.candidateDirectories;
    return std::find(folders.begin(), folders.end(), AgentProgramFolder { path, std::nullopt }) != folders.end();
}

// A program's path (below the home folder, or absolute) and whether it is in each agent's places.
struct PlaceCase {
    const char* name;
    fs::path path;
    bool codex;
    bool claude;
    bool x64Only = false;
};

bool appliesHere(const PlaceCase& testCase)
{
#if defined(__x86_64__)
    constexpr bool machineIsX64 = true;
#else
    constexpr bool machineIsX64 = false;
#endif
    return machineIsX64 || !testCase.x64Only;
}

TEST(AgentProgramPlaces, TheTablesOfEachAgent)
{
    const auto codex = AgentProgramPlaces::of(Agent::codex, "/home/ann/./");
    const auto claude = AgentProgramPlaces::of(Agent::claudeCode, "/home/ann");
    EXPECT_EQ(codex.programName, "codex");
    EXPECT_EQ(claude.programName, "claude");
    EXPECT_EQ(codex.homeDirectory, "/home/ann");
    EXPECT_EQ(codex.packageRoots.front(), (AgentProgramFolder { "/home/ann/.local/lib/node_modules/@openai/codex", std::nullopt }));
    EXPECT_EQ(claude.packageRoots.front(), (AgentProgramFolder { "/home/ann/.local/share/claude/versions", std::nullopt }));
    EXPECT_TRUE(hasRoot(codex, "/usr/local/lib/node_modules/@openai/codex"));
    EXPECT_TRUE(hasRoot(claude, "/opt/homebrew/lib/node_modules/@anthropic-ai/claude-code"));
    EXPECT_TRUE(hasRoot(claude, "/home/ann/.claude/local"));
    EXPECT_FALSE(hasRoot(codex, "/home/ann/.claude/local"));
    EXPECT_EQ(codex.packageRoots.back(),
        (AgentProgramFolder { "/home/ann/.local/share/fnm/node-versions", "installation/lib/node_modules/@openai/codex" }));
    // Claude Code's own folder is searched for Claude Code alone; the pnpm folder is the XDG one.
    EXPECT_TRUE(hasCandidate(claude, "/home/ann/.claude/local"));
    EXPECT_FALSE(hasCandidate(codex, "/home/ann/.claude/local"));
    EXPECT_TRUE(hasCandidate(codex, "/home/ann/.local/share/pnpm"));
    EXPECT_EQ(codex.candidateDirectories.size() + 1, claude.candidateDirectories.size());
    EXPECT_EQ(codex.candidateDirectories.front(), (AgentProgramFolder { "/opt/homebrew/bin", std::nullopt }));
#if defined(__x86_64__)
    EXPECT_EQ(codex.nativePrograms,
        (std::vector<AgentNativeProgram> { { false, "node_modules/@openai/codex-linux-x64/vendor/x86_64-unknown-linux-musl/bin/codex" } }));
    EXPECT_EQ(claude.nativePrograms,
        (std::vector<AgentNativeProgram> { { true, "claude-code-linux-x64/claude" }, { false, "node_modules/@anthropic-ai/claude-code-linux-x64/claude" } }));
#endif
}

TEST(AgentProgramPlaces, VersionFoldersAreListedInDescendingOrderOfNames)
{
    test::AgentHome fixture;
    const auto versions = fixture.home / ".nvm/versions/node";
    for (const auto* name : { "18.19.0", "20.11.1", "9.0.0", ".hidden" })
        fs::create_directories(versions / name);
    const AgentProgramFolder row { versions, "bin" };
    EXPECT_EQ(row.folders(), (std::vector<std::string> { (versions / "9.0.0/bin").string(), (versions / "20.11.1/bin").string(),
                                 (versions / "18.19.0/bin").string() }));
    EXPECT_EQ(row.folders(FileSystem::real(), 2).size(), 2u);
    for (int index = 0; index < 40; ++index)
        fs::create_directories(versions / ("v" + std::to_string(index)));
    EXPECT_EQ(row.folders().size(), 32u);
    EXPECT_EQ(row.folders().front(), (versions / "v9/bin").string());
    EXPECT_TRUE((AgentProgramFolder { fixture.home / "missing", "bin" }).folders().empty());
    EXPECT_EQ((AgentProgramFolder { fixture.home / "fixed/./", std::nullopt }).folders(), (std::vector<std::string> { (fixture.home / "fixed").string() }));
    // A path belongs to the version its first component below the row names.
    EXPECT_EQ(row.folderFor((versions / "20.11.1/bin/codex").string()), (versions / "20.11.1/bin").string());
    EXPECT_FALSE(row.folderFor((versions / ".hidden/bin/codex").string()));
    EXPECT_FALSE(row.folderFor(versions.string()));
    EXPECT_FALSE(row.folderFor((fixture.home / "elsewhere/codex").string()));
}

TEST(AgentProgramPlaces, WhereAProgramMayBe)
{
    test::AgentHome fixture;
    const auto& home = fixture.home;
    auto made = [&](const fs::path& relative, mode_t mode = 0755) {
        fs::create_directories(home / relative);
        ::chmod((home / relative).c_str(), mode);
        return home / relative;
    };
    made(".nvm/versions/node/v20.11.1/lib/node_modules/@openai/codex/bin");
    made(".nvm/versions/node/.v20/lib/node_modules/@openai/codex/bin");
    made(".nvm/versions/node/v20.11.1/bin");
    made(".local/share/fnm/node-versions/v22.0.0/installation/lib/node_modules/@openai/codex/vendor");
    made(".local/lib/node_modules/@anthropic-ai/claude-code");
    made(".local/lib/node_modules/@anthropic-ai/claude-code-linux-x64");
    made(".local/lib/node_modules/@anthropic-ai/claude-code-linux-arm64");
    made(".bun/install/global/node_modules/@anthropic-ai/claude-code-linux-x64");
    made(".local/share/claude/versions");
    made(".claude/local");
    made(".local/bin/sub");
    made(".local/lib/node_modules/@openai/codex/open", 0775);

    const std::vector<PlaceCase> cases {
        { "in a package of an nvm version", ".nvm/versions/node/v20.11.1/lib/node_modules/@openai/codex/bin/codex.exe", true, false },
        { "in a package of a hidden nvm version", ".nvm/versions/node/.v20/lib/node_modules/@openai/codex/bin/codex.exe", false, false },
        { "in an nvm version's bin folder", ".nvm/versions/node/v20.11.1/bin/codex", true, false },
        { "in a package of an fnm version", ".local/share/fnm/node-versions/v22.0.0/installation/lib/node_modules/@openai/codex/vendor/codex", true,
            false },
        { "the native program beside Claude Code's package", ".local/lib/node_modules/@anthropic-ai/claude-code-linux-x64/claude", false, true,
            true },
        { "another machine's native program", ".local/lib/node_modules/@anthropic-ai/claude-code-linux-arm64/claude", false, false, true },
        { "a native program whose package is missing", ".bun/install/global/node_modules/@anthropic-ai/claude-code-linux-x64/claude", false,
            false },
        { "a version of Claude Code's installer", ".local/share/claude/versions/1.0.0", false, true },
        { "Claude Code's own folder", ".claude/local/claude", false, true },
        { "anything in Claude Code's own folder, which is also its package", ".claude/local/codex", false, true },
        { "a candidate folder of both", ".local/bin/codex", true, false },
        { "below a candidate folder", ".local/bin/sub/codex", false, false },
        { "a package root itself", ".local/lib/node_modules/@anthropic-ai/claude-code", false, false },
        { "in a group-writable folder of a package", ".local/lib/node_modules/@openai/codex/open/codex", false, false },
        { "in no place", "Downloads/codex", false, false },
    };
    const auto codex = AgentProgramPlaces::ofUser(Agent::codex);
    const auto claude = AgentProgramPlaces::ofUser(Agent::claudeCode);
    EXPECT_EQ(codex.homeDirectory, home);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (!appliesHere(testCase))
            continue;
        EXPECT_EQ(codex.contains(home / testCase.path, strict), testCase.codex);
        EXPECT_EQ(claude.contains(home / testCase.path, strict), testCase.claude);
        // What a place holds is spelled as in it.
        EXPECT_TRUE(!testCase.codex || codex.spellingFits(home / testCase.path));
        EXPECT_TRUE(!testCase.claude || claude.spellingFits(home / testCase.path));
    }
    EXPECT_FALSE(codex.contains("relative/codex", strict));
    EXPECT_FALSE(codex.contains("/", strict));
}

TEST(AgentProgramPlaces, APathsSpellingAloneTellsWhetherItCanBeInAPlace)
{
    // Nothing exists below this home: every answer comes from the path as written.
    const auto codex = AgentProgramPlaces::of(Agent::codex, "/nonexistent/home");
    const auto claude = AgentProgramPlaces::of(Agent::claudeCode, "/nonexistent/home");
    const std::vector<PlaceCase> cases {
        { "a candidate folder of both, under each one's name", "/nonexistent/home/.local/bin/codex", true, false },
        { "a system candidate folder", "/usr/bin/claude", false, true },
        { "below a candidate folder", "/nonexistent/home/.local/bin/sub/codex", false, false },
        { "in a package of an nvm version", "/nonexistent/home/.nvm/versions/node/v20/lib/node_modules/@openai/codex/bin/codex.js", true, false },
        { "in a package of a hidden nvm version", "/nonexistent/home/.nvm/versions/node/.v20/lib/node_modules/@openai/codex/bin/codex.js", false,
            false },
        { "a package root itself", "/nonexistent/home/.local/lib/node_modules/@openai/codex", false, false },
        { "the native program beside Claude Code's package", "/nonexistent/home/.local/lib/node_modules/@anthropic-ai/claude-code-linux-x64/claude",
            false, true, true },
        { "anything in Claude Code's own folder", "/nonexistent/home/.claude/local/tool", false, true },
        { "spelled into a place through \"..\"", "/nonexistent/home/Downloads/../.local/bin/codex", true, false },
        { "in no place", "/nonexistent/home/Downloads/codex", false, false },
        { "the agents' program run from a build", "/work/build/bin/codex", false, false },
        { "relative", ".local/bin/codex", false, false },
        { "the root", "/", false, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (!appliesHere(testCase))
            continue;
        EXPECT_EQ(codex.spellingFits(testCase.path), testCase.codex);
        EXPECT_EQ(claude.spellingFits(testCase.path), testCase.claude);
        if (testCase.path.native().starts_with("/nonexistent/")) {
            EXPECT_FALSE(codex.contains(testCase.path, strict));
            EXPECT_FALSE(claude.contains(testCase.path, strict));
        }
    }
}

// A table written by hand: rows and a home spelled with a trailing "/", the root itself as a package
// root, and a native program whose path climbs out of a folder. Each place is named as the path spells
// it: a root by its standardized text, the start as the home was given.
TEST(AgentProgramPlaces, EachPlaceAProgramIsSpelledInIsNamedAsTheTableSpellsIt)
{
    const AgentProgramPlaces places { .programName = "tool",
        .homeDirectory = "/home/u/",
        .packageRoots = { { "/home/u/pkg/", std::nullopt }, { "/", std::nullopt } },
        .nativePrograms = { { false, "bin/../libexec/tool" }, { true, "pkg-native/tool" } },
        .candidateDirectories = { { "/home/u/bin/", std::nullopt }, { "/home/u/.vm/", "bin" } } };
    struct Case {
        const char* name;
        fs::path path;
        // Each place as "tree|start|root|chain root" or "folder|root".
        std::vector<std::string> places;
    };
    const std::vector<Case> cases {
        { "in the package and its native program through \"..\"", "/home/u/pkg/libexec/tool",
            { "tree|/home/u/|/home/u/pkg|/home/u/pkg", "tree|/home/u/|/home/u/pkg|/home/u/pkg" } },
        { "the native program beside the package, which only begins with its name", "/home/u/pkg-native/tool",
            { "tree|/home/u/|/home/u/pkg|/home/u" } },
        { "below the root, which holds nothing but the native programs", "/pkg-native/tool", { "tree|/|/|/" } },
        { "the root's native program through \"..\"", "/libexec/tool", { "tree|/|/|/" } },
        { "below the root only", "/opt/tool", {} },
        { "a candidate folder spelled with a trailing \"/\"", "/home/u/bin/tool", { "folder|/home/u/bin" } },
        { "a version's folder", "/home/u/.vm/v1/bin/tool", { "folder|/home/u/.vm/v1/bin" } },
        { "a hidden version's folder", "/home/u/.vm/.v1/bin/tool", {} },
        { "the versions' folder itself", "/home/u/.vm/tool", {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto spelled = places.spelling(testCase.path);
        ASSERT_TRUE(spelled);
        EXPECT_EQ(spelled->path, testCase.path.native());
        std::vector<std::string> named;
        for (const auto& place : spelled->places)
            named.push_back(place.isPackageTree ? "tree|" + place.start + "|" + place.root + "|" + place.chainRoot : "folder|" + place.root);
        EXPECT_EQ(named, testCase.places);
    }
}

}
}
