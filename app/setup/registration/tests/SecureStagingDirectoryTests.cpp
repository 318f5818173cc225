#include "app/setup/registration/SecureStagingDirectory.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"
#include "app/setup/registration/tests/RegistrationFailureCapture.h"
#include "platform/uuid/Uuid.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TemporaryDirectory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::secureStagingDirectoryTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationMCPRegistration;

bool runsAsRoot()
{
    return ::geteuid() == 0;
}

// The base's entries whose names begin with the prefix.
std::set<std::string> namedIn(const fs::path& base, std::string_view prefix)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(base)) {
        auto name = entry.path().filename().string();
        if (name.starts_with(prefix))
            names.insert(std::move(name));
    }
    return names;
}

// Where the tests make staging folders: as root, a sticky folder of root's own; otherwise the shared
// temporary folder itself, which only root can give that shape.
struct StagingBase {
    std::optional<test::TemporaryDirectory> own;
    fs::path path;

    StagingBase()
    {
        if (runsAsRoot()) {
            own.emplace();
            path = fs::canonical(own->path());
            fs::permissions(path, static_cast<fs::perms>(01777));
        } else {
            path = stagingDirectoryBase;
        }
    }
    // Whether the base can have the shape a staging base needs, so that the test can run at all.
    static bool available() { return runsAsRoot() || test::temporaryFolderIsStickyOfRoot(); }

    std::set<std::string> cleanupNames() const { return namedIn(path, stagingCleanupPrefix); }
};

// The staging folders a test makes in a base, removed when it ends, whatever it left there.
struct MadeFolders {
    fs::path base;
    std::set<std::string> before = namedIn(base, stagingDirectoryPrefix);

    std::set<std::string> made() const
    {
        std::set<std::string> added;
        for (const auto& name : namedIn(base, stagingDirectoryPrefix)) {
            if (!before.contains(name))
                added.insert(name);
        }
        return added;
    }
    ~MadeFolders()
    {
        for (const auto& name : made()) {
            std::error_code ignored;
            fs::permissions(base / name, fs::perms::owner_all, ignored);
            fs::remove_all(base / name, ignored);
        }
    }
};

std::string outcomeOf(const std::function<void()>& call)
{
    const auto failure = test::registrationFailureOf(call);
    return failure ? std::string(rawValue(failure->kind())) : "made";
}

TEST(SecureStagingDirectory, IsAPrivateFolderOfAFreshNameInTheBaseWhateverTheEnvironmentNames)
{
    if (!test::temporaryFolderIsStickyOfRoot())
        GTEST_SKIP() << "/tmp is not a sticky folder of root's here";
    test::TemporaryDirectory elsewhere;
    test::ScopedEnvironment environment;
    environment.set("TMPDIR", elsewhere.path().string());
    // Nothing the umask leaves open reaches the folder.
    test::ScopedUmask mask { 0 };
    // Other programs (an application setting up its agents, other tests) make folders of this prefix
    // in the system's /tmp at the same time: only the one made here is this test's to look at and remove.
    const auto before = namedIn(stagingDirectoryBase, stagingDirectoryPrefix);

    auto staging = createSecureStagingDirectory({ { "TMPDIR", elsewhere.path().string() } });
    const struct RemovedAtTheEnd {
        fs::path path;
        ~RemovedAtTheEnd()
        {
            std::error_code ignored;
            fs::permissions(path, fs::perms::owner_all, ignored);
            fs::remove_all(path, ignored);
        }
    } removedAtTheEnd { staging.url() };

    EXPECT_FALSE(before.contains(staging.url().filename().string())) << "a fresh name";
    EXPECT_TRUE(namedIn(stagingDirectoryBase, stagingDirectoryPrefix).contains(staging.url().filename().string()));
    EXPECT_EQ(staging.url().parent_path(), stagingDirectoryBase);
    const auto name = staging.url().filename().string();
    ASSERT_TRUE(name.starts_with(stagingDirectoryPrefix));
    const auto identifier = name.substr(stagingDirectoryPrefix.size());
    const auto uuid = Uuid::fromString(identifier);
    ASSERT_TRUE(uuid) << identifier;
    EXPECT_EQ(uuid->string(), identifier) << "the identifier is in its upper-case form";
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));

    struct stat named {};
    ASSERT_EQ(::lstat(staging.url().c_str(), &named), 0);
    EXPECT_TRUE(S_ISDIR(named.st_mode));
    EXPECT_EQ(named.st_mode & 07777, 0700u);
    EXPECT_EQ(named.st_uid, ::getuid());
    struct stat held {};
    ASSERT_EQ(::fstat(staging.descriptor(), &held), 0);
    EXPECT_EQ(held.st_ino, named.st_ino);
    EXPECT_EQ(staging.identity().device, static_cast<std::uint64_t>(named.st_dev));
    EXPECT_EQ(staging.identity().inode, static_cast<std::uint64_t>(named.st_ino));
    EXPECT_EQ(staging.identity().mode, static_cast<std::uint32_t>(named.st_mode));
    EXPECT_EQ(staging.identity().owner, ::getuid());
    EXPECT_NE(::fcntl(staging.descriptor(), F_GETFD) & FD_CLOEXEC, 0);

    staging.removeIfUnchanged();
    EXPECT_FALSE(fs::exists(staging.url()));
}

TEST(SecureStagingDirectory, ClearsTheAccessListItsFolderInheritsFromTheBase)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "only root can make a sticky base of root's with a default access list";
    StagingBase base;
    if (!test::setDefaultAccessList(base.path, "u::rwx,u:54321:rwx,g::rwx,m::rwx,o::rwx"))
        GTEST_SKIP() << "the file system keeps no access lists";

    auto staging = createSecureStagingDirectory({}, base.path);

    EXPECT_FALSE(FileSystem::real().hasExtendedAcl(staging.descriptor()));
    EXPECT_EQ(fs::status(staging.url()).permissions(), static_cast<fs::perms>(0700));
}

TEST(SecureStagingDirectory, ABaseThatIsNotASafeFolderOfRootsIsRefusedAndNothingIsMadeInIt)
{
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& scratch)> base;
        bool needsRoot = false;
    };
    const auto folder = [](const char* name, mode_t mode, bool foreign) {
        return [=](const fs::path& scratch) {
            const auto path = scratch / name;
            fs::create_directory(path);
            fs::permissions(path, static_cast<fs::perms>(mode));
            if (foreign) {
                EXPECT_EQ(::chown(path.c_str(), test::unusedUserID(), 0), 0);
            }
            return path;
        };
    };
    const std::vector<Case> cases {
        { "a sticky folder of another user's", folder("sticky", 01777, runsAsRoot()) },
        { "a folder of root's without the sticky bit", folder("open", 0777, false), true },
        { "a link to a sticky folder of root's",
            [](const fs::path& scratch) {
                fs::create_symlink("/tmp", scratch / "link");
                return scratch / "link";
            } },
        { "nothing there", [](const fs::path& scratch) { return scratch / "missing"; } },
        { "a file", [](const fs::path& scratch) { return test::writeFileAt(scratch / "file", ""); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.needsRoot && !runsAsRoot())
            continue;
        test::TemporaryDirectory scratch;
        const auto base = testCase.base(scratch.path());
        const auto descriptors = test::openDescriptorCount();
        EXPECT_EQ(outcomeOf([&] { createSecureStagingDirectory({}, base); }), "stagingDirectoryFailed");
        EXPECT_EQ(test::openDescriptorCount(), descriptors);
        if (fs::is_directory(base) && !fs::is_symlink(base)) {
            EXPECT_TRUE(fs::is_empty(base));
        }
    }
}

TEST(SecureStagingDirectory, ATakenNameIsGivenUpForAnotherAtMostEightTimes)
{
    if (!StagingBase::available())
        GTEST_SKIP() << "no sticky folder of root's to make staging folders in";
    struct Case {
        const char* name;
        int errorNumber;
        int failures;
        const char* outcome;
        int attempts;
    };
    const std::vector<Case> cases {
        { "one name taken", EEXIST, 1, "made", 2 },
        { "seven names taken", EEXIST, 7, "made", 8 },
        { "eight names taken", EEXIST, 8, "stagingDirectoryFailed", 8 },
        { "a folder that cannot be made", EACCES, 1, "stagingDirectoryFailed", 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        StagingBase base;
        MadeFolders made { base.path };
        test::FaultInjectingFileSystem fileSystem;
        fileSystem.fail(FileCall::makeDirectory, testCase.errorNumber, testCase.failures, std::string(stagingDirectoryPrefix));
        EXPECT_EQ(outcomeOf([&] { createSecureStagingDirectory({}, base.path, fileSystem); }), testCase.outcome);
        EXPECT_EQ(fileSystem.calls(FileCall::makeDirectory), testCase.attempts);
        EXPECT_EQ(made.made().size(), std::string_view(testCase.outcome) == "made" ? 1u : 0u);
    }
}

TEST(SecureStagingDirectory, AFolderMadeStaysWhenALaterStepFails)
{
    if (!StagingBase::available())
        GTEST_SKIP() << "no sticky folder of root's to make staging folders in";
    for (const auto call : { FileCall::open, FileCall::changeMode, FileCall::status }) {
        SCOPED_TRACE(fileCallName(call));
        StagingBase base;
        MadeFolders made { base.path };
        test::FaultInjectingFileSystem fileSystem;
        fileSystem.fail(call, EIO, 1, std::string(stagingDirectoryPrefix));
        const auto descriptors = test::openDescriptorCount();
        EXPECT_EQ(outcomeOf([&] { createSecureStagingDirectory({}, base.path, fileSystem); }), "stagingDirectoryFailed");
        EXPECT_EQ(test::openDescriptorCount(), descriptors);
        EXPECT_EQ(made.made().size(), 1u);
    }
}

TEST(SecureStagingDirectory, GoingAwayClosesTheDescriptorAndRemovesNothing)
{
    if (!StagingBase::available())
        GTEST_SKIP() << "no sticky folder of root's to make staging folders in";
    StagingBase base;
    MadeFolders made { base.path };
    const auto descriptors = test::openDescriptorCount();
    fs::path url;
    {
        auto staging = createSecureStagingDirectory({}, base.path);
        url = staging.url();
        EXPECT_EQ(test::openDescriptorCount(), descriptors + 1);
    }
    EXPECT_EQ(test::openDescriptorCount(), descriptors);
    EXPECT_TRUE(fs::is_directory(url));
}

// What lies at the staging path after a removal.
std::string occupantOf(const fs::path& url, const StagingDirectoryIdentity& made, std::uint64_t replacement)
{
    struct stat status {};
    if (::lstat(url.c_str(), &status) != 0)
        return "nothing";
    if (static_cast<std::uint64_t>(status.st_ino) == made.inode)
        return "the staging folder";
    if (static_cast<std::uint64_t>(status.st_ino) == replacement)
        return "the replacement";
    return "something else";
}

TEST(SecureStagingDirectory, IsRemovedOnlyWhileItIsStillTheFolderMadeAndWhatTookItsPlaceIsPutBack)
{
    if (!StagingBase::available())
        GTEST_SKIP() << "no sticky folder of root's to make staging folders in";
    struct Stage {
        fs::path url;
        fs::path aside;
        std::uint64_t replacement = 0;
        // Moves the folder aside and makes another of the same shape at its path.
        void replace()
        {
            fs::rename(url, aside);
            ASSERT_EQ(::mkdir(url.c_str(), 0700), 0);
            test::writeFileAt(url / "theirs", "not ours");
            struct stat status {};
            ASSERT_EQ(::lstat(url.c_str(), &status), 0);
            replacement = status.st_ino;
        }
    };
    struct Case {
        const char* name;
        std::function<void(Stage&)> before;
        std::function<void(Stage&)> hook;
        // "removed", the hook's error, or the failure with what it names: "the path" or "the parent".
        const char* outcome;
        const char* occupant;
        bool needsAccessLists = false;
    };
    const auto nothing = [](Stage&) {};
    const auto givenAllowEntry = [](Stage& stage) { EXPECT_TRUE(test::setAccessList(stage.url, "u::rwx,u:54321:r-x,g::---,m::---,o::---")); };
    const auto givenDefaultAllowEntry = [](Stage& stage) {
        EXPECT_TRUE(test::setDefaultAccessList(stage.url, "u::rwx,u:54321:r-x,g::---,m::r-x,o::---"));
    };
    const auto opened = [](Stage& stage) { fs::permissions(stage.url, static_cast<fs::perms>(0755)); };
    const auto replaced = [](Stage& stage) { stage.replace(); };
    const std::vector<Case> cases {
        { "left as it was made", nothing, nothing, "removed", "nothing" },
        { "its mode changed to 0755", opened, nothing, "cleanupIncomplete the path", "the staging folder" },
        { "an allow entry added to its access list", givenAllowEntry, nothing, "cleanupIncomplete the path", "the staging folder", true },
        { "an allow entry added to its default access list", givenDefaultAllowEntry, nothing, "cleanupIncomplete the path", "the staging folder",
            true },
        { "replaced by another folder before the removal", replaced, nothing, "cleanupIncomplete the path", "the replacement" },
        { "replaced by another folder while the hook runs", nothing, replaced, "cleanupIncomplete the path", "the replacement" },
        { "its mode changed while the hook runs", nothing, opened, "cleanupIncomplete the path", "the staging folder" },
        { "an allow entry added while the hook runs", nothing, givenAllowEntry, "cleanupIncomplete the path", "the staging folder", true },
        { "written into while the hook runs", nothing, [](Stage& stage) { test::writeFileAt(stage.url / "late", "x"); },
            "cleanupIncomplete the path", "the staging folder" },
        { "gone while the hook runs", nothing, [](Stage& stage) { fs::remove_all(stage.url); }, "cleanupIncomplete the parent", "nothing" },
        { "the hook's own error", nothing, [](Stage&) { throw std::runtime_error("the cache changed"); }, "the cache changed",
            "the staging folder" },
    };
    test::TemporaryDirectory probe;
    const bool keepsAccessLists = test::setAccessList(probe.path(), "u::rwx,g::---,o::---");
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.needsAccessLists && !keepsAccessLists)
            continue;
        StagingBase base;
        MadeFolders made { base.path };
        const auto cleanupsBefore = base.cleanupNames();
        auto staging = createSecureStagingDirectory({}, base.path);
        Stage stage { staging.url(), base.path / ("aside-" + Uuid::random().string()) };
        test::writeFileAt(stage.url / "work/config.toml", "model = \"o3\"\n");
        testCase.before(stage);

        std::string outcome = "removed";
        try {
            staging.removeIfUnchanged(FileSystem::real(), [&](const fs::path& url) {
                EXPECT_EQ(url, stage.url);
                testCase.hook(stage);
            });
        } catch (const Failure& failure) {
            const auto& path = failure.path();
            const std::string named = path == stage.url.string() ? "the path" : path == base.path.string() ? "the parent" : path;
            outcome = std::string(rawValue(failure.kind())) + " " + named;
        } catch (const std::runtime_error& error) {
            outcome = error.what();
        }

        EXPECT_EQ(outcome, testCase.outcome);
        EXPECT_EQ(occupantOf(stage.url, staging.identity(), stage.replacement), testCase.occupant);
        EXPECT_EQ(base.cleanupNames(), cleanupsBefore) << "a cleanup name was left behind";
        if (fs::exists(stage.aside))
            fs::remove_all(stage.aside);
    }
}

TEST(SecureStagingDirectory, WhatTookItsPlaceIsNamedUnderItsCleanupNameWhenItCannotBeMovedBack)
{
    if (!StagingBase::available())
        GTEST_SKIP() << "no sticky folder of root's to make staging folders in";
    StagingBase base;
    MadeFolders made { base.path };
    const auto cleanupsBefore = base.cleanupNames();
    auto staging = createSecureStagingDirectory({}, base.path);
    const auto aside = base.path / ("aside-" + Uuid::random().string());
    test::FaultInjectingFileSystem fileSystem;
    // Only the move back starts from a cleanup name.
    fileSystem.fail(FileCall::renameNoReplace, EIO, 1, std::string(stagingCleanupPrefix));

    const auto failure = test::registrationFailureOf([&] {
        staging.removeIfUnchanged(fileSystem, [&](const fs::path& url) {
            fs::rename(url, aside);
            ASSERT_EQ(::mkdir(url.c_str(), 0700), 0);
            test::writeFileAt(url / "theirs", "not ours");
        });
    });

    auto cleanups = base.cleanupNames();
    for (const auto& name : cleanupsBefore)
        cleanups.erase(name);
    ASSERT_EQ(cleanups.size(), 1u);
    const auto cleanup = base.path / *cleanups.begin();
    EXPECT_EQ(failure, Failure::cleanupIncomplete(cleanup.string()));
    EXPECT_EQ(test::readFile(cleanup / "theirs"), "not ours") << "what took the folder's place was removed";
    EXPECT_FALSE(fs::exists(fs::symlink_status(staging.url())));
    EXPECT_TRUE(fs::is_directory(aside));
    fs::remove_all(cleanup);
    fs::remove_all(aside);
}

TEST(SecureStagingDirectory, TheRemovalNeverFollowsALinkOutOfTheFolder)
{
    if (!StagingBase::available())
        GTEST_SKIP() << "no sticky folder of root's to make staging folders in";
    StagingBase base;
    MadeFolders made { base.path };
    const auto cleanupsBefore = base.cleanupNames();
    test::TemporaryDirectory outside;
    const auto kept = outside.write("folder/kept", "kept");
    auto staging = createSecureStagingDirectory({}, base.path);
    fs::create_directory_symlink(outside.path() / "folder", staging.url() / "folder-link");
    fs::create_symlink(kept, staging.url() / "file-link");
    test::writeFileAt(staging.url() / "deep/er/file", "x");

    staging.removeIfUnchanged();

    EXPECT_FALSE(fs::exists(fs::symlink_status(staging.url())));
    EXPECT_EQ(test::readFile(kept), "kept");
    EXPECT_TRUE(fs::is_directory(outside.path() / "folder"));
    EXPECT_EQ(base.cleanupNames(), cleanupsBefore);
}

// The real file system, except that the removal of one folder fails after the folder has gone: as
// when someone else removed it in the meantime.
class VanishingRemovalFileSystem final : public FileSystem {
protected:
    int injectedError(FileCall call, std::string_view name) override
    {
        if (call != FileCall::unlink || !name.starts_with(stagingCleanupPrefix) || !m_parent)
            return 0;
        fs::remove_all(*m_parent / name);
        return EBUSY;
    }

public:
    std::optional<fs::path> m_parent;
};

TEST(SecureStagingDirectory, ARemovalThatFailsButLeavesNothingSucceedsAndOneThatStopsNamesTheCleanupName)
{
    if (!StagingBase::available())
        GTEST_SKIP() << "no sticky folder of root's to make staging folders in";
    {
        StagingBase base;
        MadeFolders made { base.path };
        auto staging = createSecureStagingDirectory({}, base.path);
        test::writeFileAt(staging.url() / "file", "x");
        VanishingRemovalFileSystem fileSystem;
        fileSystem.m_parent = base.path;
        EXPECT_EQ(test::registrationFailureOf([&] { staging.removeIfUnchanged(fileSystem); }), std::nullopt);
        EXPECT_FALSE(fs::exists(staging.url()));
        EXPECT_TRUE(made.made().empty());
    }
    {
        StagingBase base;
        MadeFolders made { base.path };
        const auto cleanupsBefore = base.cleanupNames();
        auto staging = createSecureStagingDirectory({}, base.path);
        test::writeFileAt(staging.url() / "stuck", "x");
        test::FaultInjectingFileSystem fileSystem;
        fileSystem.fail(FileCall::unlink, EACCES, -1, "stuck");
        const auto failure = test::registrationFailureOf([&] { staging.removeIfUnchanged(fileSystem); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), Failure::Kind::cleanupIncomplete);
        auto cleanups = base.cleanupNames();
        for (const auto& name : cleanupsBefore)
            cleanups.erase(name);
        ASSERT_EQ(cleanups.size(), 1u);
        EXPECT_EQ(failure->path(), (base.path / *cleanups.begin()).string());
        EXPECT_EQ(test::readFile(base.path / *cleanups.begin() / "stuck"), "x");
        fs::remove_all(base.path / *cleanups.begin());
    }
}

TEST(SecureStagingDirectory, AQuarantineMoveThatFailsLeavesTheFolderAtItsPath)
{
    if (!StagingBase::available())
        GTEST_SKIP() << "no sticky folder of root's to make staging folders in";
    StagingBase base;
    MadeFolders made { base.path };
    auto staging = createSecureStagingDirectory({}, base.path);
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::renameNoReplace, EIO, 1);
    EXPECT_EQ(test::registrationFailureOf([&] { staging.removeIfUnchanged(fileSystem); }), Failure::cleanupIncomplete(staging.url().string()));
    EXPECT_EQ(occupantOf(staging.url(), staging.identity(), 0), "the staging folder");

    // Nothing stands in the way of a second try.
    staging.removeIfUnchanged();
    EXPECT_FALSE(fs::exists(staging.url()));
}

}
}
