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

TEST(InstallTreeManifest, AKeylessTreePassesOnlyWhileEveryFileMatches)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool passes;
    };
    const std::vector<Case> cases {
        { "the tree as written", [](const fs::path&) {}, true },
        { "a changed byte", [](const fs::path& t) { replaceFileContents(t / "share/kestrovane/images/logo.svg", "<svG/>"); }, false },
        { "a missing file", [](const fs::path& t) { fs::remove(t / "share/kestrovane/images/logo.svg"); }, false },
        { "an unlisted file", [](const fs::path& t) { replaceFileContents(t / "bin/extra", "x"); }, false },
        { "an empty unlisted folder", [](const fs::path& t) { fs::create_directory(t / "empty"); }, true },
        { "a symbolic link", [](const fs::path& t) { fs::create_symlink("kestrovane", t / "bin/link"); }, false },
        { "a link in place of a listed file",
            [](const fs::path& t) {
                fs::rename(t / "share/kestrovane/images/logo.svg", t / "logo.svg");
                fs::create_symlink("../../../logo.svg", t / "share/kestrovane/images/logo.svg");
            },
            false },
        { "a FIFO", [](const fs::path& t) { ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0600), 0); }, false },
        { "a lost executable bit", [](const fs::path& t) { fs::permissions(t / "bin/kestrovane", fs::perms::owner_exec, fs::perm_options::remove); }, false },
        { "no publisher", [](const fs::path& t) { test::writeInstallManifest(t, ""); }, false },
        { "a missing manifest", [](const fs::path& t) { fs::remove(t / InstallTreeManifest::manifestPath); }, false },
        { "a manifest that is a link",
            [](const fs::path& t) {
                fs::rename(t / InstallTreeManifest::manifestPath, t / "m.json");
                fs::create_symlink(t / "m.json", t / InstallTreeManifest::manifestPath);
            },
            false },
        { "a malformed manifest", [](const fs::path& t) { rewriteManifest(t, [](std::string s) { return s.substr(0, s.size() - 1); }); }, false },
        { "a size of the wrong type", [](const fs::path& t) { rewriteManifest(t, [](std::string s) { return replaced(s, "\"size\":6", "\"size\":\"6\""); }); }, false },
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
            false },
        { "a path leaving the tree", [](const fs::path& t) { rewriteManifest(t, [](std::string s) { return replaced(s, "\"bin/kestrovane\"", "\"bin/../../x\""); }); }, false },
        { "an absolute path", [](const fs::path& t) { rewriteManifest(t, [](std::string s) { return replaced(s, "\"bin/kestrovane\"", "\"/bin/kestrovane\""); }); }, false },
        { "an oversized manifest",
            [](const fs::path& t) {
                rewriteManifest(t, [](std::string s) { return s + std::string(InstallTreeManifest::maximumManifestSize, ' '); });
            },
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryDirectory folder;
        auto tree = test::makeInstallTree(folder / "Kestrovane.app");
        c.change(tree);
        EXPECT_EQ(verifies(tree), c.passes);
    }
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

}
