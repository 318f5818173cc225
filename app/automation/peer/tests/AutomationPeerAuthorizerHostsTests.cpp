#include "app/automation/peer/AutomationHostBundleVerificationCache.h"
#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/automation/peer/approval/AutomationAgentApprovalReader.h"
#include "platform/codeidentity/FileContentIdentity.h"
#include "platform/crypto/Sha256.h"
#include "platform/process/OwnedChild.h"
#include "platform/process/ProcessHandle.h"
#include "platform/process/ProcessTable.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::automationPeerAuthorizerHostsTests {
namespace {

namespace fs = std::filesystem;
using Authorizer = AutomationPeerAuthorizer;
using HostKey = AutomationHostBundleVerificationKey;

constexpr uid_t someoneElse = 65534;

// Package-managed hosts are root-owned files in root-owned folders: fixtures can only be that when
// the tests run as root below root-owned folders.
bool rootOwnedFixturesPossible()
{
    if (::geteuid() != 0)
        return false;
    for (auto folder = test::privateFixtureBase(); ; folder = folder.parent_path()) {
        struct stat status {};
        if (::lstat(folder.c_str(), &status) != 0 || status.st_uid != 0 || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return false;
        if (folder == folder.root_path())
            return true;
    }
}

// A data folder for XDG_DATA_DIRS and a folder of programs, as a package would install them.
struct HostFixture {
    test::ScopedUmask mask { 022 };
    test::TemporaryDirectory root { test::privateFixtureBase() };
    fs::path data = root / "share";
    fs::path bin = root / "bin";
    test::ScopedEnvironment environment;
    std::uint64_t now = 5'000'000'000'000ull;

    HostFixture()
    {
        fs::create_directories(data / "applications");
        fs::create_directories(bin);
        environment.set("XDG_DATA_HOME", (root / "home").string()).set("XDG_DATA_DIRS", data.string());
    }

    fs::path program(const std::string& name)
    {
        auto path = bin / name;
        fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
        return fs::canonical(path);
    }
    fs::path entry(const std::string& id, const std::string& body)
    {
        return root.write("share/applications/" + id, "[Desktop Entry]\nType=Application\n" + body);
    }
    Authorizer::CodeIdentityContext context()
    {
        return { .tree = "/nonexistent", .ownExecutable = "/proc/self/exe", .publicKeyPem = "", .uptimeNanoseconds = [this] { return now; } };
    }
};

struct Child {
    std::shared_ptr<OwnedChild> process;
    Authorizer::ProcessSnapshot snapshot;

    Child(const fs::path& program, std::uint64_t start = 1)
        : process(OwnedChild::spawn(program, { "30" }))
        , snapshot { .pid = process->pid(), .parentPID = ::getpid(), .startSeconds = start, .startMicroseconds = 0,
            .executablePath = fs::canonical(program).string() }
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

std::vector<std::uint8_t> digestOf(const fs::path& path)
{
    auto digest = Sha256::hash(test::readFile(path));
    return { digest.begin(), digest.end() };
}

TEST(AutomationPeerAuthorizerHosts, RootOwnedEntriesNamingTheRunningProgramAreVerifiedHosts)
{
    if (!rootOwnedFixturesPossible())
        GTEST_SKIP() << "root-owned fixtures need root and root-owned folders above the build tree";
    struct Case {
        std::string name;
        std::string id;
        std::string body;
        AutomationAgentHostKind kind;
        std::string displayName;
    };
    HostFixture fixture;
    auto program = fixture.program("host");
    const std::string exec = "Exec=" + program.string() + " --window\n";
    const std::vector<Case> cases {
        { "terminal by category", "org.example.Terminal.desktop", "Name=My Terminal\nCategories=System;TerminalEmulator;\n" + exec,
            AutomationAgentHostKind::terminal, "My Terminal" },
        { "known host by id", "com.mitchellh.ghostty.desktop", "Name=ghostty\nCategories=TerminalEmulator;\n" + exec,
            AutomationAgentHostKind::ghostty, "Ghostty" },
        { "other application", "org.example.Editor.desktop", "Name=Editor\n" + exec, AutomationAgentHostKind::verifiedApplication, "Editor" },
        { "name of spaces only", "org.example.Spaces.desktop", "Name=\\s\\s \n" + exec, AutomationAgentHostKind::verifiedApplication,
            "org.example.Spaces" },
        { "no name", "org.example.Nameless.desktop", exec, AutomationAgentHostKind::verifiedApplication, "org.example.Nameless" },
        { "through TryExec", "org.example.Try.desktop", "Name=Try\nTryExec=" + program.string() + "\nExec=other\n",
            AutomationAgentHostKind::verifiedApplication, "Try" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto entry = fixture.entry(test.id, test.body);
        Child host(program);
        EXPECT_EQ(Authorizer::outermostApplicationBundlePath(program.string()), entry.string());
        auto identity = Authorizer::verifiedApplicationHostIdentity(host.snapshot, fixture.context());
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->kind, test.kind);
        EXPECT_EQ(identity->displayName, test.displayName);
        EXPECT_EQ(identity->executablePath, program.string());
        EXPECT_EQ(identity->bundlePath, entry.string());
        EXPECT_EQ(identity->signingIdentifier, test.id.substr(0, test.id.size() - 8));
        EXPECT_EQ(identity->teamIdentifier, std::nullopt);
        EXPECT_EQ(identity->cdHash, digestOf(program));
        // Through the ancestry walk's pin of the host, the same; a pin of another process is not used.
        auto pinned = ProcessHandle::open(host.snapshot.pid);
        auto self = ProcessHandle::self();
        ASSERT_TRUE(pinned && self);
        EXPECT_EQ(Authorizer::verifiedApplicationHostIdentity(host.snapshot, fixture.context(), &*pinned), identity);
        EXPECT_EQ(Authorizer::verifiedApplicationHostIdentity(host.snapshot, fixture.context(), &*self), identity);
        fs::remove(entry);
    }
}

TEST(AutomationPeerAuthorizerHosts, ADBusActivatedTerminalIsRecognisedByItsServiceProgram)
{
    if (!rootOwnedFixturesPossible())
        GTEST_SKIP() << "root-owned fixtures need root and root-owned folders above the build tree";
    HostFixture fixture;
    auto client = fixture.program("console");
    auto server = fixture.program("console-server");
    fixture.entry("org.example.Console.desktop", "Name=Console\nCategories=TerminalEmulator;\nExec=" + client.string()
        + " --window\nDBusActivatable=true\n");
    auto service = fixture.root.write("share/dbus-1/services/org.example.Console.service",
        "[D-BUS Service]\nName=org.example.Console\nExec=" + server.string() + " --app-id org.example.Console\n");
    Child host(server);
    auto identity = Authorizer::verifiedApplicationHostIdentity(host.snapshot, fixture.context());
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->kind, AutomationAgentHostKind::terminal);
    EXPECT_EQ(identity->displayName, "Console");

    Child direct(client);
    EXPECT_FALSE(Authorizer::verifiedApplicationHostIdentity(direct.snapshot, fixture.context()));

    // A service file that someone else could have written decides nothing.
    Child again(server, 2);
    ASSERT_EQ(::chown(service.c_str(), someoneElse, someoneElse), 0);
    EXPECT_FALSE(Authorizer::verifiedApplicationHostIdentity(again.snapshot, fixture.context()));
}

TEST(AutomationPeerAuthorizerHosts, LoosenedForeignOrMismatchedEntriesAreNotVerified)
{
    if (!rootOwnedFixturesPossible())
        GTEST_SKIP() << "root-owned fixtures need root and root-owned folders above the build tree";
    const std::vector<std::pair<std::string, std::function<void(HostFixture&, const fs::path& entry, const fs::path& program)>>> cases {
        { "entry owned by a user", [](auto&, const auto& entry, const auto&) { ASSERT_EQ(::chown(entry.c_str(), someoneElse, 0), 0); } },
        { "executable owned by a user", [](auto&, const auto&, const auto& program) { ASSERT_EQ(::chown(program.c_str(), someoneElse, 0), 0); } },
        { "group-writable entry", [](auto&, const auto& entry, const auto&) { fs::permissions(entry, fs::perms::group_write, fs::perm_options::add); } },
        { "others may write the program folder", [](auto&, const auto&, const auto& program) {
             fs::permissions(program.parent_path(), fs::perms::others_write, fs::perm_options::add); } },
        { "applications folder owned by a user", [](auto& fixture, const auto&, const auto&) {
             ASSERT_EQ(::chown((fixture.data / "applications").c_str(), someoneElse, 0), 0); } },
        { "entry names another program", [](auto& fixture, const auto& entry, const auto&) {
             test::writeFile(entry, "[Desktop Entry]\nType=Application\nExec=" + fixture.program("other").string() + "\n"); } },
        { "malformed entry", [](auto&, const auto& entry, const auto& program) {
             test::writeFile(entry, "[Desktop Entry]\nExec=" + program.string() + "\nExec=x\n"); } },
        { "oversized entry", [](auto&, const auto& entry, const auto& program) {
             test::writeFile(entry, "[Desktop Entry]\nType=Application\nExec=" + program.string() + "\n#" + std::string(4'194'304, 'x')); } },
        { "entry is a link", [](auto& fixture, const auto& entry, const auto&) {
             auto real = fixture.root / "real.desktop";
             fs::rename(entry, real);
             fs::create_symlink(real, entry); } },
        { "the user's own entry of that id hides it", [](auto& fixture, const auto&, const auto& program) {
             auto own = fixture.root.write("home/applications/org.example.Host.desktop", "[Desktop Entry]\nType=Application\nExec=" + program.string() + "\n");
             ASSERT_EQ(::chown(own.c_str(), someoneElse, 0), 0); } },
    };
    for (const auto& [name, loosen] : cases) {
        SCOPED_TRACE(name);
        HostFixture fixture;
        auto program = fixture.program("host");
        auto entry = fixture.entry("org.example.Host.desktop", "Name=Host\nExec=" + program.string() + "\n");
        loosen(fixture, entry, program);
        Child host(program);
        EXPECT_FALSE(Authorizer::verifiedApplicationHostIdentity(host.snapshot, fixture.context()));
    }
}

TEST(AutomationPeerAuthorizerHosts, AProcessRunningAnotherFileAtTheEntrysPathIsNotVerified)
{
    if (!rootOwnedFixturesPossible())
        GTEST_SKIP() << "root-owned fixtures need root and root-owned folders above the build tree";
    HostFixture fixture;
    auto program = fixture.program("host");
    fixture.entry("org.example.Host.desktop", "Name=Host\nExec=" + program.string() + "\n");
    Child replaced(program);
    // A new file in its place: the process still runs the old, now deleted one.
    fs::remove(program);
    fixture.program("host");
    Child current(program, 2);
    EXPECT_FALSE(Authorizer::verifiedApplicationHostIdentity(replaced.snapshot, fixture.context()));
    EXPECT_TRUE(Authorizer::verifiedApplicationHostIdentity(current.snapshot, fixture.context()));

    auto copy = fixture.root / "elsewhere";
    fs::create_directories(copy);
    fs::copy_file(program, copy / "host");
    Child elsewhere(copy / "host", 3);
    auto pretending = elsewhere.snapshot;
    pretending.executablePath = program.string();
    EXPECT_FALSE(Authorizer::verifiedApplicationHostIdentity(pretending, fixture.context()));
}

TEST(AutomationPeerAuthorizerHosts, TheStaticCheckIsRememberedUntilAKeyFileChanges)
{
    if (!rootOwnedFixturesPossible())
        GTEST_SKIP() << "root-owned fixtures need root and root-owned folders above the build tree";
    HostFixture fixture;
    auto program = fixture.program("host");
    auto entry = fixture.entry("org.example.Host.desktop", "Name=Host\nExec=" + program.string() + "\n");
    Child host(program);
    auto info = Authorizer::applicationBundleInfo(entry.string(), program.string());
    ASSERT_TRUE(info);
    EXPECT_EQ(*info, (Authorizer::ApplicationBundleInfo { entry.string(), "org.example.Host", program.string(), "Host" }));
    const Authorizer::SigningIdentity identity { .identifier = "org.example.Host", .teamIdentifier = std::nullopt, .cdHash = digestOf(program) };
    const std::string requirement = "identifier \"org.example.Host\"";
    EXPECT_FALSE(Authorizer::staticBundleIsVerified(*info, host.snapshot, identity, "identifier \"org.example.Other\"", fixture.context()));
    EXPECT_FALSE(Authorizer::staticBundleIsVerified(*info, host.snapshot, identity, "not a requirement", fixture.context()));
    EXPECT_TRUE(Authorizer::staticBundleIsVerified(*info, host.snapshot, identity, requirement, fixture.context()));
    auto key = HostKey::make(*info, host.snapshot, identity);
    ASSERT_TRUE(key);
    EXPECT_TRUE(AutomationHostBundleVerificationCache::shared().contains(*key, fixture.now));

    // Handing the entry to someone else changes its status time: the key no longer matches and the
    // full check, run again, refuses it.
    ASSERT_EQ(::chown(entry.c_str(), someoneElse, 0), 0);
    EXPECT_FALSE(Authorizer::staticBundleIsVerified(*info, host.snapshot, identity, requirement, fixture.context()));
    ASSERT_EQ(::chown(entry.c_str(), 0, 0), 0);
    EXPECT_TRUE(Authorizer::staticBundleIsVerified(*info, host.snapshot, identity, requirement, fixture.context()));
    // Another process instance is another key.
    auto later = host.snapshot;
    later.startMicroseconds += 1;
    auto laterKey = HostKey::make(*info, later, identity);
    ASSERT_TRUE(laterKey);
    EXPECT_NE(*laterKey, *HostKey::make(*info, host.snapshot, identity));
    EXPECT_FALSE(AutomationHostBundleVerificationCache::shared().contains(*laterKey, fixture.now));
}

TEST(AutomationHostBundleVerificationCache, HoldsThirtyTwoKeysForFiveMinutes)
{
    HostKey base;
    auto keyNumbered = [&](int number) {
        auto key = base;
        key.hostPID = number;
        return key;
    };
    constexpr std::uint64_t start = 7'000'000'000'000ull;
    AutomationHostBundleVerificationCache cache;
    for (int number = 0; number < 32; ++number)
        cache.insert(keyNumbered(number), start + static_cast<std::uint64_t>(number));
    EXPECT_TRUE(cache.contains(keyNumbered(0), start + 299'900'000'000ull));
    cache.insert(keyNumbered(32), start + 100);
    EXPECT_FALSE(cache.contains(keyNumbered(0), start + 100));
    for (int number = 1; number <= 32; ++number)
        EXPECT_TRUE(cache.contains(keyNumbered(number), start + 100));
    EXPECT_FALSE(cache.contains(keyNumbered(1), start + 1 + 300'000'000'000ull));
    EXPECT_TRUE(cache.contains(keyNumbered(2), start + 1 + 300'000'000'000ull));
    EXPECT_FALSE(cache.contains(keyNumbered(2), start)); // the clock went back: everything later is dropped
    EXPECT_FALSE(cache.contains(keyNumbered(32), start + 101));
}

TEST(AutomationHostBundleVerificationCache, KeysNeedEveryFileAndRefuseLinks)
{
    test::TemporaryDirectory folder;
    auto entry = folder.write("applications/a.desktop", "[Desktop Entry]\nType=Application\n");
    auto program = folder.write("bin/a", "x");
    Authorizer::ApplicationBundleInfo info { entry.string(), "a", program.string(), "A" };
    const Authorizer::ProcessSnapshot snapshot { .pid = 10, .startSeconds = 1 };
    auto key = HostKey::make(info, snapshot, {});
    ASSERT_TRUE(key);
    EXPECT_EQ(key->bundleIdentity, HostKey::FileIdentity::of((folder / "applications").string()));
    EXPECT_EQ(key->codeResourcesIdentity, HostKey::FileIdentity::of((folder / "bin").string()));
    EXPECT_NE(key->infoIdentity, key->executableIdentity);
    EXPECT_EQ(std::hash<HostKey>()(*key), std::hash<HostKey>()(*HostKey::make(info, snapshot, {})));

    fs::create_symlink(program, folder / "bin/link");
    info.executablePath = (folder / "bin/link").string();
    EXPECT_FALSE(HostKey::make(info, snapshot, {}));
    info.executablePath = (folder / "bin/missing").string();
    EXPECT_FALSE(HostKey::make(info, snapshot, {}));
}

TEST(AutomationPeerAuthorizerHosts, TheHostIsTheAncestorBelowTheRootWithTheAgentItIs)
{
    HostFixture fixture;
    auto program = fixture.program("agent");
    Child agent(program);
    const Authorizer::ProcessSnapshot root { .pid = 1, .parentPID = 0, .startSeconds = 0, .executablePath = "/sbin/init" };
    const AutomationAgentApprovalReader approvesIt([&](const ProcessHandle& process, AutomationAgentKind kind) {
        return process.pid() == agent.process->pid() && kind == AutomationAgentKind::codex;
    });

    auto host = Authorizer::agentHost({ agent.snapshot, root }, approvesIt, fixture.context());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->snapshot, agent.snapshot);
    EXPECT_EQ(host->agent, AutomationAgentKind::codex);
    EXPECT_EQ(host->identity, (AutomationAgentHostIdentity { .kind = AutomationAgentHostKind::unverifiedLauncher,
                                  .displayName = "agent", .executablePath = program.string() }));

    const Authorizer::ProcessSnapshot peerParent { .pid = 999'999, .executablePath = "" };
    host = Authorizer::agentHost({ peerParent, agent.snapshot, root }, AutomationAgentApprovalReader::production(), fixture.context());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->snapshot, agent.snapshot);
    EXPECT_EQ(host->agent, std::nullopt);

    host = Authorizer::agentHost({ peerParent, root }, approvesIt, fixture.context());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->identity.displayName, "Unknown launcher");
    EXPECT_EQ(host->agent, std::nullopt);

    EXPECT_FALSE(Authorizer::agentHost({ root }, approvesIt, fixture.context()));
    EXPECT_FALSE(Authorizer::agentHost({}, approvesIt, fixture.context()));
}

}
}

namespace kestrovane::automationPeerAuthorizerHostsTests {
namespace {

TEST(AutomationPeerAuthorizerHosts, TheEntryLaunchingAHostIsLookedForOncePerInstanceWhileItRunsTheSameSettledFile)
{
    if (!rootOwnedFixturesPossible())
        GTEST_SKIP() << "root-owned fixtures need root and root-owned folders above the build tree";
    HostFixture fixture;
    auto program = fixture.program("host");
    auto context = fixture.context();
    // Ten seconds on, the program copied a moment ago has settled, as an installed one has.
    context.fileClockNanoseconds = [] { return FileContentIdentity::coarseRealTime() + 10'000'000'000; };
    // Judged as the ancestry walk asks: with its read of the process through the pin.
    auto onWalk = [&](const Child& host) {
        auto walked = ProcessTable::system().pinnedFacts(host.process->pid());
        if (!walked || !walked->process)
            return std::optional<AutomationAgentHostIdentity>();
        return Authorizer::verifiedApplicationHostIdentity(host.snapshot, context, walked->process.get(), &walked->facts);
    };
    Child host(program);
    EXPECT_FALSE(onWalk(host));

    const std::string id = "org.example.Terminal.desktop";
    const auto entry = fixture.entry(id, "Name=My Terminal\nCategories=TerminalEmulator;\nExec=" + program.string() + "\n");
    ASSERT_TRUE(Authorizer::verifiedApplicationHostIdentity(host.snapshot, context));
    // That no entry launched it is kept for 10 s of uptime.
    EXPECT_FALSE(onWalk(host));
    // Another process of the program is looked for afresh.
    Child second(program);
    EXPECT_TRUE(onWalk(second));
    fixture.now += 10'000'000'000;
    auto found = onWalk(host);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bundlePath, entry.string());

    // The entry kept is read again on every call: once it launches something else, nothing is verified.
    fixture.entry(id, "Name=My Terminal\nCategories=TerminalEmulator;\nExec=/bin/true\n");
    EXPECT_FALSE(onWalk(host));
}

}
}
