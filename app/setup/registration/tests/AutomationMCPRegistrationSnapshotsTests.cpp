#include "app/setup/registration/AutomationMCPRegistrationMetadata.h"
#include "app/setup/registration/AutomationMCPRegistrationSnapshots.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"
#include "app/setup/registration/tests/ConfigurationFileFixture.h"
#include "app/setup/registration/tests/RegistrationFailureCapture.h"
#include "platform/fs/OpenFlags.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/FileModes.h"
#include "tests/support/InodeFlags.h"
#include "tests/support/ScopedUmask.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kestrovane::automationMCPRegistrationSnapshotsTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationMCPRegistration;

constexpr std::size_t fourMiB = 4'194'304;

ConfigurationFileAccess strictAccess(FileSystem& fileSystem = FileSystem::real())
{
    return test::strictConfigurationAccess(fileSystem);
}

bool isRoot()
{
    return ::geteuid() == 0;
}

// A private home folder with no link on its way, for files the way the agents keep them.
struct ConfigurationHome {
    test::TemporaryDirectory folder;
    fs::path home = fs::canonical(folder.path());
    std::vector<std::unique_ptr<test::ScopedInodeFlag>> flags;

    fs::path file(const fs::path& relative, std::string_view bytes = "{\"mcpServers\":{}}\n", mode_t mode = 0600) const
    {
        const auto path = test::writeFileAt(home / relative, bytes);
        ::chmod(path.c_str(), mode);
        return path;
    }
    fs::path folderAt(const fs::path& relative, mode_t mode = 0700) const
    {
        fs::create_directories(home / relative);
        ::chmod((home / relative).c_str(), mode);
        return home / relative;
    }
    // The file with the flag; empty when the flag cannot be set here.
    fs::path flagged(const fs::path& relative, int flag)
    {
        const auto path = file(relative);
        flags.push_back(std::make_unique<test::ScopedInodeFlag>(path, flag));
        return flags.back()->isSet() ? path : fs::path();
    }
};

bool userAttributesWork(const ConfigurationHome& fixture)
{
    return test::keepsUserAttributes(fixture.file("attribute-probe"));
}

bool accessListsWork(const ConfigurationHome& fixture)
{
    return test::setAccessList(fixture.file("acl-probe"), "u::rw-,u:54321:r--,g::---,m::r--,o::---");
}

// The failure of a kind, naming the path where the kind carries one.
Failure failureNaming(Failure::Kind kind, const fs::path& path)
{
    switch (kind) {
    case Failure::Kind::configurationIsSymbolicLink:
        return Failure::configurationIsSymbolicLink(path.string());
    case Failure::Kind::configurationTooLarge:
        return Failure::configurationTooLarge(path.string());
    case Failure::Kind::unsupportedConfigurationMetadata:
        return Failure::unsupportedConfigurationMetadata(path.string());
    default:
        return Failure(kind);
    }
}

struct Outcome {
    enum class Kind { absent, read, fails };
    Kind kind = Kind::read;
    Failure::Kind failure = Failure::Kind::configurationReadFailed;
};
const Outcome absent { .kind = Outcome::Kind::absent };
const Outcome reads { .kind = Outcome::Kind::read };
Outcome fails(Failure::Kind failure = Failure::Kind::configurationReadFailed)
{
    return { .kind = Outcome::Kind::fails, .failure = failure };
}
const Outcome unsupported = fails(Failure::Kind::unsupportedConfigurationMetadata);

void expectOutcome(const fs::path& path, const Outcome& outcome, bool allowUnsupportedMetadata, const std::set<std::string>& allowedNames,
    const ConfigurationFileAccess& access)
{
    std::optional<ConfigurationSnapshot> snapshot;
    const auto failure = test::registrationFailureOf(
        [&] { snapshot = readSecureSnapshot(path, allowUnsupportedMetadata, allowedNames, access); });
    switch (outcome.kind) {
    case Outcome::Kind::absent:
        EXPECT_EQ(failure, std::nullopt);
        EXPECT_EQ(snapshot, ConfigurationSnapshot { .url = path });
        break;
    case Outcome::Kind::fails:
        EXPECT_EQ(failure, failureNaming(outcome.failure, path));
        break;
    case Outcome::Kind::read: {
        ASSERT_EQ(failure, std::nullopt);
        ASSERT_TRUE(snapshot && snapshot->data && snapshot->identity);
        EXPECT_EQ(snapshot->url, path);
        EXPECT_EQ(*snapshot->data, test::readFile(path));
        struct stat status {};
        ASSERT_EQ(::lstat(path.c_str(), &status), 0);
        const auto& identity = *snapshot->identity;
        EXPECT_EQ(identity.inode, status.st_ino);
        EXPECT_EQ(identity.device, status.st_dev);
        EXPECT_EQ(identity.size, status.st_size);
        EXPECT_EQ(identity.mode, status.st_mode);
        EXPECT_EQ(identity.owner, status.st_uid);
        EXPECT_EQ(identity.group, status.st_gid);
        EXPECT_EQ(identity.linkCount, 1u);
        EXPECT_EQ(identity.modifiedSeconds, status.st_mtim.tv_sec);
        EXPECT_EQ(identity.modifiedNanoseconds, status.st_mtim.tv_nsec);
        EXPECT_EQ(identity.changedSeconds, status.st_ctim.tv_sec);
        EXPECT_EQ(identity.changedNanoseconds, status.st_ctim.tv_nsec);
        break;
    }
    }
}

struct Need {
    bool root = false;
    bool acls = false;
    bool attributes = false;
};

struct Case {
    const char* name;
    std::function<fs::path(ConfigurationHome&)> make;
    Outcome strict;
    // With allowUnsupportedMetadata, where that differs.
    std::optional<Outcome> lenient;
    Need need {};
    std::set<std::string> allowedNames {};
};

TEST(AutomationMCPRegistrationSnapshots, WhatAReadGivesForEachKindOfEntry)
{
    ConfigurationHome fixture;
    const bool root = isRoot();
    const bool acls = accessListsWork(fixture);
    const bool attributes = userAttributesWork(fixture);
    const auto foreign = static_cast<uid_t>(test::unusedUserID());
    const std::vector<Case> cases {
        { "a missing folder", [](auto& home) { return home.home / "missing/config.json"; }, absent },
        { "a missing file", [](auto& home) { return home.home / "config.json"; }, absent },
        { "a plain file", [](auto& home) { return home.file("plain.json"); }, reads },
        { "an empty file", [](auto& home) { return home.file("empty.json", ""); }, reads },
        { "a file of exactly 4 MiB", [](auto& home) { return home.file("limit.json", std::string(fourMiB, ' ')); }, reads },
        { "a file one byte over 4 MiB", [](auto& home) { return home.file("over.json", std::string(fourMiB + 1, ' ')); },
            fails(Failure::Kind::configurationTooLarge) },
        { "a link to a plain file",
            [](auto& home) {
                fs::create_symlink(home.file("target.json"), home.home / "linked.json");
                return home.home / "linked.json";
            },
            fails(Failure::Kind::configurationIsSymbolicLink) },
        { "a link to nothing",
            [](auto& home) {
                fs::create_symlink(home.home / "nothing.json", home.home / "dangling.json");
                return home.home / "dangling.json";
            },
            fails(Failure::Kind::configurationIsSymbolicLink) },
        { "a file in a linked folder",
            [](auto& home) {
                home.file("real/config.toml");
                fs::create_symlink(home.home / "real", home.home / "linked");
                return home.home / "linked/config.toml";
            },
            fails() },
        { "a file with a second hard link",
            [](auto& home) {
                const auto path = home.file("linked-twice.json");
                fs::create_hard_link(path, home.home / "second-name.json");
                return path;
            },
            fails() },
        { "an other-writable file", [](auto& home) { return home.file("other-write.json", "{}", 0602); }, fails() },
        { "a group-writable file of another group",
            [root](auto& home) {
                const auto path = home.file("group-write.json", "{}", 0620);
                if (root) {
                    EXPECT_EQ(::chown(path.c_str(), 0, test::unusedGroupID(0)), 0);
                }
                return path;
            },
            fails() },
        { "a file of another user",
            [foreign](auto& home) {
                const auto path = home.file("foreign.json");
                EXPECT_EQ(::chown(path.c_str(), foreign, foreign), 0);
                return path;
            },
            fails(), std::nullopt, { .root = true } },
        { "a FIFO",
            [](auto& home) {
                EXPECT_EQ(::mkfifo((home.home / "fifo.json").c_str(), 0600), 0);
                return home.home / "fifo.json";
            },
            fails() },
        { "a character device",
            [](auto& home) {
                EXPECT_EQ(::mknod((home.home / "null.json").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
                return home.home / "null.json";
            },
            fails(), std::nullopt, { .root = true } },
        { "a folder", [](auto& home) { return home.folderAt("folder.json"); }, fails() },
        { "a relative path", [](auto&) { return fs::path("relative/config.json"); }, fails() },
        { "a set-user-ID file", [](auto& home) { return home.file("set-user.json", "{}", 04600); }, unsupported, reads },
        { "a set-group-ID file", [](auto& home) { return home.file("set-group.json", "{}", 02600); }, unsupported, reads },
        { "a sticky file", [](auto& home) { return home.file("sticky.json", "{}", 01600); }, unsupported, reads },
        { "an immutable file", [](auto& home) { return home.flagged("immutable.json", FS_IMMUTABLE_FL); }, unsupported, reads,
            { .root = true } },
        { "an append-only file", [](auto& home) { return home.flagged("append.json", FS_APPEND_FL); }, unsupported, reads,
            { .root = true } },
        { "a no-dump file", [](auto& home) { return home.flagged("no-dump.json", FS_NODUMP_FL); }, unsupported, reads },
        { "a file whose access list names a user",
            [](auto& home) {
                const auto path = home.file("named.json");
                test::setAccessList(path, "u::rw-,u:54321:r--,g::---,m::r--,o::---");
                return path;
            },
            unsupported, reads, { .acls = true } },
        { "a file whose access list holds only a mask",
            [](auto& home) {
                const auto path = home.file("mask.json");
                test::setAccessList(path, "u::rw-,g::---,m::---,o::---");
                return path;
            },
            unsupported, reads, { .acls = true } },
        { "a file with an attribute not allowed",
            [](auto& home) {
                const auto path = home.file("tagged.json");
                test::setAttributeAt(path, "user.xdg.origin.url", "https://example.com");
                return path;
            },
            unsupported, reads, { .attributes = true } },
        { "a file with an allowed attribute",
            [](auto& home) {
                const auto path = home.file("allowed.json");
                test::setAttributeAt(path, "user.kestrovane.kept", "1");
                return path;
            },
            reads, std::nullopt, { .attributes = true }, { "user.kestrovane.kept" } },
        { "a file in a group-writable folder", [](auto& home) { return home.file(home.folderAt("shared", 0770) / "config.toml"); }, fails() },
        { "a file in an other-writable folder", [](auto& home) { return home.file(home.folderAt("open", 0707) / "config.toml"); }, fails() },
        { "a file in a folder whose default list names a user",
            [](auto& home) {
                const auto folder = home.folderAt("inheriting");
                const auto path = home.file(folder / "config.toml");
                test::setDefaultAccessList(folder, "u::rwx,u:54321:r-x,g::---,m::r-x,o::---");
                return path;
            },
            fails(), std::nullopt, { .acls = true } },
        { "a file in a folder whose default list holds the mode's entries",
            [](auto& home) {
                const auto folder = home.folderAt("mode-default");
                const auto path = home.file(folder / "config.toml");
                test::setDefaultAccessList(folder, "u::rwx,g::---,o::---");
                return path;
            },
            reads, std::nullopt, { .acls = true } },
        { "a file in a folder of another user",
            [foreign](auto& home) {
                const auto folder = home.folderAt("foreign-folder");
                const auto path = home.file(folder / "config.toml");
                EXPECT_EQ(::chown(folder.c_str(), foreign, foreign), 0);
                return path;
            },
            fails(), std::nullopt, { .root = true } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if ((testCase.need.root && !root) || (testCase.need.acls && !acls) || (testCase.need.attributes && !attributes))
            continue;
        const auto path = testCase.make(fixture);
        if (path.empty())
            continue;
        {
            SCOPED_TRACE("strict");
            expectOutcome(path, testCase.strict, false, testCase.allowedNames, strictAccess());
        }
        {
            SCOPED_TRACE("allowing unsupported metadata");
            expectOutcome(path, testCase.lenient.value_or(testCase.strict), true, {}, strictAccess());
        }
    }
}

TEST(AutomationMCPRegistrationSnapshots, TheIdentityRecordsMetadataAReadAllowedThrough)
{
    ConfigurationHome fixture;
    const auto path = fixture.file("tagged.json");
    if (!userAttributesWork(fixture) || !accessListsWork(fixture))
        GTEST_SKIP() << "the temporary folder's file system keeps no attributes or no access lists";
    test::setAttributeAt(path, "user.a", "1");
    test::setAttributeAt(path, "user.b", "2");
    test::setAccessList(path, "u::rw-,u:54321:r--,g::---,m::r--,o::---");
    test::ScopedInodeFlag noDump(path, FS_NODUMP_FL);
    const auto snapshot = readSecureSnapshot(path, true, {}, strictAccess());
    ASSERT_TRUE(snapshot.identity);
    EXPECT_EQ(snapshot.identity->metadata.xattrCount, 2);
    EXPECT_EQ(snapshot.identity->metadata.aclEntryCount, 5);
    EXPECT_NE(snapshot.identity->metadata.aclSHA256, sha256Hex(""));
    if (noDump.isSet()) {
        EXPECT_NE(snapshot.identity->flags & FileFlags::noDump, 0u);
    }
    EXPECT_EQ(test::registrationFailureOf([&] { readSecureSnapshot(path, false, { "user.a", "user.b" }, strictAccess()); }),
        Failure::unsupportedConfigurationMetadata(path.string()));
}

// The real file system, except that the first listing of a file's attributes appends to the file, as
// an agent writing its configuration while the registration reads it would.
class AppendingWhileListed : public FileSystem {
public:
    explicit AppendingWhileListed(fs::path target)
        : m_target(std::move(target))
    {
    }
    std::size_t extendedAttributeListSize(int fd) override
    {
        if (!m_appended) {
            m_appended = true;
            std::ofstream(m_target, std::ios::app) << "\n";
        }
        return FileSystem::extendedAttributeListSize(fd);
    }

private:
    fs::path m_target;
    bool m_appended = false;
};

TEST(AutomationMCPRegistrationSnapshots, AFileThatChangesWhileItIsReadIsRefusedAndLeftAsItIs)
{
    ConfigurationHome fixture;
    const auto path = fixture.file("config.toml", "[mcp_servers]\n");
    AppendingWhileListed appending(path);
    EXPECT_EQ(test::registrationFailureOf([&] { readSecureSnapshot(path, false, {}, strictAccess(appending)); }),
        Failure(Failure::Kind::configurationReadFailed));
    EXPECT_EQ(test::readFile(path), "[mcp_servers]\n\n");
    EXPECT_EQ(readSecureSnapshot(path, false, {}, strictAccess()).data, "[mcp_servers]\n\n");
}

TEST(AutomationMCPRegistrationSnapshots, FailedCallsAreReadFailures)
{
    struct Case {
        const char* name;
        FileCall call;
        int errorNumber;
        std::string nameContains;
    };
    const std::vector<Case> cases {
        { "the folder's status", FileCall::status, EIO, ".codex" },
        { "the file's open", FileCall::open, EIO, "config.toml" },
        { "the file's status", FileCall::status, EIO, "" },
        { "the read", FileCall::read, EIO, "" },
        { "the access list", FileCall::accessControl, EIO, "" },
        { "the attribute list", FileCall::listAttributes, EIO, "" },
    };
    ConfigurationHome fixture;
    const auto path = fixture.file(".codex/config.toml");
    ::chmod((fixture.home / ".codex").c_str(), 0700);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::FaultInjectingFileSystem faults;
        // The folder's two statuses come first (by its path, then by its descriptor): a fault on the
        // file's status lets them through.
        if (testCase.call == FileCall::status && testCase.nameContains.empty())
            faults.fail(FileCall::status, 0, 2);
        faults.fail(testCase.call, testCase.errorNumber, 1, testCase.nameContains);
        EXPECT_EQ(test::registrationFailureOf([&] { readSecureSnapshot(path, false, {}, strictAccess(faults)); }),
            Failure(Failure::Kind::configurationReadFailed));
    }
}

// A file whose mode (000, say) does not let the user open it is named as one that cannot be read,
// not as one of another kind.
TEST(AutomationMCPRegistrationSnapshots, AFileTheUserMayNotOpenIsNamedAsOneThatCannotBeRead)
{
    ConfigurationHome fixture;
    const auto path = fixture.file(".codex/config.toml");
    ::chmod((fixture.home / ".codex").c_str(), 0700);
    for (const int errorNumber : { EACCES, EPERM }) {
        SCOPED_TRACE(errorNumber);
        test::FaultInjectingFileSystem faults;
        faults.fail(FileCall::open, errorNumber, 1, "config.toml");
        EXPECT_EQ(test::registrationFailureOf([&] { readSecureSnapshot(path, false, {}, strictAccess(faults)); }),
            Failure::configurationNotReadable(path.string()));
    }
    if (::geteuid() != 0) {
        // Without faults: the mode itself, which root's reads pass.
        ::chmod(path.c_str(), 0);
        EXPECT_EQ(test::registrationFailureOf([&] { readSecureSnapshot(path, false, {}); }), Failure::configurationNotReadable(path.string()));
    }
}

TEST(AutomationMCPRegistrationSnapshots, AGroupWritableFileOfTheUsersPrivateGroupReadsForThatUserOnly)
{
    ConfigurationHome fixture;
    if (!isRoot() && ::getgid() != static_cast<gid_t>(::getuid()))
        GTEST_SKIP() << "the user's group is not numbered as the user, so no file of it can be of a private group";
    const auto own = fixture.file("own-group.json", "{}", 0620);
    const auto other = fixture.file("other-group.json", "{}", 0620);
    bool otherGroupMade = false;
    const auto failures = test::runAsOrdinaryUser(
        fixture.home,
        [&](test::ChildChecks& checks) {
            const ConfigurationFileAccess privateGroup { .ownerOnlyWrite = test::describedAccounts({}) };
            const ConfigurationFileAccess sharedGroup { .ownerOnlyWrite = test::describedAccounts({ "agent", "bob" }) };
            auto readsWith = [&](const fs::path& path, const ConfigurationFileAccess& access) {
                return !test::registrationFailureOf([&] { readSecureSnapshot(path, false, {}, access); });
            };
            checks.expect(::getuid() != 0, "runs as root");
            checks.expect(readsWith(own, privateGroup), "the private group's file is refused");
            checks.expect(!readsWith(own, sharedGroup), "a shared group's file reads");
            checks.expect(!otherGroupMade || !readsWith(other, privateGroup), "another group's file reads");
        },
        [&](uid_t user) {
            if (isRoot())
                otherGroupMade = ::chown(other.c_str(), user, test::unusedGroupID(static_cast<gid_t>(user))) == 0;
        });
    EXPECT_EQ(failures, "");
    if (isRoot()) {
        EXPECT_TRUE(otherGroupMade);
    }
}

TEST(AutomationMCPRegistrationSnapshots, WhichFoldersMayHoldConfiguration)
{
    ConfigurationHome fixture;
    const bool acls = accessListsWork(fixture);
    const auto foreign = static_cast<uid_t>(test::unusedUserID());
    struct FolderCase {
        const char* name;
        std::function<fs::path(ConfigurationHome&)> make;
        bool secure;
        Need need {};
    };
    const std::vector<FolderCase> cases {
        { "a private folder", [](auto& home) { return home.folderAt("private"); }, true },
        { "a folder others may read", [](auto& home) { return home.folderAt("readable", 0755); }, true },
        { "the root folder", [](auto&) { return fs::path("/"); }, true },
        { "a group-writable folder", [](auto& home) { return home.folderAt("group", 0770); }, false },
        { "an other-writable folder", [](auto& home) { return home.folderAt("other", 0703); }, false },
        { "a link to a private folder",
            [](auto& home) {
                fs::create_directory_symlink(home.folderAt("link-target"), home.home / "link");
                return home.home / "link";
            },
            false },
        { "a file", [](auto& home) { return home.file("not-a-folder"); }, false },
        { "a folder of another user",
            [foreign](auto& home) {
                const auto folder = home.folderAt("foreign");
                EXPECT_EQ(::chown(folder.c_str(), foreign, foreign), 0);
                return folder;
            },
            false, { .root = true } },
        { "a folder whose access list names a user",
            [](auto& home) {
                const auto folder = home.folderAt("named-access");
                test::setAccessList(folder, "u::rwx,u:54321:r-x,g::---,m::r-x,o::---");
                return folder;
            },
            false, { .acls = true } },
        { "a folder whose default list names a user",
            [](auto& home) {
                const auto folder = home.folderAt("named-default");
                test::setDefaultAccessList(folder, "u::rwx,u:54321:r-x,g::---,m::r-x,o::---");
                return folder;
            },
            false, { .acls = true } },
        { "a folder whose default list holds the mode's entries",
            [](auto& home) {
                const auto folder = home.folderAt("mode-default");
                test::setDefaultAccessList(folder, "u::rwx,g::---,o::---");
                return folder;
            },
            true, { .acls = true } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if ((testCase.need.root && !isRoot()) || (testCase.need.acls && !acls))
            continue;
        const auto folder = testCase.make(fixture);
        const auto pathInfo = FileSystem::real().statusAt(AT_FDCWD, folder.string());
        EXPECT_EQ(secureConfigurationDirectory(folder, pathInfo, strictAccess()), testCase.secure);
    }
    // The status given must be the folder's own: another folder's does not pass for it.
    const auto other = FileSystem::real().statusAt(AT_FDCWD, fixture.folderAt("other-private").string());
    EXPECT_FALSE(secureConfigurationDirectory(fixture.folderAt("private"), other, strictAccess()));
}

TEST(AutomationMCPRegistrationSnapshots, AMissingConfigurationFolderIsCreatedPrivateWithoutAnAccessList)
{
    ConfigurationHome fixture;
    const bool acls = accessListsWork(fixture);
    const auto parent = fixture.folderAt("inheriting");
    if (acls)
        test::setDefaultAccessList(parent, "u::rwx,u:54321:rwx,g::r-x,m::rwx,o::r-x");
    const auto created = parent / ".codex";
    {
        // Whatever the umask takes away, the folder ends at 0700.
        test::ScopedUmask mask(0277);
        ensureConfigurationParent(created, strictAccess());
    }
    EXPECT_EQ(test::modeOf(created), 0700u);
    const auto folder = FileSystem::real().openAt(AT_FDCWD, created.string(), folderOpenFlags);
    EXPECT_EQ(aclSnapshot(folder.get()), ACLSnapshot {});
    // Once it is there it is left as it is.
    const auto before = FileSystem::real().statusAt(AT_FDCWD, created.string());
    ensureConfigurationParent(created, strictAccess());
    EXPECT_EQ(FileSystem::real().statusAt(AT_FDCWD, created.string()), before);
}

TEST(AutomationMCPRegistrationSnapshots, AConfigurationFolderThatCannotBeMadeSecureFailsTheWrite)
{
    struct FolderCase {
        const char* name;
        std::function<fs::path(ConfigurationHome&)> make;
        std::function<void(test::FaultInjectingFileSystem&)> arrange = [](auto&) {};
    };
    const std::vector<FolderCase> cases {
        { "an existing group-writable folder", [](auto& home) { return home.folderAt(".claude", 0770); } },
        { "a link in the folder's place",
            [](auto& home) {
                fs::create_directory_symlink(home.folderAt("elsewhere"), home.home / ".claude");
                return home.home / ".claude";
            } },
        { "a file in the folder's place", [](auto& home) { return home.file(".claude"); } },
        { "a folder whose own parent is missing", [](auto& home) { return home.home / "missing/.claude"; } },
        { "a folder that cannot be made", [](auto& home) { return home.home / ".claude"; },
            [](auto& faults) { faults.fail(FileCall::makeDirectory, EACCES); } },
        { "a new folder whose mode cannot be set", [](auto& home) { return home.home / ".claude"; },
            [](auto& faults) { faults.fail(FileCall::changeMode, EPERM); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ConfigurationHome fixture;
        const auto directory = testCase.make(fixture);
        test::FaultInjectingFileSystem faults;
        testCase.arrange(faults);
        EXPECT_EQ(test::registrationFailureOf([&] { ensureConfigurationParent(directory, strictAccess(faults)); }),
            Failure(Failure::Kind::registrationWriteFailed));
    }
}

}
}
