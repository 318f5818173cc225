#include "platform/codeidentity/InstallTreeManifest.h"
#include "platform/crypto/Ed25519.h"
#include "platform/crypto/Sha256.h"
#include "tests/support/EnvironmentPath.h"
#include "tests/support/InstallTreeFixture.h"
#include "tests/support/TemporaryDirectory.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace installTreeManifestTests {

using namespace kestrovane;
namespace fs = std::filesystem;

namespace {

using test::fileContents;
using test::replaceFileContents;

void rewriteManifest(const fs::path& tree, const std::function<std::string(std::string)>& change)
{
    auto path = tree / InstallTreeManifest::manifestPath;
    replaceFileContents(path, change(fileContents(path)));
}

std::string replaced(std::string text, std::string_view from, std::string_view to)
{
    auto at = text.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("fixture text not found");
    return text.replace(at, from.size(), to);
}

bool verifies(const fs::path& tree, std::string_view key = {})
{
    try {
        InstallTreeManifest::verify(tree, key);
        return true;
    } catch (const InstallTreeError&) {
        return false;
    }
}

}

bool verifiesAsWholeFolder(const fs::path& tree)
{
    try {
        InstallTreeManifest::verify(tree, {}, InstallTreeManifest::Unlisted::refusedAnywhere);
        return true;
    } catch (const InstallTreeError&) {
        return false;
    }
}

// Each case is judged twice: as an install prefix others share (unlisted files refused only in
// share/kestrovane/ and lib/kestrovane/) and as a folder that is Kestrovane alone (refused anywhere).
TEST(InstallTreeManifest, AKeylessTreePassesOnlyWhileEveryFileMatches)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool passesInSharedPrefix;
        bool passesAsWholeFolder;
    };
    const std::vector<Case> cases {
        { "the tree as written", [](const fs::path&) {}, true, true },
        { "a changed byte", [](const fs::path& t) { replaceFileContents(t / "share/kestrovane/images/logo.svg", "<svG/>"); }, false, false },
        { "a changed program", [](const fs::path& t) { replaceFileContents(t / "bin/kestrovane", "#!/bin/sh\nexit 1\n"); }, false, false },
        { "a missing file", [](const fs::path& t) { fs::remove(t / "share/kestrovane/images/logo.svg"); }, false, false },
        { "a missing program", [](const fs::path& t) { fs::remove(t / "bin/kestrovane"); }, false, false },
        { "another package's program beside ours in bin/", [](const fs::path& t) { replaceFileContents(t / "bin/extra", "x"); }, true, false },
        { "another package's library in lib/",
            [](const fs::path& t) {
                fs::create_directories(t / "lib");
                replaceFileContents(t / "lib/libother.so.1", "x");
            },
            true, false },
        { "another package's files in share/",
            [](const fs::path& t) {
                fs::create_directories(t / "share/applications");
                replaceFileContents(t / "share/applications/other.desktop", "[Desktop Entry]\n");
            },
            true, false },
        { "an unlisted file in share/kestrovane/", [](const fs::path& t) { replaceFileContents(t / "share/kestrovane/extra.json", "{}"); }, false, false },
        { "an unlisted file deep in share/kestrovane/",
            [](const fs::path& t) {
                fs::create_directories(t / "share/kestrovane/images/new");
                replaceFileContents(t / "share/kestrovane/images/new/extra.svg", "<svg/>");
            },
            false, false },
        { "an unlisted file in lib/kestrovane/",
            [](const fs::path& t) {
                fs::create_directories(t / "lib/kestrovane");
                replaceFileContents(t / "lib/kestrovane/plugin.so", "x");
            },
            false, false },
        { "a file where lib/kestrovane/ belongs",
            [](const fs::path& t) {
                fs::create_directories(t / "lib");
                replaceFileContents(t / "lib/kestrovane", "x");
            },
            false, false },
        { "a link where lib/kestrovane/ belongs",
            [](const fs::path& t) {
                fs::create_directories(t / "lib");
                fs::create_symlink("../share/kestrovane", t / "lib/kestrovane");
            },
            false, false },
        { "an empty unlisted folder", [](const fs::path& t) { fs::create_directory(t / "empty"); }, true, true },
        { "a command link in bin/", [](const fs::path& t) { fs::create_symlink("../share/kestrovane/bundle-info.json", t / "bin/link"); }, true, false },
        { "a symbolic link in share/kestrovane/", [](const fs::path& t) { fs::create_symlink("logo.svg", t / "share/kestrovane/images/link.svg"); }, false, false },
        { "a link in place of a listed file",
            [](const fs::path& t) {
                fs::rename(t / "share/kestrovane/images/logo.svg", t / "logo.svg");
                fs::create_symlink("../../../logo.svg", t / "share/kestrovane/images/logo.svg");
            },
            false, false },
        { "a link in place of a listed program",
            [](const fs::path& t) {
                fs::rename(t / "bin/kestrovane", t / "kestrovane");
                fs::create_symlink("../kestrovane", t / "bin/kestrovane");
            },
            false, false },
        { "a FIFO in the tree's root", [](const fs::path& t) { ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0600), 0); }, true, false },
        { "a FIFO in share/kestrovane/", [](const fs::path& t) { ASSERT_EQ(::mkfifo((t / "share/kestrovane/pipe").c_str(), 0600), 0); }, false, false },
        { "a FIFO in place of a listed file",
            [](const fs::path& t) {
                fs::remove(t / "bin/kestrovane");
                ASSERT_EQ(::mkfifo((t / "bin/kestrovane").c_str(), 0700), 0);
            },
            false, false },
        { "a lost executable bit", [](const fs::path& t) { fs::permissions(t / "bin/kestrovane", fs::perms::owner_exec, fs::perm_options::remove); }, false, false },
        { "no publisher", [](const fs::path& t) { test::writeInstallManifest(t, ""); }, false, false },
        { "a missing manifest", [](const fs::path& t) { fs::remove(t / InstallTreeManifest::manifestPath); }, false, false },
        { "a manifest that is a link",
            [](const fs::path& t) {
                fs::rename(t / InstallTreeManifest::manifestPath, t / "m.json");
                fs::create_symlink(t / "m.json", t / InstallTreeManifest::manifestPath);
            },
            false, false },
        { "a malformed manifest", [](const fs::path& t) { rewriteManifest(t, [](std::string s) { return s.substr(0, s.size() - 1); }); }, false, false },
        { "a size of the wrong type", [](const fs::path& t) { rewriteManifest(t, [](std::string s) { return replaced(s, "\"size\":6", "\"size\":\"6\""); }); }, false, false },
        { "a digest in capitals",
            [](const fs::path& t) {
                rewriteManifest(t, [&](std::string s) {
                    auto digest = hexString(Sha256::hash("<svg/>"));
                    std::string upper = digest;
                    for (auto& c : upper)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    return replaced(s, digest, upper);
                });
            },
            false, false },
        { "a path leaving the tree", [](const fs::path& t) { rewriteManifest(t, [](std::string s) { return replaced(s, "\"bin/kestrovane\"", "\"bin/../../x\""); }); }, false, false },
        { "an absolute path", [](const fs::path& t) { rewriteManifest(t, [](std::string s) { return replaced(s, "\"bin/kestrovane\"", "\"/bin/kestrovane\""); }); }, false, false },
        { "an oversized manifest",
            [](const fs::path& t) {
                rewriteManifest(t, [](std::string s) { return s + std::string(InstallTreeManifest::maximumManifestSize, ' '); });
            },
            false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryDirectory folder;
        auto tree = test::makeInstallTree(folder / "Kestrovane.app");
        c.change(tree);
        EXPECT_EQ(verifies(tree), c.passesInSharedPrefix);
        EXPECT_EQ(verifiesAsWholeFolder(tree), c.passesAsWholeFolder);
    }
}

// Whether a folder is Kestrovane's alone is told by the files in it, without hashing them.
TEST(InstallTreeManifest, TheFirstUnlistedFileIsFoundAnywhereInTheTree)
{
    test::TemporaryDirectory folder;
    auto tree = test::makeInstallTree(folder / "Kestrovane.app");
    EXPECT_EQ(InstallTreeManifest::firstUnlistedFile(tree), std::nullopt);
    replaceFileContents(tree / "share/kestrovane/images/logo.svg", "changed, which is not looked at");
    EXPECT_EQ(InstallTreeManifest::firstUnlistedFile(tree), std::nullopt);
    fs::create_directories(tree / "share/doc/other");
    replaceFileContents(tree / "share/doc/other/README", "x");
    EXPECT_EQ(InstallTreeManifest::firstUnlistedFile(tree), "share/doc/other/README");
    fs::remove(tree / InstallTreeManifest::manifestPath);
    EXPECT_THROW(InstallTreeManifest::firstUnlistedFile(tree), InstallTreeError);
}

TEST(InstallTreeManifest, TheIdentifierIsTheManifestDigestAndTheTeamItsPublisher)
{
    test::TemporaryDirectory folder;
    auto tree = test::makeInstallTree(folder / "Kestrovane.app");
    test::writeInstallManifest(tree, "ACME");
    auto identity = InstallTreeManifest::verify(tree, {});
    auto digest = Sha256::hash(fileContents(tree / InstallTreeManifest::manifestPath));
    EXPECT_EQ(identity.uniqueIdentifier, std::vector<std::uint8_t>(digest.begin(), digest.end()));
    EXPECT_EQ(identity.teamIdentifier, "ACME");

    auto copy = test::makeInstallTree(folder / "Copy.app");
    test::writeInstallManifest(copy, "ACME");
    EXPECT_EQ(InstallTreeManifest::verify(copy, {}), identity);
}

TEST(InstallTreeManifest, WithAKeyOnlyASignatureOfTheExactManifestPasses)
{
    auto key = Ed25519::generateKeyPair();
    auto other = Ed25519::generateKeyPair();
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> sign;
        bool passes;
    };
    const std::vector<Case> cases {
        { "signed", [&](const fs::path& t) { test::signInstallManifest(t, key.privateKeyPem); }, true },
        { "unsigned", [](const fs::path&) {}, false },
        { "signed with another key", [&](const fs::path& t) { test::signInstallManifest(t, other.privateKeyPem); }, false },
        { "a signature over other bytes",
            [&](const fs::path& t) {
                test::signInstallManifest(t, key.privateKeyPem);
                test::writeInstallManifest(t, "OTHER");
            },
            false },
        { "a truncated signature",
            [&](const fs::path& t) {
                test::signInstallManifest(t, key.privateKeyPem);
                auto path = t / InstallTreeManifest::signaturePath;
                replaceFileContents(path, fileContents(path).substr(0, 63));
            },
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryDirectory folder;
        auto tree = test::makeInstallTree(folder / "Kestrovane.app");
        c.sign(tree);
        EXPECT_EQ(verifies(tree, key.publicKeyPem), c.passes);
    }
}

TEST(InstallTreeManifest, WithoutAKeyASignatureFileIsNeitherNeededNorRead)
{
    test::TemporaryDirectory folder;
    auto tree = test::makeInstallTree(folder / "Kestrovane.app");
    replaceFileContents(tree / InstallTreeManifest::signaturePath, "not a signature");
    EXPECT_TRUE(verifies(tree));
}

// Checks read a tree's manifest again and again; each read answers what the manifest holds then, once
// it was rewritten in place or replaced as much as the first time.
TEST(InstallTreeManifest, AManifestReadAgainAnswersWhatItHoldsNow)
{
    test::TemporaryDirectory folder;
    auto tree = test::makeInstallTree(folder / "Kestrovane.app");
    const auto manifest = tree / InstallTreeManifest::manifestPath;
    auto readPublisher = [&] {
        const int treeFd = ::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int fd = ::open(manifest.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        std::string publisher = "unreadable";
        if (treeFd >= 0 && fd >= 0 && ::fstat(fd, &status) == 0)
            publisher = InstallTreeManifest::read(treeFd, fd, status, {})->publisherID;
        ::close(fd);
        ::close(treeFd);
        return publisher;
    };
    const struct {
        const char* name;
        std::function<void()> change;
        const char* publisher;
    } cases[] = {
        { "as written", [] { }, "KESTROVANE" },
        { "unchanged", [] { }, "KESTROVANE" },
        { "rewritten in place", [&] { test::writeInstallManifest(tree, "REWRITTEN"); }, "REWRITTEN" },
        { "replaced", [&] {
             const auto rewritten = fileContents(manifest);
             fs::remove(manifest);
             replaceFileContents(manifest, replaced(rewritten, "REWRITTEN", "NEWFILE"));
         },
            "NEWFILE" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(readPublisher(), c.publisher);
    }
}

// The install rule writes the manifest from the installed files; the check must accept what it wrote.
TEST(InstallTreeManifest, TheInstalledBuildVerifies)
{
    test::TemporaryDirectory folder;
    auto tree = folder / "Kestrovane.app";
    std::string command = "cmake --install '" + test::environmentPath("KV_BINARY_DIR").string() + "' --prefix '" + tree.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* installed : { "bin/kestrovane", "bin/kestrovane-mcp", "bin/kestrovane-mcp-server",
             "share/kestrovane/images/preset_bg_aqua5.png", "share/kestrovane/images/CursorPointer.svg",
             "share/kestrovane/symbols/checkmark.svg" }) {
        SCOPED_TRACE(installed);
        EXPECT_TRUE(fs::is_regular_file(tree / installed));
    }
    bool hasDeviceFrame = false;
    for (const auto& entry : fs::directory_iterator(tree / "share/kestrovane/images"))
        hasDeviceFrame = hasDeviceFrame || entry.path().filename().string().starts_with("device_frame_");
    EXPECT_TRUE(hasDeviceFrame);
    if (InstallTreeManifest::builtInPublicKey().empty()) {
        EXPECT_NO_THROW(InstallTreeManifest::verify(tree));
    }
    EXPECT_NO_THROW(InstallTreeManifest::verify(tree, {}));
    replaceFileContents(tree / "share/kestrovane/bundle-info.json", "{}");
    EXPECT_THROW(InstallTreeManifest::verify(tree, {}), InstallTreeError);
}

// Installed into a prefix other packages share (/usr, /usr/local, ~/.local), the build lists only its
// own files and verifies beside theirs and beside a command link in bin/; its own files and folders are
// still held to the manifest.
TEST(InstallTreeManifest, TheBuildInstalledIntoASharedPrefixVerifiesBesideOtherPackages)
{
    test::TemporaryDirectory folder;
    const auto prefix = folder / "usr";
    const std::vector<std::string> others { "bin/other-tool", "lib/libother.so.1", "share/applications/other.desktop",
        "share/icons/hicolor/scalable/apps/other.svg", "share/doc/other/README" };
    for (const auto& other : others) {
        fs::create_directories((prefix / other).parent_path());
        replaceFileContents(prefix / other, "another package's " + other);
    }
    // Listed by the earlier install in Kestrovane's own folder and no longer installed: the install takes
    // it away.
    fs::create_directories(prefix / "share/kestrovane");
    replaceFileContents(prefix / "share/kestrovane/left-by-an-earlier-version.json", "{}");
    replaceFileContents(prefix / InstallTreeManifest::manifestPath,
        R"({"files":[{"path":"share/kestrovane/left-by-an-earlier-version.json"}],"publisherID":"KESTROVANE"})");
    std::string command = "cmake --install '" + test::environmentPath("KV_BINARY_DIR").string() + "' --prefix '" + prefix.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_FALSE(fs::exists(prefix / "share/kestrovane/left-by-an-earlier-version.json"));
    // Not a folder an update could replace whole.
    EXPECT_TRUE(InstallTreeManifest::firstUnlistedFile(prefix).has_value());
    fs::create_symlink("../share/kestrovane/kestrovane", prefix / "bin/kestrovane-command");

    auto manifest = nlohmann::json::parse(fileContents(prefix / InstallTreeManifest::manifestPath));
    std::set<std::string> listed;
    for (const auto& file : manifest.at("files"))
        listed.insert(file.at("path").get<std::string>());
    for (const char* ours : { "bin/kestrovane", "bin/kestrovane-mcp", "share/kestrovane/bundle-info.json", "share/kestrovane/kestrovane",
             "share/applications/kestrovane.desktop" }) {
        SCOPED_TRACE(ours);
        EXPECT_TRUE(listed.contains(ours));
    }
    for (const auto& other : others) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(listed.contains(other));
    }
    // Every file under share/kestrovane/ is listed: a complete list of what the install put there.
    for (const auto& entry : fs::recursive_directory_iterator(prefix / "share/kestrovane")) {
        const auto path = fs::relative(entry.path(), prefix).generic_string();
        if (entry.is_regular_file() && path != InstallTreeManifest::manifestPath) {
            SCOPED_TRACE(path);
            EXPECT_TRUE(listed.contains(path));
        }
    }

    EXPECT_NO_THROW(InstallTreeManifest::verify(prefix, {}));
    EXPECT_THROW(InstallTreeManifest::verify(prefix, {}, InstallTreeManifest::Unlisted::refusedAnywhere), InstallTreeError);

    const struct {
        const char* name;
        std::function<void()> change;
        std::function<void()> undo;
    } refused[] = {
        { "an extra file in share/kestrovane/", [&] { replaceFileContents(prefix / "share/kestrovane/extra.json", "{}"); },
            [&] { fs::remove(prefix / "share/kestrovane/extra.json"); } },
        { "a changed program",
            [&] {
                fs::rename(prefix / "bin/kestrovane-mcp", folder / "kestrovane-mcp");
                replaceFileContents(prefix / "bin/kestrovane-mcp", "#!/bin/sh\n");
                fs::permissions(prefix / "bin/kestrovane-mcp", fs::perms::owner_all);
            },
            [&] {
                fs::remove(prefix / "bin/kestrovane-mcp");
                fs::rename(folder / "kestrovane-mcp", prefix / "bin/kestrovane-mcp");
            } },
        { "a missing desktop entry", [&] { fs::rename(prefix / "share/applications/kestrovane.desktop", folder / "kestrovane.desktop"); },
            [&] { fs::rename(folder / "kestrovane.desktop", prefix / "share/applications/kestrovane.desktop"); } },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_THROW(InstallTreeManifest::verify(prefix, {}), InstallTreeError);
        c.undo();
        EXPECT_NO_THROW(InstallTreeManifest::verify(prefix, {}));
    }
    // A file no install of ours listed is never removed (it may be the user's own, as on a home whose
    // file names ignore case, where share/kestrovane is the support folder): it stays, and the tree no
    // longer verifies.
    replaceFileContents(prefix / "share/kestrovane/not-ours.txt", "the user's");
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(fileContents(prefix / "share/kestrovane/not-ours.txt"), "the user's");
    EXPECT_THROW(InstallTreeManifest::verify(prefix, {}), InstallTreeError);
}

}
