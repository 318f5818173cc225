#include "app/setup/registration/AgentPluginMarketplace.h"
#include "app/setup/registration/AutomationPluginRegistrationPackage.h"
#include "app/setup/registration/tests/ConfigurationFileFixture.h"
#include "app/setup/registration/tests/PluginMarketplaceFixture.h"
#include "app/setup/registration/tests/PluginRegistrationOutcome.h"
#include "tests/support/FaultInjectingFileSystem.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrovane::automationPluginRegistrationPackageTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationPluginRegistration;
using test::changed;
using test::conflicting;
using test::invalidPackage;
using test::PluginMarketplaceHome;
using test::pluginOutcomeOf;

const std::string returned = "returned";

mode_t modeOf(const fs::path& path)
{
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

TEST(AutomationPluginRegistrationPackage, TheLaidOutPayloadReadsWhole)
{
    PluginMarketplaceHome scene;
    const auto package = scene.read();
    EXPECT_EQ(package.marketplace, scene.marketplace);
    EXPECT_EQ(package.source, scene.source);
    EXPECT_EQ(package.version, "2.4.0.91bf4a9c0a9f");
    ASSERT_EQ(package.files.size(), 13u);
    for (const auto name : packageFileNames) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(package.files.contains(std::string(name)));
        EXPECT_EQ(package.files.at(std::string(name)), test::readFile(scene.source / name));
    }
}

TEST(AutomationPluginRegistrationPackage, AnythingButThePayloadIsRefused)
{
    const auto bytes = [](std::size_t count) { return std::string(count, 'k'); };
    struct Case {
        const char* name;
        std::function<void(PluginMarketplaceHome&)> change;
        std::string outcome;
    };
    const std::vector<Case> cases {
        { "a .DS_Store anywhere",
            [](auto& scene) {
                scene.write(scene.source / ".DS_Store", "x");
                scene.write(scene.source / "skills/kestrovane/.DS_Store", "x");
            },
            returned },
        { "a .git folder", [](auto& scene) { scene.write(scene.source / ".git/HEAD", "ref"); }, invalidPackage },
        { "an empty .git folder", [](auto& scene) { scene.makeFolder(scene.source / "assets/.git"); }, invalidPackage },
        { "a 14th file", [](auto& scene) { scene.write(scene.source / "hooks.json", "{}"); }, invalidPackage },
        { "a hooks folder", [](auto& scene) { scene.write(scene.source / "hooks/hooks.json", "{}"); }, invalidPackage },
        { "a missing file", [](auto& scene) { fs::remove(scene.source / "assets/icon.png"); }, invalidPackage },
        { "a link in a file's place",
            [](auto& scene) {
                fs::rename(scene.source / "assets/icon.png", scene.home / "icon.png");
                fs::create_symlink(scene.home / "icon.png", scene.source / "assets/icon.png");
            },
            invalidPackage },
        { "a link in a folder's place",
            [](auto& scene) {
                fs::rename(scene.source / "skills", scene.home / "skills");
                fs::create_symlink(scene.home / "skills", scene.source / "skills");
            },
            invalidPackage },
        { "a FIFO", [](auto& scene) { ::mkfifo((scene.source / "assets/pipe").c_str(), 0600); }, invalidPackage },
        { "a group-writable folder", [](auto& scene) { ::chmod((scene.source / "skills/kestrovane").c_str(), 0770); }, invalidPackage },
        { "a file at 2 MiB", [&](auto& scene) { scene.write(scene.source / "assets/icon.png", bytes(2'097'152)); }, returned },
        { "a file over 2 MiB", [&](auto& scene) { scene.write(scene.source / "assets/icon.png", bytes(2'097'153)); }, invalidPackage },
        { "another plugin name", [](auto& scene) { scene.write(scene.source / "plugin.json", R"({"name": "other", "version": "1"})"); },
            invalidPackage },
        { "a version that is a number", [](auto& scene) { scene.write(scene.source / "plugin.json", R"({"name": "kestrovane", "version": 1})"); },
            invalidPackage },
        { "a version with a space",
            [](auto& scene) { scene.write(scene.source / "plugin.json", test::pluginManifestText("1.2 beta")); }, invalidPackage },
        { "no version", [](auto& scene) { scene.write(scene.source / "plugin.json", R"({"name": "kestrovane"})"); }, invalidPackage },
        { "malformed plugin.json", [](auto& scene) { scene.write(scene.source / "plugin.json", R"({"name": "kestrovane",)"); }, invalidPackage },
        { "plugin.json with a repeated key",
            [](auto& scene) { scene.write(scene.source / "plugin.json", R"({"name": "kestrovane", "version": "1", "version": "1"})"); },
            invalidPackage },
        { "a malformed manifest",
            [](auto& scene) { scene.write(scene.marketplace / ".claude-plugin/marketplace.json", R"({"name": "kestrovane-local")"); },
            conflicting },
        { "a manifest that is an array", [](auto& scene) { scene.write(scene.marketplace / ".claude-plugin/marketplace.json", "[]"); },
            conflicting },
        { "no manifest", [](auto& scene) { fs::remove(scene.marketplace / ".claude-plugin/marketplace.json"); }, invalidPackage },
        { "another marketplace name",
            [](auto& scene) {
                scene.write(scene.marketplace / ".claude-plugin/marketplace.json",
                    R"({"name": "local", "plugins": [{"name": "kestrovane", "source": "./plugins/kestrovane"}]})");
            },
            invalidPackage },
        { "two plugins",
            [](auto& scene) {
                scene.write(scene.marketplace / ".claude-plugin/marketplace.json",
                    R"({"name": "kestrovane-local", "plugins": [{"name": "kestrovane", "source": "./plugins/kestrovane"}, {"name": "b", "source": "./b"}]})");
            },
            invalidPackage },
        { "a source without ./",
            [](auto& scene) {
                scene.write(scene.marketplace / ".claude-plugin/marketplace.json",
                    R"({"name": "kestrovane-local", "plugins": [{"name": "kestrovane", "source": "plugins/kestrovane"}]})");
            },
            invalidPackage },
        { "a plugin that is no object",
            [](auto& scene) { scene.write(scene.marketplace / ".claude-plugin/marketplace.json", R"({"name": "kestrovane-local", "plugins": ["kestrovane"]})"); },
            invalidPackage },
        { "a group-writable home", [](auto& scene) { ::chmod(scene.home.c_str(), 0770); }, conflicting },
        { "a linked marketplace folder",
            [](auto& scene) {
                fs::rename(scene.marketplace, scene.home / "elsewhere");
                fs::create_symlink(scene.home / "elsewhere", scene.marketplace);
            },
            conflicting },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PluginMarketplaceHome scene;
        testCase.change(scene);
        EXPECT_EQ(pluginOutcomeOf([&] { scene.read(); }), testCase.outcome);
    }
}

TEST(AutomationPluginRegistrationPackage, AFileWithAnAttributeIsRefusedAsTheSnapshotRefusesIt)
{
    PluginMarketplaceHome scene;
    if (!test::keepsUserAttributes(scene.source / "mcp.json"))
        GTEST_SKIP() << "the file system keeps no user attributes";
    test::setAttributeAt(scene.source / "mcp.json", "user.provenance", "1");
    EXPECT_EQ(pluginOutcomeOf([&] { scene.read(); }), "AutomationMCPRegistration.Failure.unsupportedConfigurationMetadata");
}

TEST(AutomationPluginRegistrationPackage, OnlyTheHomesMarketplaceFolderIsTheMarketplace)
{
    struct Case {
        const char* name;
        std::function<fs::path(const PluginMarketplaceHome&)> marketplace;
        std::string outcome;
    };
    const std::vector<Case> cases {
        { "the folder", [](const auto& scene) { return scene.marketplace; }, returned },
        { "with a trailing slash", [](const auto& scene) { return fs::path(scene.marketplace.string() + "/"); }, returned },
        { "a subfolder", [](const auto& scene) { return scene.marketplace / "plugins"; }, invalidPackage },
        { "a sibling", [](const auto& scene) { return scene.marketplace.parent_path() / "AgentPlugins2"; }, invalidPackage },
        { "the support folder", [](const auto& scene) { return scene.marketplace.parent_path(); }, invalidPackage },
        { "through ..", [](const auto& scene) { return scene.marketplace / "../AgentPlugins"; }, invalidPackage },
        { "a relative path", [](const auto&) { return fs::path(".local/share/Kestrovane/AgentPlugins"); }, invalidPackage },
        { "no path", [](const auto&) { return fs::path(); }, invalidPackage },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PluginMarketplaceHome scene;
        EXPECT_EQ(pluginOutcomeOf([&] { validateMarketplaceLocation(testCase.marketplace(scene), scene.home, scene.access); }), testCase.outcome);
    }
}

TEST(AutomationPluginRegistrationPackage, TheMarketplaceFolderFollowsTheSupportFolderWithinTheHomeAndStaysWhereTheDataFolderIsSetOutsideIt)
{
    test::TemporaryDirectory folder;
    const auto home = fs::canonical(folder.path());
    const fs::path other = "/home/other";
    struct Case {
        const char* name;
        fs::path dataHome;
        fs::path marketplace;
        fs::path chainBase;
    };
    const std::vector<Case> cases {
        { "the default data folder", home / ".local/share", other / ".local/share/Kestrovane/AgentPlugins", other },
        { "another data folder in the home", home / "data", other / "data/Kestrovane/AgentPlugins", other },
        { "a data folder named with a trailing slash", fs::path(home.string() + "/xdg/"), other / "xdg/Kestrovane/AgentPlugins", other },
        { "a data folder outside the home", "/srv/data", "/srv/data/Kestrovane/AgentPlugins", "/srv/data" },
        { "a folder beside the home that shares its prefix", fs::path(home.string() + "-data"),
            fs::path(home.string() + "-data") / "Kestrovane/AgentPlugins", fs::path(home.string() + "-data") },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Paths::ScopedOverrides paths({ .home = home, .dataHome = testCase.dataHome });
        EXPECT_EQ(AgentPluginMarketplace::folder(other), testCase.marketplace);
        EXPECT_EQ(AgentPluginMarketplace::chainBase(other), testCase.chainBase);
        EXPECT_EQ(fs::path(AgentPluginMarketplace::folder()).lexically_normal(), (testCase.dataHome / "Kestrovane/AgentPlugins").lexically_normal());
    }
    // With the data folder outside the home, nothing in the home is the marketplace.
    PluginMarketplaceHome scene;
    Paths::ScopedOverrides outside({ .home = scene.home, .dataHome = "/srv/data" });
    EXPECT_EQ(pluginOutcomeOf([&] { scene.read(); }), invalidPackage);
}

TEST(AutomationPluginRegistrationPackage, TheReaderKeepsToItsLimits)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::size_t>> files;
        std::string outcome;
    };
    std::vector<std::pair<std::string, std::size_t>> sixtyFour;
    for (int index = 0; index < 64; ++index)
        sixtyFour.emplace_back("f/" + std::to_string(index), 1);
    auto sixtyFive = sixtyFour;
    sixtyFive.emplace_back("g", 1);
    const std::vector<Case> cases {
        { "4 MiB in all", { { "a", 2'097'152 }, { "b/c", 2'097'152 } }, returned },
        { "a byte more", { { "a", 2'097'152 }, { "b/c", 2'097'152 }, { "d", 1 } }, invalidPackage },
        { "64 files", sixtyFour, returned },
        { "65 files", sixtyFive, invalidPackage },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PluginMarketplaceHome scene;
        const auto folder = scene.home / "cache";
        for (const auto& [name, size] : testCase.files)
            scene.write(folder / name, std::string(size, 'x'));
        std::map<std::string, std::string> files;
        EXPECT_EQ(pluginOutcomeOf([&] { files = regularFiles(folder, false, true, scene.access); }), testCase.outcome);
        if (testCase.outcome == returned) {
            EXPECT_EQ(files.size(), testCase.files.size());
        }
    }
}

TEST(AutomationPluginRegistrationPackage, ForeignHiddenFilesAreSkippedOnlyWhenAsked)
{
    PluginMarketplaceHome scene;
    const auto folder = scene.home / "cache";
    scene.write(folder / ".DS_Store", "x");
    scene.write(folder / ".in_use/12", "");
    scene.write(folder / "a/.hidden", "y");
    scene.write(folder / "a/b", "z");
    const std::map<std::string, std::string> owned { { ".in_use/12", "" }, { "a/b", "z" } };
    EXPECT_EQ(regularFiles(folder, false, true, scene.access), owned);
    auto all = owned;
    all.emplace(".DS_Store", "x");
    all.emplace("a/.hidden", "y");
    EXPECT_EQ(regularFiles(folder, false, false, scene.access), all);
    // A folder to be read must itself be safe.
    ::chmod(folder.c_str(), 0777);
    EXPECT_EQ(pluginOutcomeOf([&] { regularFiles(folder, false, true, scene.access); }), invalidPackage);
    EXPECT_EQ(pluginOutcomeOf([&] { regularFiles(scene.home / "none", false, true, scene.access); }), invalidPackage);
}

TEST(AutomationPluginRegistrationPackage, VersionsKeepToTheirCharacters)
{
    const std::vector<std::pair<std::string, bool>> cases {
        { "1.2.3+build.5", true },
        { "2.0.0-rc.1", true },
        { "2.4.0.91bf4a9c0a9f", true },
        { "1.2 beta", false },
        { "", false },
        { ".", false },
        { "..", false },
        { "...", true },
        { "1/2", false },
        { "1_2", false },
        { "1.2\n", false },
        { "versión", false },
        { std::string(100, 'a'), true },
        { std::string(101, 'a'), false },
    };
    for (const auto& [version, valid] : cases) {
        SCOPED_TRACE(version);
        EXPECT_EQ(validVersion(version), valid);
    }
}

TEST(AutomationPluginRegistrationPackage, HiddenEntriesAreForeignUnlessOwned)
{
    const std::vector<std::pair<std::string, bool>> cases {
        { "plugin.json", false },
        { ".mcp.json", false },
        { ".codex-plugin/plugin.json", false },
        { ".claude-plugin/plugin.json", false },
        { ".in_use/12", false },
        { ".orphaned_at", false },
        { ".kestrovane-cache-ownership.json", false },
        { ".DS_Store", true },
        { "skills/.DS_Store", true },
        { ".git/HEAD", true },
        { ".in_use/.lock", true },
        { "a//b", false },
        { ".mcp.json.bak", true },
    };
    for (const auto& [path, foreign] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(isForeignHiddenEntry(path), foreign);
    }
}

TEST(AutomationPluginRegistrationPackage, OnlyPrivateTmpAndVarAreAliased)
{
    const std::vector<std::pair<fs::path, fs::path>> cases {
        { "/private/var/folders/a", "/var/folders/a" },
        { "/private/tmp/x", "/tmp/x" },
        { "/private/tmp", "/private/tmp" },
        { "/private/tmpx/a", "/private/tmpx/a" },
        { "/private/etc/a", "/private/etc/a" },
        { "/home/ann/private/tmp/a", "/home/ann/private/tmp/a" },
    };
    for (const auto& [path, alias] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(knownSystemAlias(path), alias);
    }
}

TEST(AutomationPluginRegistrationPackage, AChainEndsWhereItsFoldersEndUnlessAskedToMakeThem)
{
    PluginMarketplaceHome scene;
    const auto target = scene.home / ".claude/plugins/cache/kestrovane-local";
    checkDirectoryChain(target, scene.home, false, scene.access);
    EXPECT_FALSE(fs::exists(scene.home / ".claude"));

    checkDirectoryChain(target, scene.home, true, scene.access);
    for (auto folder = target; folder != scene.home; folder = folder.parent_path()) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(modeOf(folder), 0700u);
    }
    // Each one made is checked in turn, as each one found is.
    ::chmod((scene.home / ".claude/plugins").c_str(), 0775);
    EXPECT_EQ(pluginOutcomeOf([&] { checkDirectoryChain(target / "kestrovane", scene.home, true, scene.access); }), conflicting);
    EXPECT_FALSE(fs::exists(target / "kestrovane"));
}

TEST(AutomationPluginRegistrationPackage, AChainIsRefusedWhereAnyFolderIsUnsafe)
{
    struct Case {
        const char* name;
        std::function<void(PluginMarketplaceHome&)> change;
        fs::path folder;
        bool create;
        std::string outcome;
    };
    const std::vector<Case> cases {
        { "a group-writable home", [](auto& scene) { ::chmod(scene.home.c_str(), 0770); }, ".local", false, conflicting },
        { "a group-writable home, the home itself", [](auto& scene) { ::chmod(scene.home.c_str(), 0770); }, "", false, conflicting },
        { "a group-writable home, creating", [](auto& scene) { ::chmod(scene.home.c_str(), 0770); }, "new/folder", true, conflicting },
        { "an other-writable folder", [](auto& scene) { ::chmod((scene.home / ".local/share").c_str(), 0707); },
            ".local/share/Kestrovane", false, conflicting },
        { "a link on the way",
            [](auto& scene) { fs::create_directory_symlink(scene.home / ".local", scene.home / "link"); }, "link/share", false, conflicting },
        { "a file on the way", [](auto& scene) { scene.write(scene.home / "file", "x"); }, "file/below", true, conflicting },
        { "a safe chain", [](auto&) {}, ".local/share/Kestrovane/AgentPlugins/plugins", false, returned },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PluginMarketplaceHome scene;
        testCase.change(scene);
        EXPECT_EQ(pluginOutcomeOf([&] { checkDirectoryChain(scene.home / testCase.folder, scene.home, testCase.create, scene.access); }),
            testCase.outcome);
    }
}

TEST(AutomationPluginRegistrationPackage, AChainMustStayBelowItsRoot)
{
    PluginMarketplaceHome scene;
    const std::vector<std::pair<const char*, fs::path>> cases {
        { "outside", scene.home.parent_path() },
        { "a folder sharing the root's prefix", fs::path(scene.home.string() + "x") },
        { "through ..", scene.home / ".local/../.local" },
        { "relative", ".local" },
    };
    for (const auto& [name, folder] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pluginOutcomeOf([&] { checkDirectoryChain(folder, scene.home, false, scene.access); }), conflicting);
    }
    EXPECT_EQ(pluginOutcomeOf([&] { checkDirectoryChain(scene.home / "a", ".", false, scene.access); }), conflicting);
}

TEST(AutomationPluginRegistrationPackage, AFolderThatCannotBeMadeIsAChange)
{
    PluginMarketplaceHome scene;
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::makeDirectory, EACCES);
    const auto access = test::strictConfigurationAccess(fileSystem);
    EXPECT_EQ(pluginOutcomeOf([&] { checkDirectoryChain(scene.home / "new", scene.home, true, access); }), changed);
    EXPECT_FALSE(fs::exists(scene.home / "new"));
}

}
}
