#include "app/automation/peer/AutomationBundledHelperVerificationCache.h"
#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/automation/peer/approval/AutomationAgentApprovalReader.h"
#include "app/automation/peer/tests/PeerInstallTree.h"
#include "platform/codeidentity/InstallTreeManifest.h"
#include "platform/process/OwnedChild.h"
#include "platform/process/ProcessHandle.h"
#include "tests/support/InstallTreeFixture.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

namespace kestrovane::automationPeerAuthorizerCodeIdentityTests {
namespace {

namespace fs = std::filesystem;
using Key = AutomationBundledHelperVerificationKey;

struct Tree : test::PeerInstallTree {
    fs::path server = test::installProgram(path, "kestrovane-mcp-server");
};

struct Child {
    std::shared_ptr<OwnedChild> process;
    ProcessHandle handle;

    explicit Child(const fs::path& program)
        : process(OwnedChild::spawn(program, { "30" }))
        , handle(*ProcessHandle::open(process->pid()))
    {
    }
    ~Child()
    {
        process->terminate();
        pollfd watch { .fd = process->pidfd(), .events = POLLIN, .revents = 0 };
        ::poll(&watch, 1, 30'000);
        process->isTerminated();
    }
};

Key keyNamed(std::string name)
{
    Key key;
    key.bundlePath = std::move(name);
    return key;
}

TEST(AutomationVerificationCache, EntriesLiveJustUnderFiveMinutesAndTheOldestGoesFirst)
{
    constexpr std::uint64_t start = 10'000'000'000'000ull;
    {
        AutomationBundledHelperVerificationCache cache;
        cache.insert(keyNamed("a"), start);
        EXPECT_TRUE(cache.contains(keyNamed("a"), start + 299'900'000'000ull));
        EXPECT_FALSE(cache.contains(keyNamed("b"), start));
        EXPECT_FALSE(cache.contains(keyNamed("a"), start + 300'000'000'000ull));
        cache.insert(keyNamed("a"), start);
        EXPECT_TRUE(cache.contains(keyNamed("a"), start));
        EXPECT_FALSE(cache.contains(keyNamed("a"), start - 1)); // inserted in the future: dropped
        EXPECT_FALSE(cache.contains(keyNamed("a"), start));
    }
    AutomationBundledHelperVerificationCache cache;
    for (int index = 0; index < 8; ++index)
        cache.insert(keyNamed(std::to_string(index)), start);
    cache.insert(keyNamed("0"), start); // inserted again: a new sequence, so "1" is now the oldest
    cache.insert(keyNamed("8"), start);
    EXPECT_TRUE(cache.contains(keyNamed("0"), start));
    EXPECT_FALSE(cache.contains(keyNamed("1"), start));
    for (int index = 2; index <= 8; ++index)
        EXPECT_TRUE(cache.contains(keyNamed(std::to_string(index)), start));
}

TEST(AutomationPeerAuthorizer, CanonicalPathsResolveExistingFilesOnly)
{
    test::TemporaryDirectory folder;
    auto file = folder.write("file", "x");
    fs::create_symlink(file, folder / "link");
    auto real = fs::canonical(file).string();
    EXPECT_EQ(AutomationPeerAuthorizer::canonicalPath((folder / "link").string()), real);
    EXPECT_EQ(AutomationPeerAuthorizer::canonicalPath((folder / "." / "file").string()), real);
    EXPECT_EQ(AutomationPeerAuthorizer::canonicalPath(""), std::nullopt);
    EXPECT_EQ(AutomationPeerAuthorizer::canonicalPath(std::string("/tmp\0x", 6)), std::nullopt);
    EXPECT_EQ(AutomationPeerAuthorizer::canonicalPath((folder / "missing").string()), std::nullopt);
}

TEST(AutomationPeerAuthorizer, TheRunningApplicationIsOurMainProgram)
{
    Tree tree;
    auto self = AutomationPeerAuthorizer::runningSelfSigningIdentity(tree.context());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->identifier, "com.kestrovane.app");
    EXPECT_EQ(self->teamIdentifier, "KESTROVANE");
    EXPECT_EQ(self->cdHash.size(), 32u);

    auto elsewhere = tree.context();
    elsewhere.ownExecutable = "/proc/self/exe"; // the test program, not the tree's
    EXPECT_FALSE(AutomationPeerAuthorizer::runningSelfSigningIdentity(elsewhere));

    EXPECT_TRUE(AutomationPeerAuthorizer::staticBundleMatchesRunningApplication(tree.path, "com.kestrovane.app", tree.context()));
    EXPECT_FALSE(AutomationPeerAuthorizer::staticBundleMatchesRunningApplication(tree.path, "com.kestrovane.other", tree.context()));
    Tree other;
    test::writeInstallManifest(other.path, "OTHERTEAM1");
    EXPECT_FALSE(AutomationPeerAuthorizer::staticBundleMatchesRunningApplication(other.path, "com.kestrovane.app", tree.context()));
}

TEST(AutomationPeerAuthorizer, TheToolCheckAcceptsOnlyThePeerRunningOurTool)
{
    Tree tree;
    const auto context = tree.context();
    Child tool(tree.tool);
    EXPECT_TRUE(AutomationPeerAuthorizer::peerSatisfiesBundledHelperRequirement(tool.handle, tree.tool.string(), tree.path.string(), context));
    EXPECT_EQ(AutomationPeerAuthorizer::processSigningIdentity(tool.process->pid(), context)->identifier, "kestrovane-mcp");
    EXPECT_TRUE(AutomationPeerAuthorizer::process(tool.process->pid(), "identifier \"kestrovane-mcp\" and publisher \"KESTROVANE\"", context));
    EXPECT_FALSE(AutomationPeerAuthorizer::process(tool.process->pid(), "identifier \"kestrovane-mcp\" and publisher \"OTHERTEAM1\"", context));

    // Cached now; still the peer must run the tool itself.
    Child server(tree.server);
    Child foreign("/bin/sleep");
    EXPECT_FALSE(AutomationPeerAuthorizer::peerSatisfiesBundledHelperRequirement(server.handle, tree.tool.string(), tree.path.string(), context));
    EXPECT_FALSE(AutomationPeerAuthorizer::peerSatisfiesBundledHelperRequirement(foreign.handle, tree.tool.string(), tree.path.string(), context));

    for (const auto& [name, helperPath, bundlePath] : std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> {
             { "no bundle", tree.tool.string(), std::nullopt },
             { "tool outside bin once standardised", (tree.path / "bin/../share/kestrovane-mcp").string(), tree.path.string() },
             { "tool of another tree", "/usr/bin/kestrovane-mcp", tree.path.string() },
         }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(AutomationPeerAuthorizer::peerSatisfiesBundledHelperRequirement(tool.handle, helperPath, bundlePath, context));
    }
}

TEST(AutomationPeerAuthorizer, ChangedKeyFilesForceTheFullCheck)
{
    Tree tree;
    Child tool(tree.tool);
    auto passes = [&] {
        return AutomationPeerAuthorizer::peerSatisfiesBundledHelperRequirement(tool.handle, tree.tool.string(), tree.path.string(), tree.context());
    };
    ASSERT_TRUE(passes());
    // A listed program the key does not cover goes bad: the remembered check still stands...
    test::replaceFileContents(tree.server, "altered");
    EXPECT_TRUE(passes());
    // ...until a key file changes, and then the full check finds it.
    ::utimensat(AT_FDCWD, (tree.path / InstallTreeManifest::manifestPath).c_str(), nullptr, 0);
    EXPECT_FALSE(passes());

    Tree fresh;
    Child freshTool(fresh.tool);
    auto freshPasses = [&] {
        return AutomationPeerAuthorizer::peerSatisfiesBundledHelperRequirement(freshTool.handle, fresh.tool.string(), fresh.path.string(), fresh.context());
    };
    ASSERT_TRUE(freshPasses());
    // The helper replaced by a new file (new inode) whose listing matches: checked anew, and the
    // running peer no longer runs the listed file.
    fs::remove(fresh.tool);
    fs::copy_file("/bin/sleep", fresh.tool);
    test::writeInstallManifest(fresh.path);
    EXPECT_FALSE(freshPasses());
    // Past the lifetime the check is made again as well.
    fresh.now += 300'000'000'000ull;
    EXPECT_FALSE(freshPasses());
}

TEST(AutomationPeerAuthorizer, AnApplicationWithoutAValidPublisherRefusesEveryPeer)
{
    Tree tree;
    test::writeInstallManifest(tree.path, "kestrovane");
    Child tool(tree.tool);
    EXPECT_FALSE(AutomationPeerAuthorizer::runningSelfSigningIdentity(tree.context()));
    EXPECT_FALSE(AutomationPeerAuthorizer::peerSatisfiesBundledHelperRequirement(tool.handle, tree.tool.string(), tree.path.string(), tree.context()));
}


TEST(AutomationPeerAuthorizer, ApprovedAgentsAreAskedOfThePinnedProcessInOrder)
{
    Child agent("/bin/sleep");
    AutomationPeerAuthorizer::ProcessSnapshot snapshot { .pid = agent.process->pid() };
    std::vector<AutomationAgentKind> asked;
    AutomationAgentApprovalReader codexOnly([&](const ProcessHandle& process, AutomationAgentKind kind) {
        EXPECT_EQ(process.pid(), agent.process->pid());
        asked.push_back(kind);
        return kind == AutomationAgentKind::codex;
    });
    EXPECT_EQ(AutomationPeerAuthorizer::approvedAgent(snapshot, codexOnly), AutomationAgentKind::codex);
    EXPECT_EQ(asked, (std::vector<AutomationAgentKind> { AutomationAgentKind::claudeCode, AutomationAgentKind::codex }));

    AutomationAgentApprovalReader everyone([](const ProcessHandle&, AutomationAgentKind) { return true; });
    EXPECT_EQ(AutomationPeerAuthorizer::approvedAgent(snapshot, everyone), AutomationAgentKind::claudeCode);
    EXPECT_EQ(AutomationPeerAuthorizer::approvedAgent(snapshot, AutomationAgentApprovalReader::production()), std::nullopt);
    EXPECT_EQ(AutomationPeerAuthorizer::approvedAgent({ .pid = 0 }, everyone), std::nullopt);
}

}
}
