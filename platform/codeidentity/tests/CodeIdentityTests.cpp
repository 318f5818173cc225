#include "platform/codeidentity/CodeIdentity.h"
#include "platform/crypto/Ed25519.h"
#include "platform/process/OwnedChild.h"
#include "platform/process/ProcessHandle.h"
#include "tests/support/EnvironmentPath.h"
#include "tests/support/InstallTreeFixture.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TemporaryDirectory.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <unistd.h>

namespace codeIdentityTests {

using namespace kestrovane;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view noKey {};

struct Tree {
    test::ScopedUmask mask { 022 };
    test::TemporaryDirectory folder { test::privateFixtureBase() };
    fs::path path = test::makeInstallTree(folder / "tree");
    fs::path tool = test::installProgram(path, "kestrovane-mcp");
};

void endChild(OwnedChild& child)
{
    child.terminate();
    pollfd watch { .fd = child.pidfd(), .events = POLLIN, .revents = 0 };
    ::poll(&watch, 1, 30'000);
    child.isTerminated();
}

TEST(CodeRequirement, IdentifiersAndTeamsOutsideTheirFormsMakeNoRequirement)
{
    struct Case {
        std::string name;
        std::string identifier;
        std::optional<std::string> team;
        bool made;
    };
    const std::vector<Case> cases {
        { "plain", "kestrovane-mcp", "KESTROVANE", true },
        { "no team", "org.gnome.Terminal", std::nullopt, true },
        { "255 bytes", std::string(255, 'a'), "ABCDE12345", true },
        { "space and tilde", "a b~", "ABCDE12345", true },
        { "double quote", "kestrovane\"mcp", "KESTROVANE", false },
        { "backslash", "kestrovane\\mcp", "KESTROVANE", false },
        { "non-ASCII letter", "kestrov\xc3\xa1ne", "KESTROVANE", false },
        { "256 bytes", std::string(256, 'a'), "ABCDE12345", false },
        { "empty", "", "ABCDE12345", false },
        { "control character", "a\tb", "ABCDE12345", false },
        { "team of nine", "kestrovane-mcp", "KESTROVAN", false },
        { "team of eleven", "kestrovane-mcp", "KESTROVANES", false },
        { "team with a lower-case letter", "kestrovane-mcp", "KESTROVANe", false },
        { "team with a dash", "kestrovane-mcp", "KESTRO-ANE", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto requirement = CodeRequirement::make(c.identifier, c.team ? std::optional<std::string_view>(*c.team) : std::nullopt);
        ASSERT_EQ(requirement.has_value(), c.made);
        EXPECT_EQ(CodeRequirement::isValidIdentifier(c.identifier), c.made || c.name.starts_with("team"));
        if (requirement) {
            EXPECT_EQ(requirement->identifier, c.identifier);
            EXPECT_EQ(requirement->teamIdentifier, c.team);
            EXPECT_EQ(CodeRequirement::compile(requirement->text()), requirement);
        }
    }
}

TEST(CodeRequirement, CompilesOnlyItsOwnTextForm)
{
    EXPECT_EQ(CodeRequirement::make("kestrovane-mcp", "KESTROVANE")->text(), "identifier \"kestrovane-mcp\" and publisher \"KESTROVANE\"");
    EXPECT_EQ(CodeRequirement::make("org.gnome.Terminal", std::nullopt)->text(), "identifier \"org.gnome.Terminal\"");
    for (std::string_view text : { "", "identifier \"\"", "identifier \"a\" ", "identifier \"a\" and publisher \"abc\"",
             "identifier \"a\" or publisher \"KESTROVANE\"", "anchor apple generic and identifier \"a\"", "identifier \"a" }) {
        SCOPED_TRACE(std::string(text));
        EXPECT_FALSE(CodeRequirement::compile(text));
    }
}

TEST(CodeIdentity, AToolIsOursOnlyWhileTheTreeProvesIt)
{
    auto key = Ed25519::generateKeyPair();
    auto other = Ed25519::generateKeyPair();
    struct Case {
        std::string name;
        std::function<void(Tree&)> change;
        std::string_view key;
        bool ours;
    };
    const std::vector<Case> cases {
        { "keyless tree", [](Tree&) {}, noKey, true },
        { "an unlisted file in bin", [](Tree& t) { test::writeFile(t.path / "bin/kestrovane-tests", "x"); }, noKey, true },
        { "a changed byte", [](Tree& t) {
             auto bytes = test::fileContents(t.tool);
             bytes[bytes.size() / 2] ^= 1;
             test::replaceFileContents(t.tool, bytes);
         }, noKey, false },
        { "the tool missing from the manifest", [](Tree& t) {
             fs::remove(t.tool);
             test::writeInstallManifest(t.path);
             fs::copy_file("/bin/sleep", t.tool);
         }, noKey, false },
        { "a group-writable tool", [](Tree& t) { fs::permissions(t.tool, fs::perms::group_write, fs::perm_options::add); }, noKey, false },
        { "an others-writable bin folder", [](Tree& t) { fs::permissions(t.path / "bin", fs::perms::others_write, fs::perm_options::add); }, noKey, false },
        { "a group-writable manifest folder", [](Tree& t) { fs::permissions(t.path / "share/kestrovane", fs::perms::group_write, fs::perm_options::add); }, noKey, false },
        { "a group-writable tree", [](Tree& t) { fs::permissions(t.path, fs::perms::group_write, fs::perm_options::add); }, noKey, false },
        { "a link as the bin folder", [](Tree& t) {
             fs::rename(t.path / "bin", t.folder / "elsewhere");
             fs::create_directory_symlink(t.folder / "elsewhere", t.path / "bin");
         }, noKey, false },
        { "a second link to the tool", [](Tree& t) { fs::create_hard_link(t.tool, t.folder / "second"); }, noKey, false },
        { "a publisher of another form", [](Tree& t) { test::writeInstallManifest(t.path, "Kestrovane"); }, noKey, false },
        { "a malformed manifest", [](Tree& t) { test::replaceFileContents(t.path / InstallTreeManifest::manifestPath, "{\"files\":"); }, noKey, false },
        { "signed with the key", [&](Tree& t) { test::signInstallManifest(t.path, key.privateKeyPem); }, key.publicKeyPem, true },
        { "unsigned with a key", [](Tree&) {}, key.publicKeyPem, false },
        { "signed by another key", [&](Tree& t) { test::signInstallManifest(t.path, other.privateKeyPem); }, key.publicKeyPem, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        c.change(tree);
        FileDigestCache cache;
        auto identity = CodeIdentity::ofProgram(tree.path, "kestrovane-mcp", c.key, cache);
        ASSERT_EQ(identity.has_value(), c.ours);
        if (!identity)
            continue;
        EXPECT_EQ(identity->identifier, "kestrovane-mcp");
        EXPECT_EQ(identity->teamIdentifier, KV_PUBLISHER_ID);
        auto digest = Sha256::hash(test::fileContents(tree.tool));
        EXPECT_EQ(identity->cdHash, std::vector<std::uint8_t>(digest.begin(), digest.end()));
        auto main = CodeIdentity::ofProgram(tree.path, "kestrovane", c.key, cache);
        ASSERT_TRUE(main);
        EXPECT_EQ(main->identifier, "com.kestrovane.app");
        EXPECT_TRUE(CodeIdentity::treeSatisfies(tree.path, *CodeRequirement::make("com.kestrovane.app", "KESTROVANE"), c.key, cache));
        EXPECT_FALSE(CodeIdentity::treeSatisfies(tree.path, *CodeRequirement::make("com.kestrovane.app", "ABCDE12345"), c.key, cache));
        EXPECT_FALSE(CodeIdentity::treeSatisfies(tree.path, *CodeRequirement::make("kestrovane-mcp", "KESTROVANE"), c.key, cache));
    }
}

TEST(CodeIdentity, NamesThatLeaveTheProgramFolderAreNeverOurs)
{
    Tree tree;
    for (std::string_view name : { "", "..", ".", "../share/kestrovane/bundle-info.json", "missing" }) {
        SCOPED_TRACE(std::string(name));
        EXPECT_FALSE(CodeIdentity::ofProgram(tree.path, name, noKey));
    }
    EXPECT_FALSE(CodeIdentity::ofProgram("relative/tree", "kestrovane-mcp", noKey));
}

TEST(CodeIdentity, AProcessIsOursOnlyWhileItRunsTheVerifiedFile)
{
    Tree tree;
    auto child = OwnedChild::spawn(tree.tool, { "30" });
    auto handle = ProcessHandle::open(child->pid());
    ASSERT_TRUE(handle);
    auto identity = CodeIdentity::ofProcess(*handle, tree.path, noKey);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity, CodeIdentity::ofProgram(tree.path, "kestrovane-mcp", noKey));

    auto copy = tree.folder / "copy/kestrovane-mcp";
    fs::create_directories(copy.parent_path());
    fs::copy_file(tree.tool, copy);
    fs::permissions(copy, fs::perms::owner_all);
    auto elsewhere = OwnedChild::spawn(copy, { "30" });
    auto copyHandle = ProcessHandle::open(elsewhere->pid());
    ASSERT_TRUE(copyHandle);
    EXPECT_FALSE(CodeIdentity::ofProcess(*copyHandle, tree.path, noKey));

    // Removed after it started, and a fresh identical copy listed in its place: the running file is gone.
    fs::remove(tree.tool);
    fs::copy_file("/bin/sleep", tree.tool);
    fs::permissions(tree.tool, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    test::writeInstallManifest(tree.path);
    EXPECT_TRUE(CodeIdentity::ofProgram(tree.path, "kestrovane-mcp", noKey));
    EXPECT_FALSE(CodeIdentity::ofProcess(*handle, tree.path, noKey));

    endChild(*child);
    endChild(*elsewhere);
    EXPECT_FALSE(CodeIdentity::ofProcess(*handle, tree.path, noKey));
}

TEST(FileDigestCache, KeepsDigestsPerFileIdentityAndDropsTheOldest)
{
    test::TemporaryDirectory folder;
    FileDigestCache cache;
    auto digestOf = [&](const fs::path& path) {
        FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat status {};
        ::fstat(fd.get(), &status);
        return cache.digest(fd.get(), status);
    };
    auto file = folder.write("file", "first");
    EXPECT_EQ(digestOf(file), Sha256::hash(std::string_view("first")));
    test::replaceFileContents(file, "other");
    EXPECT_EQ(digestOf(file), Sha256::hash(std::string_view("other")));
    EXPECT_EQ(cache.count(), 2u);
    for (int index = 0; index < 70; ++index)
        EXPECT_EQ(digestOf(folder.write("f" + std::to_string(index), std::to_string(index))), Sha256::hash(std::to_string(index)));
    EXPECT_EQ(cache.count(), FileDigestCache::capacity);
}

}

// The deliverable programs of the real build: installed, listed in the manifest the install wrote, and
// known by their file names under the manifest's publisher.
TEST(CodeIdentity, TheInstalledBuildNamesItsPrograms)
{
    test::ScopedUmask mask { 022 };
    test::TemporaryDirectory folder { test::privateFixtureBase() };
    const auto tree = folder / "Kestrovane.app";
    const std::string command = "cmake --install '" + test::environmentPath("KV_BINARY_DIR").string() + "' --prefix '" + tree.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const std::string program : { "kestrovane-mcp", "kestrovane-mcp-server" }) {
        SCOPED_TRACE(program);
        const auto identity = CodeIdentity::ofProgram(tree, program, noKey);
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->identifier, program);
        EXPECT_EQ(identity->teamIdentifier, KV_PUBLISHER_ID);
    }
}

// A peer checks the programs of a tree installed into a prefix other packages share: only the
// programs its manifest lists are judged, whatever else bin/ holds, a command link included.
TEST(CodeIdentity, TheBuildInstalledIntoASharedPrefixSatisfiesBesideOtherPrograms)
{
    test::ScopedUmask mask { 022 };
    test::TemporaryDirectory folder { test::privateFixtureBase() };
    const auto prefix = folder / "local";
    fs::create_directories(prefix / "bin");
    fs::copy_file("/bin/sleep", prefix / "bin/other-tool");
    const std::string command = "cmake --install '" + test::environmentPath("KV_BINARY_DIR").string() + "' --prefix '" + prefix.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    fs::create_symlink("../share/kestrovane/kestrovane", prefix / "bin/kestrovane-command");
    const auto bundle = nlohmann::json::parse(test::fileContents(prefix / "share/kestrovane/bundle-info.json"));
    const auto requirement = CodeRequirement::make(bundle.at("CFBundleIdentifier").get<std::string>(), KV_PUBLISHER_ID);
    ASSERT_TRUE(requirement.has_value());
    EXPECT_TRUE(CodeIdentity::treeSatisfies(prefix, *requirement, noKey));
    EXPECT_TRUE(CodeIdentity::ofProgram(prefix, "kestrovane-mcp", noKey).has_value());
    EXPECT_FALSE(CodeIdentity::ofProgram(prefix, "other-tool", noKey).has_value());
    EXPECT_FALSE(CodeIdentity::ofProgram(prefix, "kestrovane-command", noKey).has_value());
    // Another package's program changing changes nothing of ours; ours changing is refused.
    test::replaceFileContents(prefix / "bin/other-tool", "changed");
    EXPECT_TRUE(CodeIdentity::treeSatisfies(prefix, *requirement, noKey));
    test::replaceFileContents(prefix / "bin/kestrovane-mcp", "changed");
    EXPECT_FALSE(CodeIdentity::treeSatisfies(prefix, *requirement, noKey));
}

}
